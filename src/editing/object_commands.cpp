/*
 * Adds objects to the world from the menu: a primitive chosen by item name, the objects of a world
 * file, or a model file. Each command clears the selection and builds its new object outside the
 * scene. Only then does it open a Transaction and call AddObject, so a failed read leaves no undo
 * step. Both imports snapshot the shared material library before reading. On failure they restore
 * it; on success they pass the snapshot to RecordLibraryChange, so materials added by the read
 * belong to the same step as the new object.
 */
#include "editing/object_commands.h"
#include "editing/session_writes.h"

#include "animation/obj_animations.h"
#include "base/file_error.h"
#include "editing/busy_guard.h"
#include "editing/editor_session.h"
#include "editing/world_edits.h"
#include "persistence/world_files.h"
#include "scene/mesh_files.h"
#include "scene/primitives.h"
#include "settings/language_texts.h"
#include "world/my_free_form.h"

namespace zelmor {

namespace {

// Item, class and base name of each primitive. The octahedron reuses the sphere class and is
// shaped in NouvelObjet.
constexpr PrimitiveKind kPrimitives[8] = {
    {"mo_Cube", "TGLCube", "Cube"},
    {"mo_Sphere", "TGLSphere", "Sphere"},
    {"mo_Cylindre", "TGLCylinder", "Cylindre"},
    {"mo_Cone", "TGLCone", "Cone"},
    {"mo_Tore", "TGLTorus", "Tore"},
    {"mo_Dodecahedre", "TGLDodecahedron", "Dodecahedre"},
    {"mo_Octahedron", "TGLSphere", "Octahedron"},
    {"mo_Teapot", "TGLTeapot", "Teapot"},
};

// A tutorial's data folder, when set, takes precedence over the user's files folder.
std::filesystem::path OpenFolder(const EditorSession& session) {
  return session.TutorialDataFolder.empty() ? session.Options.FilesFolder
                                            : session.TutorialDataFolder;
}

}  // namespace

const PrimitiveKind (&Primitives())[8] {
  return kPrimitives;
}

TGLBaseSceneObject& NouvelObjet(EditorSession& session, std::string_view item) {
  BusyGuard busy(session);
  // Starts at the cube, so an item matching no entry creates a cube; the loop keeps the last
  // match.
  const PrimitiveKind* kind = &kPrimitives[0];
  for (const PrimitiveKind& k : kPrimitives)
    if (k.item == item) kind = &k;
  // The undo caption is the menu text keyed by the item without its three-character prefix, e.g.
  // "mo_Sphere" looks up "MenuObjet\Sphere".
  Transaction step(session.Undo(), StripAmpersands(session.Text().TextAtPath(
                                       "MenuObjet\\" + std::string(kind->item.substr(3)))));
  Write(session).Selected().Clear();
  ObjectPtr object = session.Classes().Find(kind->className)->create();
  // A sphere with 4 slices and 2 stacks has eight triangular faces, the shape of an octahedron.
  if (kind->item == "mo_Octahedron") {
    auto& sphere = static_cast<TGLSphere&>(*object);
    sphere.Params.slices = 4;
    sphere.Params.stacks = 2;
  }
  object->Tag = -1;
  // AddObject takes ownership; the reference it returns is then made the only selected object.
  TGLBaseSceneObject& added = AddObject(session, *Write(session).State().GroupeCourant(),
                                        std::move(object), -1, kind->baseName);
  Write(session).Selected().Select(&added, true);
  return added;
}

void ImporterObjet(EditorSession& session, Dialogs& dialogs, const std::string& title,
                   ReadProgress* progress) {
  Write(session).Selected().Clear();
  FileDialogRequest request;
  request.title = title;
  request.filter = FilterText(session.Text(), "Boites\\Objects", "*.bjt");
  request.defaultExtension = ".bjt";
  request.initialFolder = OpenFolder(session);
  const auto file = dialogs.OpenFile(request);
  if (!file) return;
  BusyGuard busy(session);
  // Read aside first: a file that fails adds nothing and leaves no step.
  auto container = session.Classes().Find("TGLDummyCube")->create();
  // The container is the group the read objects land in, and the group that AddObject later places
  // under the world.
  container->Name = "Objet";
  WorldContext context{session.Classes(), dialogs,
                       session.Text(),    Write(session).Scene().GLMaterialLibrary1,
                       progress,          session.VersionText};
  // The models read add their materials to the library: they belong to the import's step.
  std::vector<TGLLibMaterial> before = Write(session).Scene().GLMaterialLibrary1.Materials;
  try {
    OuvreFichier(Write(session).Names(), progress != nullptr, nullptr, *container, *file, context);
  } catch (const FileError& error) {
    // The names the reading counted leave with the objects.
    for (const auto& child : container->Children()) Write(session).Names().RemoveSubtree(*child);
    Write(session).Scene().GLMaterialLibrary1.Materials = std::move(before);
    dialogs.Message(error.what());
    return;
  }
  // The names counted while reading are dropped here as on failure, before AddObject adds the
  // container inside the step.
  for (const auto& child : container->Children()) Write(session).Names().RemoveSubtree(*child);
  {
    Transaction step(session.Undo(), title);
    // The library contents from before the read go into the same step as the added group.
    RecordLibraryChange(session, std::move(before));
    AddObject(session, Write(session).World(), std::move(container), -1, "Objet");
  }
  // Only outside a tutorial does the next dialog start in this file's folder.
  if (session.TutorialDataFolder.empty()) session.Options.FilesFolder = file->parent_path();
}

void ImporterFichier(EditorSession& session, Dialogs& dialogs, const std::string& title) {
  BusyGuard busy(session);
  Write(session).Selected().Clear();
  FileDialogRequest request;
  request.title = title;
  request.filter = ModelFileFilter();
  request.initialFolder = session.Options.FilesFolder;
  const auto file = dialogs.OpenFile(request);
  if (!file) return;
  auto model = std::make_unique<TMyFreeForm>();
  model->Name = "File";
  TGLMaterialLibrary& library = Write(session).Scene().GLMaterialLibrary1;
  // The model is tied to the scene's library before loading, so the materials the load adds go
  // into that library.
  model->MaterialLibrary = &library;
  // Reading the model adds its materials to the library: they belong to the import's step.
  std::vector<TGLLibMaterial> before = library.Materials;
  try {
    // A false return restores the library and shows nothing; a thrown FileError restores it and
    // shows its text.
    if (!model->Load(*file, dialogs, session.Text())) {
      library.Materials = std::move(before);
      return;
    }
  } catch (const FileError& error) {
    library.Materials = std::move(before);
    dialogs.Message(error.what());
    return;
  }
  // The transaction opens only after a successful load, so a failed load leaves no step.
  Transaction step(session.Undo(), title);
  RecordLibraryChange(session, std::move(before));
  TGLBaseSceneObject& added =
      AddObject(session, *Write(session).State().GroupeCourant(), std::move(model), -1, "File");
  Write(session).Selected().Select(&added, true);
}

}  // namespace zelmor
