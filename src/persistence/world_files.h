#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/file_names.h"
#include "scene/class_registry.h"
#include "scene/material.h"
#include "scene/scene_object.h"
#include "world/dialogs.h"
#include "world/texts.h"

namespace zelmor {

class NameIndex;

class TGmXML;

// The progress window shown while a world file is read; batch runs pass none.
class ReadProgress {
 public:
  virtual ~ReadProgress() = default;
  virtual void Show(const std::string& label, int percent) = 0;
  virtual void Close() = 0;
};

// The animations of a world as its files carry them.
class WorldAnimations {
 public:
  virtual ~WorldAnimations() = default;
  virtual bool HasAnimations() const = 0;
  // Adds the Animations element at the document's insertion point.
  virtual void WriteXml(TGmXML& document) const = 0;
  // Appends the text WriteXml's element gives at element level `level`, calling `flush` (which
  // may take the text's content) when it grows long. False when not done: the writer goes
  // through WriteXml.
  virtual bool AppendXmlText(std::string& /*text*/, std::size_t /*level*/,
                             const std::function<void(std::string&)>& /*flush*/) const {
    return false;
  }
  virtual void ReadXml(const TGmXML& document) = 0;
  // The animation block of the older binary formats, from the reader's position to the end.
  virtual void ReadLegacyStream(ByteReader& reader) = 0;
};

// What reading and writing worlds needs of the editor.
struct WorldContext {
  const ClassRegistry& classes;
  Dialogs& dialogs;
  const Texts& texts;
  TGLMaterialLibrary& materials;  // the main material library models receive
  ReadProgress* progress = nullptr;
  std::string versionText = "0.9";
};

// Reads a world file's objects as last children of target, each named uniquely under
// namingRoot, converts and loads models, and reads the animations when given. The format is
// told by the first four bytes: negative "1", 0 to 999 "Ex", else XML. Throws FileError; the
// objects read before a failure stay.
void OuvreFichier(TGLBaseSceneObject& namingRoot, bool showProgress, WorldAnimations* animations,
                  TGLBaseSceneObject& target, const std::filesystem::path& file,
                  WorldContext& context);
// The same with an index of the names under the naming root, kept up to date for the caller.
void OuvreFichier(NameIndex& names, bool showProgress, WorldAnimations* animations,
                  TGLBaseSceneObject& target, const std::filesystem::path& file,
                  WorldContext& context);

// Writes the XML world file through a temporary file, after copying the model files and
// texture pictures next to it. Throws FileError; an existing file stays intact on failure.
void EnregistreFichier(const TGLBaseSceneObject& world, const WorldAnimations* animations,
                       const std::filesystem::path& file, const WorldContext& context);

// The XML world file's text, handed to `sink` in order in chunks of about a megabyte (the sink
// may take the chunk's content and leave another buffer). The text is built in `buffer` (its
// capacity is reused). `target` names the file in errors. Throws FileError.
void WorldFileText(const TGLBaseSceneObject& world, const WorldAnimations* animations,
                   const WorldContext& context, const std::string& target,
                   const std::function<void(std::string& chunk)>& sink, std::string buffer = {});

// Copies every model file of the world (and its .gll companion) and every texture picture into
// the folder; a file already there is kept and a copy that fails is skipped.
void CopieFichiersModeles(const TGLBaseSceneObject& root, const std::filesystem::path& folder);
// The files CopieFichiersModeles copies, in its order (the first of two equal names wins).
std::vector<std::filesystem::path> FilesToCopy(const TGLBaseSceneObject& root);
void CopyFilesIfAbsent(const std::vector<std::filesystem::path>& files,
                       const std::filesystem::path& folder);

// Turns the model placeholders of the "Ex" format (dummy cubes tagged -100 and below) into
// legacy model containers loaded from the named files in the folder. True when it replaced any.
bool PlaceModeles3ds(TGLBaseSceneObject& parent, const std::vector<std::string>& names,
                     const std::filesystem::path& folder);

// Converts every legacy model container of the subtree into a model and loads every model's
// mesh from the folder. True when it replaced any container.
bool ChargeModeles(TGLBaseSceneObject& parent, const std::filesystem::path& folder,
                   WorldContext& context);

}  // namespace zelmor
