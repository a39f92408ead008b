/*
 * Implements the scene popup's commands on the current selection: which items show, colour,
 * texture, transparency, torus radius, delete, rename, select all and world scaling. Each
 * world-changing command opens one Transaction captioned from the popup texts and edits the world
 * through the world-edit helpers. Material commands build a MaterialState for every material
 * object in the selected subtrees and submit them together through SetMaterials. The slider and
 * number commands apply each dialog value live inside the open transaction and roll it back when
 * the dialog is cancelled.
 */
#include "editing/scene_commands.h"
#include "editing/session_writes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <unordered_set>

#include "editing/animation_follow.h"
#include "editing/busy_guard.h"
#include "editing/editor_session.h"
#include "editing/material_edits.h"
#include "editing/world_edits.h"
#include "scene/primitives.h"
#include "settings/language_texts.h"
#include "world/dialogs.h"
#include "world/my_free_form.h"

namespace zelmor {

namespace {

std::string Caption(const EditorSession& session, std::string_view key) {
  return StripAmpersands(session.Text().TextAtPath("popup\\" + std::string(key)));
}

std::uint8_t ToByte(float channel) {
  // Rounds a 0..1 channel to 0..255 and clamps out-of-range values; 0.5 gives lround(127.5) = 128.
  return static_cast<std::uint8_t>(std::clamp(std::lround(channel * 255.0f), 0L, 255L));
}

// The slider position of an opening value: the value in hundredths as a single float, truncated.
int SliderPosition(double value) {
  return static_cast<int>(static_cast<float>(value * 100.0));
}

bool ReadableFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened fails good(), and an empty one peeks eof, so both count as
  // unreadable.
  return in.good() && in.peek() != std::ifstream::traits_type::eof();
}

void CollectSubtree(const TGLBaseSceneObject& o,
                    std::unordered_set<const TGLBaseSceneObject*>& into) {
  // The object and all its descendants are collected, so the animations forget every removed
  // object, not just the selected roots.
  into.insert(&o);
  for (const auto& c : o.Children()) CollectSubtree(*c, into);
}

using MaterialChange = std::function<void(TGLCustomSceneObject&, MaterialState&)>;

// The change on every object with a material in the selected subtrees, as one edit.
void ChangeSelectedMaterials(EditorSession& session, bool intoMeshes, const MaterialChange& f) {
  std::vector<std::pair<TGLCustomSceneObject*, MaterialState>> changes;
  // The selection only holds siblings in the editing context, so the walked subtrees do not
  // overlap and no object is changed twice.
  for (TGLBaseSceneObject* selected : Write(session).Selected().Objects())
    for (TGLCustomSceneObject* o : MaterialObjects(*selected, intoMeshes)) {
      // Each state starts as the object's current one, so f only changes what its command touches.
      MaterialState state = MaterialState::Of(*o);
      f(*o, state);
      changes.emplace_back(o, std::move(state));
    }
  SetMaterials(session, changes);
}

}  // namespace

SceneMenuItems VisibleSceneItems(const EditorSession& session) {
  SceneMenuItems items;
  const Selection& selection = session.Selected();
  const TGLBaseSceneObject* main = selection.Main();
  const bool any = main != nullptr;
  // One selected object counts as single when it has no children and as a group when it has some;
  // the two never hold together.
  const bool single = selection.Size() == 1 && main->Count() == 0;
  const bool group = selection.Size() == 1 && main->Count() > 0;
  const bool several = selection.Size() >= 2;
  items.properties = single || group;
  items.material = any;
  items.torusRadius = single && Is<TGLTorus>(*main);
  items.objectEdits = any;
  items.paste = session.State().PressePapiers.full;
  items.group = several;
  items.groupEdits = group;
  // Leaving the group is offered whenever the editing context is not the world, whatever is
  // selected.
  items.separateFromGroup = session.State().GroupeCourant() != session.State().World();
  return items;
}

void ObjectColor(EditorSession& session, Dialogs& dialogs) {
  TGLBaseSceneObject* main = Write(session).Selected().Main();
  if (!main) return;
  BusyGuard busy(session);
  Rgba8 initial;
  if (const auto* custom = As<TGLCustomSceneObject>(main)) {
    const glm::vec4& d = custom->Material.FrontProperties.Diffuse;
    // The dialog opens at the main object's diffuse colour; an object without a material opens at
    // a default Rgba8.
    initial = {ToByte(d.r), ToByte(d.g), ToByte(d.b), 255};
  }
  const auto chosen = dialogs.Colour(initial);
  if (!chosen) return;
  // The chosen colour is always applied with alpha 1.
  const glm::vec4 colour(chosen->r / 255.0f, chosen->g / 255.0f, chosen->b / 255.0f, 1.0f);
  Transaction step(session.Undo(), Caption(session, "ObjectColor"));
  // With intoMeshes true, the children of models are recoloured too.
  ChangeSelectedMaterials(session, true, [&](TGLCustomSceneObject& o, MaterialState& s) {
    s.material.FrontProperties.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    s.material.FrontProperties.Diffuse = colour;
    s.material.FrontProperties.Emission = {0.0f, 0.0f, 0.0f, 1.0f};
    s.material.Texture.PictureFileName.clear();
    s.material.Texture.Disabled = true;
    // Clearing the library makes ApplyTo rebuild the model's structure, since its library changed.
    if (Is<TMyFreeForm>(o)) {
      s.library = nullptr;
      s.libraryName.clear();
    }
  });
}

