#include "persistence/xml_parser.h"

#include <string>

namespace zelmor {

namespace {

enum class TokenKind { kNone, kOpeningTag, kClosingTag, kDeclaration, kText };

TokenKind Classify(std::string_view token) {
  if (token.size() < 2 || token[0] != '<') return TokenKind::kText;
  if (token[1] == '/') return TokenKind::kClosingTag;
  if (token[1] == '?') return TokenKind::kDeclaration;
  return TokenKind::kOpeningTag;
}

std::string WithoutLineBreaks(std::string_view text, XmlLineBreaks line_breaks) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (line_breaks == XmlLineBreaks::kEvery) {
      if (c != '\r' && c != '\n') cleaned.push_back(c);
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    } else {
      cleaned.push_back(c);
    }
  }
  return cleaned;
}

}  // namespace

void ParseXmlText(TGmXmlNodeList& list, std::string_view text, XmlLineBreaks line_breaks) {
  // Most texts built in memory have no line breaks; those are parsed without a copy.
  std::string cleaned;
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    cleaned = WithoutLineBreaks(text, line_breaks);
    text = cleaned;
  }

  TokenKind previous = TokenKind::kNone;
  std::string_view pending_text;  // a text after an opening tag, kept if a closing tag follows
  bool has_pending_text = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = 0;
    if (text[pos] == '<') {
      const std::size_t close = text.find('>', pos + 1);
      end = close == std::string_view::npos ? text.size() : close + 1;
    } else {
      const std::size_t open = text.find('<', pos);
      end = open == std::string_view::npos ? text.size() : open;
    }
    const std::string_view token = text.substr(pos, end - pos);
    pos = end;
    const TokenKind kind = Classify(token);

    if (has_pending_text) {
      if (kind == TokenKind::kClosingTag) list.CurrentNode->Value.assign(pending_text);
      has_pending_text = false;
    }
    switch (kind) {
      case TokenKind::kOpeningTag:
        list.OpenElement(token);
        break;
      case TokenKind::kClosingTag:
        list.CloseElement();
        break;
      case TokenKind::kText:
        if (previous == TokenKind::kOpeningTag) {
          pending_text = token;
          has_pending_text = true;
        }
        break;
      case TokenKind::kDeclaration:
      case TokenKind::kNone:
        break;
    }
    previous = kind;
  }
}

}  // namespace zelmor
