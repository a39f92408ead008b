#pragma once

#include <string_view>

#include "persistence/xml_node.h"

namespace zelmor {

enum class XmlLineBreaks {
  kCrLfPairs,  // LoadFromText: only CR LF pairs go; a lone CR or LF stays in the text
  kEvery,      // LoadFromFile and AppendText: every CR and LF goes
};

// The tolerant tokenizer: opening tags open an element at the list's insertion point, closing
// tags close the current one whatever their name, a text stands only between an opening and a
// closing tag, declarations are skipped, everything else is dropped. Iterative: unbalanced or
// deeply nested input cannot exhaust the stack.
void ParseXmlText(TGmXmlNodeList& list, std::string_view text, XmlLineBreaks line_breaks);

}  // namespace zelmor
