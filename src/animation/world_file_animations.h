#pragma once

#include <string>

#include "animation/animations_text.h"
#include "animation/obj_animations.h"
#include "persistence/world_files.h"

namespace zelmor {

// Hands a world file's animations to the model: what OuvreFichier and EnregistreFichier call.
class WorldFileAnimations final : public WorldAnimations {
 public:
  // `source` names the file in error messages; `classes` re-create the objects of the older
  // binary animation block.
  WorldFileAnimations(TObjAnimations& model, const ClassRegistry& classes, std::string source = {})
      : model_(model), classes_(classes), source_(std::move(source)) {}

  bool HasAnimations() const override { return !model_.Animations.empty(); }
  // Compacts and expands the model on the way, which leaves it as it was.
  void WriteXml(TGmXML& document) const override { model_.WriteXml(document, source_); }
  bool AppendXmlText(std::string& text, std::size_t level,
                     const std::function<void(std::string&)>& flush) const override {
    AppendAnimationsXmlText(model_, text, level, source_, flush);
    return true;
  }
  void ReadXml(const TGmXML& document) override { model_.ReadXml(document, source_); }
  void ReadLegacyStream(ByteReader& reader) override { model_.ReadLegacyStream(reader, classes_); }

 private:
  TObjAnimations& model_;
  const ClassRegistry& classes_;
  std::string source_;
};

}  // namespace zelmor
