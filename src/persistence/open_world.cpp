#include "persistence/open_world.h"

#include "persistence/xml_document.h"
#include "world/naming.h"

namespace zelmor {

namespace {

// Stands in for the animations an open leaves unread: it only notes that the file has some.
class UnreadAnimations final : public WorldAnimations {
 public:
  bool found = false;
  bool HasAnimations() const override { return false; }
  void WriteXml(TGmXML&) const override {}
  void ReadXml(const TGmXML& document) override {
    found = document.NodeAtPath("Animations") != nullptr;
  }
  void ReadLegacyStream(ByteReader&) override { found = true; }
};

}  // namespace

bool IsAnimationFile(const std::filesystem::path& file) {
  return file.extension() == ".anm";
}

void OuvreMonde(TGLBaseSceneObject& world, const std::filesystem::path& file, WorldContext& context,
                WorldAnimations* animations, bool* unreadAnimations) {
  world.DeleteChildren();
  UnreadAnimations unread;
  WorldAnimations* read = IsAnimationFile(file) ? animations : nullptr;
  if (!read && unreadAnimations) read = &unread;
  if (unreadAnimations) *unreadAnimations = false;
  // One index serves the reading and the unique-name pass after it.
  NameIndex names(world);
  OuvreFichier(names, true, read, world, file, context);
  NomsUniques(names);
  if (unreadAnimations) *unreadAnimations = unread.found;
}

}  // namespace zelmor
