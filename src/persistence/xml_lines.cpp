/*
 * Writes single XML lines in the document writer's layout, with two spaces per level and CR LF at
 * each end. XmlCloseLine and XmlLeafLine end through XmlCloseTag, so XmlLeafLine(out, 2, "X", "1")
 * appends "    <X>1</X>" followed by CR LF.
 */
#include "persistence/xml_lines.h"

namespace zelmor {

void XmlIndent(std::string& out, std::size_t level) {
  out.append(2 * level, ' ');
}

void XmlOpenLine(std::string& out, std::size_t level, std::string_view name) {
  XmlIndent(out, level);
  out += '<';
  out += name;
  out += '>';
  out += kXmlLineEnd;
}

void XmlCloseTag(std::string& out, std::string_view name) {
  out += "</";
  out += name;
  out += '>';
  out += kXmlLineEnd;
}

void XmlCloseLine(std::string& out, std::size_t level, std::string_view name) {
  XmlIndent(out, level);
  XmlCloseTag(out, name);
}

void XmlLeafLine(std::string& out, std::size_t level, std::string_view name,
                 std::string_view value) {
  XmlIndent(out, level);
  out += '<';
  out += name;
  out += '>';
  out += value;
  XmlCloseTag(out, name);
}

}  // namespace zelmor
