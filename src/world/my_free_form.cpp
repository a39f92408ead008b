#include "world/my_free_form.h"

#include <system_error>

#include "scene/mesh_files.h"
#include "scene/property_helpers.h"

namespace zelmor {

const ClassInfo& TMyFreeForm::StaticClass() {
  using T = TMyFreeForm;
  static const ClassInfo info{"TMyFreeForm",
                              &TGLFreeForm::StaticClass(),
                              [] { return ObjectPtr(std::make_unique<T>()); },
                              {props::Text<T>(
                                  "NomFichier", [](T & o) -> auto& { return o.NomFichier; })}};
  return info;
}

std::string MissingModelMessage(const std::filesystem::path& path, const Texts& texts) {
  return texts.TextAtPath("Divers\\IDontFindTheFile") + " : " + path.string() + "\r\r" +
         texts.TextAtPath("Divers\\MustBeInSameDir");
}

void TMyFreeForm::Clear() {
  TGLFreeForm::Clear();
  StructureChanged();
  RecomputeExtents();
}

namespace {

bool FileExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The companion's materials join the library; one of the same name is replaced, since the
// companion is the authority on the materials its model names.
void MergeMaterials(TGLMaterialLibrary& into, const TGLMaterialLibrary& from) {
  for (const auto& m : from.Materials) {
    bool replaced = false;
    for (auto& existing : into.Materials)
      if (existing.Name == m.Name) {
        existing.Material = m.Material;
        replaced = true;
        break;
      }
    if (!replaced) into.Materials.push_back(m);
  }
}

}  // namespace

bool TMyFreeForm::Load(const std::filesystem::path& path, Dialogs& dialogs, const Texts& texts) {
  if (!FileExists(path)) {
    dialogs.Message(MissingModelMessage(path, texts));
    return false;
  }
  Clear();

  std::filesystem::path companion = path;
  companion.replace_extension(".gll");
  if (MaterialLibrary && FileExists(companion))
    MergeMaterials(*MaterialLibrary, LoadMaterialLibraryFile(companion));

  // Only the lower-case extension: the 3D Studio axes differ from ours by a quarter turn.
  if (path.extension().string() == ".3ds") SetPitchAngle(90);

  LoadFromFile(path);
  Material.Texture.Disabled = false;
  lastPath_ = path;
  NomFichier = path.filename().string();
  RecomputeExtents();
  return true;
}

}  // namespace zelmor
