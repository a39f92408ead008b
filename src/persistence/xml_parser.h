#pragma once

#include <string_view>

#include "persistence/xml_node.h"

namespace zelmor {

enum class XmlLineBreaks {
  kCrLfPairs,  // LoadFromText: only CR LF pairs go; a lone CR or LF stays in the text
  kEvery,      // LoadFromFile and AppendText: every CR and LF goes
};

// What the tokenizer tells its reader, in document order. Texts are only valid during the call.
class XmlTokenSink {
 public:
  virtual ~XmlTokenSink() = default;
  // An opening tag, as its whole token ("<Name a=\"1\">").
  virtual void OpenTag(std::string_view tag) = 0;
  // A closing tag, whatever its name.
  virtual void CloseTag() = 0;
  // The value of the element opened last; told just before the closing tag that ends it.
  virtual void Text(std::string_view text) = 0;
};

// The tolerant tokenizer: opening tags open an element, closing tags close the current one
// whatever their name, a text stands only between an opening and a closing tag, declarations
// are skipped, everything else is dropped. Line breaks are removed from the tokens.
void TokenizeXmlText(XmlTokenSink& sink, std::string_view text, XmlLineBreaks line_breaks);

// The tokenizer building elements at the list's insertion point. Iterative: unbalanced or
// deeply nested input cannot exhaust the stack.
void ParseXmlText(TGmXmlNodeList& list, std::string_view text, XmlLineBreaks line_breaks);

// The sink that ParseXmlText uses, for readers that handle part of the tokens themselves.
class XmlTreeSink : public XmlTokenSink {
 public:
  explicit XmlTreeSink(TGmXmlNodeList& list) : list_(list) {}
  void OpenTag(std::string_view tag) override { list_.OpenElement(tag); }
  void CloseTag() override { list_.CloseElement(); }
  void Text(std::string_view text) override { list_.CurrentNode->Value.assign(text); }

 protected:
  TGmXmlNodeList& list_;
};

}  // namespace zelmor
