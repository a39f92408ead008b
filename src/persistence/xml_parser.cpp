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

// Answers "is there a CR or LF in [from, to)?" for ranges that move forward through the text.
// Each character is searched once in all, however short the ranges.
class LineBreakFinder {
 public:
  explicit LineBreakFinder(std::string_view text) : text_(text) {}
  bool Within(std::size_t from, std::size_t to) {
    if (next_cr_ < from) next_cr_ = text_.find('\r', from);
    if (next_lf_ < from) next_lf_ = text_.find('\n', from);
    return next_cr_ < to || next_lf_ < to;
  }

 private:
  std::string_view text_;
  std::size_t next_cr_ = 0;
  std::size_t next_lf_ = 0;
};

// The token with its line breaks removed. Removing them cannot move a token boundary (those sit
// at '<' and '>'), and a CR LF pair never straddles one, so tokens are cleaned one at a time
// instead of copying the whole text first. A text token may become empty; see below.
std::string_view WithoutLineBreaks(std::string_view token, XmlLineBreaks line_breaks,
                                   std::string& scratch) {
  scratch.clear();
  for (std::size_t i = 0; i < token.size(); ++i) {
    const char c = token[i];
    if (line_breaks == XmlLineBreaks::kEvery) {
      if (c != '\r' && c != '\n') scratch.push_back(c);
    } else if (c == '\r' && i + 1 < token.size() && token[i + 1] == '\n') {
      ++i;
    } else {
      scratch.push_back(c);
    }
  }
  return scratch;
}

}  // namespace

void TokenizeXmlText(XmlTokenSink& sink, std::string_view text, XmlLineBreaks line_breaks) {
  LineBreakFinder line_break_finder(text);
  std::string tag_scratch;
  std::string text_scratch;
  TokenKind previous = TokenKind::kNone;
  std::string_view pending_text;  // a text after an opening tag, kept if a closing tag follows
  bool pending_has_line_break = false;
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
    std::string_view token = text.substr(pos, end - pos);
    const bool has_line_break = line_break_finder.Within(pos, end);
    pos = end;
    // "<\r\n/a>" is a closing tag: tags are classified once their line breaks are gone.
    if (token[0] == '<' && has_line_break) {
      token = WithoutLineBreaks(token, line_breaks, tag_scratch);
    }
    const TokenKind kind = Classify(token);

    if (has_pending_text) {
      if (kind == TokenKind::kClosingTag) {
        sink.Text(pending_has_line_break
                      ? WithoutLineBreaks(pending_text, line_breaks, text_scratch)
                      : pending_text);
      }
      has_pending_text = false;
    }
    switch (kind) {
      case TokenKind::kOpeningTag:
        sink.OpenTag(token);
        break;
      case TokenKind::kClosingTag:
        sink.CloseTag();
        break;
      case TokenKind::kText:
        // A text of line breaks only is no token at all once they are removed; keeping it
        // here is harmless, as it would only ever set an empty value on a fresh element.
        if (previous == TokenKind::kOpeningTag) {
          pending_text = token;
          pending_has_line_break = has_line_break;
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

void ParseXmlText(TGmXmlNodeList& list, std::string_view text, XmlLineBreaks line_breaks) {
  XmlTreeSink sink(list);
  TokenizeXmlText(sink, text, line_breaks);
}

}  // namespace zelmor