void ObjectTexture(EditorSession& session, Dialogs& dialogs, bool transparent,
                   const PictureCheck& canRead) {
  if (!Write(session).Selected().Main()) return;
  BusyGuard busy(session);
  const std::string caption =
      Caption(session, transparent ? "TransparentTexture" : "ObjectTexture");
  FileDialogRequest request;
  request.title = caption;
  request.filter =
      FilterText(session.Text(), "Boites\\All", "*.dib;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf");
  request.initialFolder =
      session.TutorialDataFolder.empty() ? session.Options.FilesFolder : session.TutorialDataFolder;
  const auto picture = dialogs.PictureFile(request);
  if (!picture) return;
  // Checked before anything changes: a picture that does not load leaves every material as it is.
  if (!(canRead ? canRead(*picture) : ReadableFile(*picture))) {
    dialogs.Message(MissingImageText(session.Text(), picture->string()));
    return;
  }
  // The stored name is absolute and normalized, so it does not depend on the current folder later
  // on.
  const std::string file = std::filesystem::absolute(*picture).lexically_normal().string();
  Transaction step(session.Undo(), caption);
  ChangeSelectedMaterials(session, true, [&](TGLCustomSceneObject& o, MaterialState& s) {
    s.material.Texture.Disabled = false;
    s.material.Texture.PictureFileName = file;
    // A transparent texture keeps the model's library; only an opaque texture removes it.
    if (transparent) {
      s.material.BlendingMode = TBlendingMode::bmTransparency;
      s.material.Texture.TextureMode = TTextureMode::tmReplace;
      s.material.Texture.ImageAlpha = TTextureImageAlpha::tiaTopLeftPointColorTransparent;
    } else if (Is<TMyFreeForm>(o)) {
      s.library = nullptr;
      s.libraryName.clear();
    }
  });
}

void Transparency(EditorSession& session, Dialogs& dialogs) {
  TGLBaseSceneObject* main = Write(session).Selected().Main();
  if (!main) return;
  BusyGuard busy(session);
  Transaction step(session.Undo(), Caption(session, "Transparency"));
  // An object without a material opens the slider at full opacity, position 100.
  double opening = 1.0;
  if (const auto* custom = As<TGLCustomSceneObject>(main))
    opening = custom->Material.FrontProperties.Diffuse.a;
  SliderRequest request;
  request.caption = Caption(session, "Transparency");
  request.position = SliderPosition(opening);
  // Runs on each slider move inside the open step; consecutive calls on the same objects fold into
  // one edit.
  request.changed = [&session](int position) {
    // Position 40 gives alpha 0.4 and the label "40 %".
    const float alpha = static_cast<float>(position) / 100.0f;
    // With intoMeshes false, a model's alpha changes as a whole and its child meshes are not
    // visited.
    ChangeSelectedMaterials(session, false, [&](TGLCustomSceneObject&, MaterialState& s) {
      s.material.BlendingMode = TBlendingMode::bmTransparency;
      s.material.FrontProperties.Diffuse.a = alpha;
    });
    return std::to_string(position) + " %";
  };
  // Escape: every value of the opening back, no step.
  if (!dialogs.Slider(request)) step.Rollback();
}

void ToreMinorRadius(EditorSession& session, Dialogs& dialogs) {
  auto* torus = As<TGLTorus>(Write(session).Selected().Main());
  if (!torus) return;
  BusyGuard busy(session);
  Transaction step(session.Undo(), Caption(session, "ToreMinorRadius"));
  SliderRequest request;
  request.caption = Caption(session, "ToreMinorRadius");
  // Position p stands for radius (p + 1) / 100, so the opening position is the radius in
  // hundredths minus one, kept within 0..100; radius 0.25 gives 24.
  request.position = std::clamp(SliderPosition(torus->Params.minorRadius) - 1, 0, 100);
  request.changed = [&session, torus](int position) {
    const double radius = (position + 1) / 100.0;
    // The radius is set by property name through the world edits, inside the open step.
    SetProperty(session, *torus, "MinorRadius", StreamValue::Float(radius));
    char label[32];
    // Two decimals: position 24 gives "0.25".
    std::snprintf(label, sizeof label, "%.2f", radius);
    return std::string(label);
  };
  if (!dialogs.Slider(request)) step.Rollback();
}

