#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "persistence/xml_document.h"
#include "scene/component_record.h"

namespace zelmor {

// The object elements of a world file, converted while the file is parsed.
struct WorldXmlObjects {
  // False when the objects stayed in the document (no Objets element in the first top-level
  // element, or one left open): the caller converts them from there.
  bool converted = false;
  // One entry per child element of Objets, in order: the record, or the conversion error.
  std::vector<ComponentRecord> records;
  std::vector<std::optional<std::string>> errors;
};

// Reads a world file into the document as TGmXML::LoadFromFile does, except that the children
// of the Objets element that FindNode("Objets") would give become records instead of elements.
// Throws FileError as LoadFromFile does.
WorldXmlObjects LoadWorldXml(const std::filesystem::path& file, TGmXML& document);

}  // namespace zelmor
