#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "base/file_bytes.h"
#include "persistence/xml_node.h"

namespace zelmor {

// The XML document behind every text file of the editor. Not a general XML processor: a tree of
// elements, each with ordered attributes and one text value, read by a tolerant tokenizer and
// written indented by two spaces with CR LF line ends. Nothing is escaped or decoded here.
class TGmXML {
 public:
  TGmXML() = default;
  TGmXML(const TGmXML&) = delete;
  TGmXML& operator=(const TGmXML&) = delete;

  // Reads the whole file (UTF-8, or Windows-1252 when it is not valid UTF-8), removes its line
  // breaks and parses it. A 0-byte file leaves the document as it was. A file that cannot be
  // read throws FileError.
  void LoadFromFile(const std::filesystem::path& file_name);
  // As LoadFromFile, from the stream's current position to its end.
  void LoadFromStream(std::istream& stream);
  // Clears the document, then parses the text (only CR LF pairs are removed).
  void LoadFromText(std::string_view text);

  // Writes XmlText as UTF-8 through the safe save (WriteFileSafely), so a failed save leaves an
  // existing file intact. Throws FileError.
  void SaveToFile(const std::filesystem::path& file_name) const;
  void SaveToStream(std::ostream& stream) const;

  // The declaration line and every element; empty text for an empty document.
  std::string XmlText() const;
  // Appends one element and its subtree, indented by the element's Level.
  void AppendNodeText(std::string& text, const TGmXmlNode& node) const;

  // First element with exactly this name, pre-order, under the first top-level element.
  TGmXmlNode* FindNode(std::string_view name) const;
  // Element at a backslash path ("Hints\Save") below the first top-level element, or none.
  TGmXmlNode* NodeAtPath(std::string_view path) const;
  // Value of NodeAtPath, or empty text.
  std::string TextAtPath(std::string_view path) const;

  TGmXmlNodeList Nodes;
};

// The bytes of a text file. Throws FileError for a folder or a file that cannot be opened or
// read.
FileBytes ReadXmlFile(const std::filesystem::path& file_name);

}  // namespace zelmor
