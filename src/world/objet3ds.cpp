#include "world/objet3ds.h"

#include "base/text.h"
#include "scene/property_helpers.h"

namespace zelmor {

namespace {

// Exactly of the class, not derived from it: a TObjet3ds is a TGLDummyCube too.
template <class T>
T* FirstChildOfClass(const TGLBaseSceneObject& parent, int from = 0) {
  for (int i = from; i < parent.Count(); ++i)
    if (&parent.Child(i).Class() == &T::StaticClass()) return static_cast<T*>(&parent.Child(i));
  return nullptr;
}

}  // namespace

const ClassInfo& TObjet3ds::StaticClass() {
  using T = TObjet3ds;
  static const ClassInfo info{"TObjet3ds",
                              &TGLDummyCube::StaticClass(),
                              [] { return ObjectPtr(std::make_unique<T>()); },
                              {{"NomFichier", PropertyInfo::Kind::Text,
                                [](const TGLBaseSceneObject& o) {
                                  return StreamValue::Text(static_cast<const T&>(o).NomFichier());
                                },
                                [](TGLBaseSceneObject& o, const StreamValue& v) {
                                  if (!v.IsText()) throw std::invalid_argument("expected a text");
                                  static_cast<T&>(o).SetNomFichier(v.text);
                                }}}};
  return info;
}

TObjet3ds::TObjet3ds() {
  AddInnerBox();
  AddInnerMesh();
}

TGLDummyCube& TObjet3ds::AddInnerBox() {
  auto& box = AddNewChild<TGLDummyCube>();
  box.Tag = -1;
  return box;
}

TGLFreeForm& TObjet3ds::AddInnerMesh() {
  auto& mesh = AddNewChild<TGLFreeForm>();
  mesh.Visible = true;
  mesh.SetPitchAngle(90);
  mesh.MaterialLibrary = &library_;
  mesh.AutoCentering = macCenterX | macCenterY;
  return mesh;
}

void TObjet3ds::SetNomFichier(std::string_view name) {
  nomFichier_ = CutUtf8(name, kMaxFileNameLength);
}

TGLDummyCube* TObjet3ds::InnerBox() const {
  return FirstChildOfClass<TGLDummyCube>(*this);
}
TGLFreeForm* TObjet3ds::InnerMesh() const {
  return FirstChildOfClass<TGLFreeForm>(*this);
}

// The construction made an inner box and mesh; a stream brings the ones that were written
// after them. The streamed ones win (they carry the stored state, such as the box's tag) and
// the constructed ones go, so writing and reading back keeps the children as they were.
void TObjet3ds::Loaded() {
  if (innerResolved_) return;
  innerResolved_ = true;
  if (Count() < 2) return;
  TGLBaseSceneObject& builtBox = Child(0);
  TGLBaseSceneObject& builtMesh = Child(1);
  TGLDummyCube* streamedBox = FirstChildOfClass<TGLDummyCube>(*this, 2);
  TGLFreeForm* streamedMesh = FirstChildOfClass<TGLFreeForm>(*this, 2);
  if (streamedBox) DeleteChild(builtBox);
  if (streamedMesh) {
    DeleteChild(builtMesh);
    streamedMesh->MaterialLibrary = &library_;
  }
}

void TObjet3ds::Clear() {
  if (TGLFreeForm* mesh = InnerMesh()) {
    mesh->Clear();
    mesh->StructureChanged();
  }
  library_.Clear();
}

void TObjet3ds::Load(const std::filesystem::path& path) {
  innerResolved_ = true;
  Clear();
  TGLFreeForm* mesh = InnerMesh();
  if (!mesh) mesh = &AddInnerMesh();
  mesh->LoadFromFile(path);
  SetNomFichier(path.filename().string());

  TGLDummyCube* box = InnerBox();
  if (!box) box = &AddInnerBox();
  glm::vec3 min, max;
  mesh->GetExtents(min, max);
  box->Scale.SetPoint(max.x - min.x, max.z - min.z, max.y - min.y);
  box->Position.SetY((min.z + max.z) / 2);
}

}  // namespace zelmor
