#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "persistence/xml_document.h"
#include "persistence/xml_lite_tree.h"
#include "scene/class_registry.h"
#include "scene/component_record.h"
#include "scene/object_streaming.h"
#include "scene/scene_object.h"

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

// The same straight from an object and its children, as ObjectToRecord streams them; adjust, when
// given, may change each value before it is written.
using AdjustValue = void (*)(std::string_view property, StreamValue& value);
void AppendObjectXmlText(const TGLBaseSceneObject& object, std::size_t level, std::string& out,
                         AdjustValue adjust = nullptr);

// XML to stream: the first top-level element of the text (optionally after the declaration
// line) as a binary component stream. Throws ConversionError for texts that do not convert.
std::string ComponentXmlToStream(std::string_view xml_text);
// The same from an element already parsed, as a record.
ComponentRecord ComponentXmlToRecord(const TGmXmlNode& element);
// The same from an element of a light tree.
ComponentRecord ComponentXmlToRecord(const XmlLiteTree& tree, std::uint32_t element);

// Object elements of a light tree made straight into objects, without records in between: the
// same objects, conversion errors and rejections as ComponentXmlToRecord then ObjectFromRecord.
class XmlObjectReader {
 public:
  explicit XmlObjectReader(const ClassRegistry& classes);
  ~XmlObjectReader();
  XmlObjectReader(const XmlObjectReader&) = delete;
  XmlObjectReader& operator=(const XmlObjectReader&) = delete;

  // The object, or none when the reader rejects it (unknown class or property, a value of the
  // wrong kind). Throws ConversionError as ComponentXmlToRecord does.
  ObjectPtr Read(const XmlLiteTree& tree, std::uint32_t element);

 private:
  ObjectPtr Read(const XmlLiteTree& tree, std::uint32_t element, int depth, bool& rejected);
  const ClassInfo* FindClass(std::string_view name);
  const PropertyTable& TableOf(const ClassInfo& cls);

  const ClassRegistry& classes_;
  StreamValue value_;  // reused for every property: its text keeps its capacity
  std::vector<std::pair<std::string, const ClassInfo*>> classes_seen_;
  std::vector<std::pair<const ClassInfo*, const PropertyTable*>> tables_;
};

// The escaping of text values: entities for & < > " ', numeric references for control
// characters and for characters above code 128 (codes of the 8-bit code page where it has them).
std::string EscapeXmlText(std::string_view text);
void AppendEscapedXmlText(std::string& out, std::string_view text);
// One pass from left to right; "&#" must be followed by decimal digits and ';' (a
// ConversionError otherwise).
std::string UnescapeXmlText(std::string_view text);
void AppendUnescapedXmlText(std::string& out, std::string_view text);
// The same, but an "&#" without decimal digits and ';' after it stays as the text it is: texts
// that older files wrote without escaping (animation names) read as they were written.
std::string UnescapeXmlTextKeepingStrayReferences(std::string_view text);

}  // namespace zelmor
