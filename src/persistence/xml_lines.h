#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelmor {

// XML text laid out as the document writer lays out its elements: two spaces an indent level,
// every line ended by CR LF. Names and values go in as they are (escape them first).
inline constexpr std::string_view kXmlLineEnd = "\r\n";

void XmlIndent(std::string& out, std::size_t level);
// "<name>" on a line of its own.
void XmlOpenLine(std::string& out, std::size_t level, std::string_view name);
// "</name>" and the line's end, where the line's start is already written.
void XmlCloseTag(std::string& out, std::string_view name);
// "</name>" on a line of its own.
void XmlCloseLine(std::string& out, std::size_t level, std::string_view name);
// "<name>value</name>" on a line of its own.
void XmlLeafLine(std::string& out, std::size_t level, std::string_view name,
                 std::string_view value);

}  // namespace zelmor
