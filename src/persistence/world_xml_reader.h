#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "persistence/xml_document.h"
#include "scene/class_registry.h"
#include "scene/component_record.h"
#include "scene/scene_object.h"

namespace zelmor {

// The object elements of a world file, converted while the file is parsed.
struct WorldXmlObjects {
  // False when the objects stayed in the document (no Objets element in the first top-level
  // element, or one left open): the caller converts them from there.
  bool converted = false;
  // One entry per child element of Objets, in order: the record (or, when read with classes,
  // the object, none when the reader rejects it), or the conversion error.
  std::vector<ComponentRecord> records;
  std::vector<ObjectPtr> objects;
  // The conversion errors, by entry in increasing order: a world of many objects has few or none.
  std::vector<std::pair<std::size_t, std::string>> errors;

  // The conversion error of an entry, none when it converted.
  const std::string* ErrorOf(std::size_t entry) const;
};

// Reads a world file into the document as TGmXML::LoadFromFile does, except that the children
// of the Objets element that FindNode("Objets") would give become records instead of elements.
// With classes, the elements become objects directly instead. Throws FileError as LoadFromFile
// does.
WorldXmlObjects LoadWorldXml(const std::filesystem::path& file, TGmXML& document,
                             const ClassRegistry* classes = nullptr);

}  // namespace zelmor
