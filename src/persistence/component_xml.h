#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "persistence/xml_document.h"
#include "persistence/xml_lite_tree.h"
#include "scene/component_record.h"

namespace zelmor {

// Stream to XML: the one component of a binary component stream becomes an object element added
// at the document's insertion point, which is unchanged afterwards. Throws FileError for a stream
// the reader rejects and ConversionError for a value that has no text form (64-bit integers).
void AppendComponentXml(std::string_view stream, TGmXML& document);
// The same from a record already read.
void AppendComponentXml(const ComponentRecord& record, TGmXmlNodeList& list);

// The same as text: what the document writer would write for the element that
// AppendComponentXml adds at `level` (2 spaces per level, CR LF line ends), without building the
// elements. Throws ConversionError as AppendComponentXml does.
void AppendComponentXmlText(const ComponentRecord& record, std::size_t level, std::string& out);

// XML to stream: the first top-level element of the text (optionally after the declaration
// line) as a binary component stream. Throws ConversionError for texts that do not convert.
std::string ComponentXmlToStream(std::string_view xml_text);
// The same from an element already parsed, as a record.
ComponentRecord ComponentXmlToRecord(const TGmXmlNode& element);
// The same from an element of a light tree.
ComponentRecord ComponentXmlToRecord(const XmlLiteTree& tree, std::uint32_t element);

// The escaping of text values: entities for & < > " ', numeric references for control
// characters and for characters above code 128 (codes of the 8-bit code page where it has them).
std::string EscapeXmlText(std::string_view text);
void AppendEscapedXmlText(std::string& out, std::string_view text);
// One pass from left to right; "&#" must be followed by decimal digits and ';'.
std::string UnescapeXmlText(std::string_view text);

}  // namespace zelmor