void DeleteSelection(EditorSession& session, Dialogs& dialogs) {
  if (!Write(session).Selected().Main()) return;
  if (!dialogs.YesNo(session.Text().TextAtPath("Divers\\DeleteSelectedObject"))) return;
  BusyGuard busy(session);
  // The list is copied because Clear empties the selection before RemoveObjects needs it.
  const std::vector<TGLBaseSceneObject*> objects = Write(session).Selected().Objects();
  Transaction step(session.Undo(), Caption(session, "Delete"));
  // The subtree walk is skipped when there are no animations and the animation base has no
  // components.
  if (Write(session).Animations().Count() > 0 ||
      !Write(session).Animations().Base.Components.empty()) {
    std::unordered_set<const TGLBaseSceneObject*> gone;
    for (const TGLBaseSceneObject* o : objects) CollectSubtree(*o, gone);
    ForgetInAnimations(session, gone);
  }
  Write(session).Selected().Clear();
  RemoveObjects(session, objects);
}

void RenameObject(EditorSession& session, Dialogs& dialogs) {
  TGLBaseSceneObject* main = Write(session).Selected().Main();
  if (!main) return;
  BusyGuard busy(session);
  const auto name = dialogs.InputText(session.Text().TextAtPath("Divers\\RenameObject"),
                                      session.Text().TextAtPath("Divers\\EditNewName"), main->Name);
  if (!name) return;
  Transaction step(session.Undo(), Caption(session, "Rename"));
  Rename(session, *main, *name);
}

void SelectAll(EditorSession& session) {
  std::vector<TGLBaseSceneObject*> children;
  // The children are copied out first. SelectMany skips fixed objects, so some children may stay
  // unselected.
  children.reserve(Write(session).State().GroupeCourant()->Children().size());
  for (const auto& child : Write(session).State().GroupeCourant()->Children())
    children.push_back(child.get());
  Write(session).Selected().Clear();
  Write(session).Selected().SelectMany(children);
}

void ChangeEchelleMonde(std::vector<std::pair<TGLBaseSceneObject*, Placement>>& placements,
                        float factor) {
  for (auto& [object, placement] : placements) {
    // Only x, y and z are multiplied; w is kept. Factor 2 turns position (1, 0, 3) into (2, 0, 6)
    // and scale (1, 1, 1) into (2, 2, 2).
    placement.position = glm::vec4(glm::vec3(placement.position) * factor, placement.position.w);
    placement.scale = glm::vec4(glm::vec3(placement.scale) * factor, placement.scale.w);
  }
}

void ScaleAll(EditorSession& session, Dialogs& dialogs) {
  BusyGuard busy(session);
  Transaction step(session.Undo(), Caption(session, "ScaleAll"));
  // The placements of the world's direct children at the opening; every dialog value starts again
  // from these.
  std::vector<std::pair<TGLBaseSceneObject*, Placement>> opening;
  for (const auto& child : Write(session).World().Children())
    opening.emplace_back(child.get(), Placement::Of(*child));
  NumberRequest request;
  request.caption = Caption(session, "ScaleAll");
  request.label = session.Text().TextAtPath("popup\\ScaleAllText");
  request.okText = session.Text().TextAtPath("Hints\\OK");
  request.cancelText = session.Text().TextAtPath("Hints\\Cancel");
  request.minimum = 0.01;
  request.maximum = 100;
  request.step = 1;
  request.value = 1;
  // Each value scales the world of the opening, so repeated changes gather no rounding.
  request.changed = [&](double value) {
    // A non-finite value is treated as the minimum, 0.01; any other value is clamped to 0.01..100.
    const float factor =
        static_cast<float>(std::isfinite(value) ? std::clamp(value, 0.01, 100.0) : 0.01);
    std::vector<std::pair<TGLBaseSceneObject*, Placement>> scaled = opening;
    ChangeEchelleMonde(scaled, factor);
    // An empty world records nothing.
    if (!scaled.empty()) SetPlacements(session, scaled);
  };
  // Cancel, or OK at the opening size: the world as it was and no step.
  const auto value = dialogs.Number(request);
  // A confirmed value that clamps to 1 leaves the opening placements, so the step is rolled back;
  // 150 clamps to 100 and is kept.
  if (!value || std::clamp(*value, 0.01, 100.0) == 1.0) step.Rollback();
}

}  // namespace zelmor
