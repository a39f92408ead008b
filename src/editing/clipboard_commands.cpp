/*
 * Implements the editor's private clipboard. CopieObjet appends one length-prefixed stream record
 * per object to the session's clipboard, and next to it the absolute file path of every model in
 * that object's subtree. LitObjets reads the records back into detached objects and reloads their
 * meshes, matching models to saved paths by position in a parent-before-children walk.
 * CopySelection and Paste wrap these as commands. Paste adds the read objects under the editing
 * context in one undo step and selects them.
 */
#include "editing/clipboard_commands.h"
#include "editing/session_writes.h"

#include <cstdint>
#include <cstring>

#include "base/byte_io.h"
#include "base/file_error.h"
#include "base/file_names.h"
#include "editing/busy_guard.h"
#include "editing/editor_session.h"
#include "editing/world_edits.h"
#include "scene/object_streaming.h"
#include "settings/language_texts.h"
#include "world/dialogs.h"
#include "world/my_free_form.h"

namespace zelmor {

namespace {

// The models of the subtree, each object before its children: the order of the clipboard's
// model paths.
void Models(TGLBaseSceneObject& o, std::vector<TMyFreeForm*>& models) {
  // Pre-order walk, the same order ModelPaths uses when copying, so models[i] lines up with
  // modelPaths[i] when the records are read back in the order they were written.
  if (auto* model = As<TMyFreeForm>(&o)) models.push_back(model);
  for (const auto& child : o.Children()) Models(*child, models);
}

void ModelPaths(const TGLBaseSceneObject& o, std::vector<std::filesystem::path>& paths) {
  if (const auto* model = As<TMyFreeForm>(&o)) {
    std::error_code ignored;
    const std::filesystem::path& path = model->LastPath();
    // An empty LastPath is pushed as it is rather than skipped: every model keeps one slot, so the
    // indexes stay aligned with Models.
    paths.push_back(path.empty() ? path : std::filesystem::absolute(path, ignored));
  }
  for (const auto& child : o.Children()) ModelPaths(*child, paths);
}

}  // namespace

void CopieObjet(EditorSession& session, const TGLBaseSceneObject& object, bool first) {
  Clipboard& clipboard = Write(session).State().PressePapiers;
  // Only the first object of a copy empties the clipboard; the later calls of CopySelection
  // append, so recordCount and modelPaths grow across the whole selection.
  if (first) {
    clipboard.bytes.clear();
    clipboard.recordCount = 0;
    clipboard.modelPaths.clear();
  }
  ModelPaths(object, clipboard.modelPaths);
  const std::string record = WriteObjectStream(object);
  const auto n = static_cast<std::uint32_t>(record.size());
  // The length prefix lets LitObjets cut the concatenated bytes back into records. For example, a
  // 10-byte record adds 4 + 10 bytes.
  AppendU32(clipboard.bytes, n);
  clipboard.bytes += record;
  ++clipboard.recordCount;
  clipboard.full = true;
  // Paste depends on it: the scene menu follows.
  session.Events().ClipboardChanged();
}

namespace {

const TMyFreeForm* ModelOfFile(const TGLBaseSceneObject& o, const std::string& file) {
  // A model matches only if its LastPath is non-empty, since the caller takes that path's parent
  // folder as the place to load from.
  if (const auto* model = As<TMyFreeForm>(&o);
      model && model->NomFichier == file && !model->LastPath().empty())
    return model;
  for (const auto& child : o.Children())
    if (const TMyFreeForm* model = ModelOfFile(*child, file)) return model;
  return nullptr;
}

// Models come back empty from their records: they load their mesh again, from the file they
// were copied from while it is there, else by their file name from the folder of the world's
// model of that file, the world's folder or the files folder.
void LoadModels(EditorSession& session, Dialogs& dialogs, std::vector<ObjectPtr>& objects) {
  std::vector<TMyFreeForm*> models;
  for (const ObjectPtr& o : objects) Models(*o, models);
  if (models.empty()) return;
  const std::vector<std::filesystem::path>& paths = Write(session).State().PressePapiers.modelPaths;
  const std::filesystem::path worldFolder =
      session.CurrentFile.empty() ? session.Options.FilesFolder : session.CurrentFile.parent_path();
  for (std::size_t i = 0; i < models.size(); ++i) {
    TMyFreeForm& model = *models[i];
    model.MaterialLibrary = &Write(session).Scene().GLMaterialLibrary1;
    // The stored name is replaced by FileNameInFolder's result before the lookups below use it as
    // a file name.
    model.NomFichier = FileNameInFolder(model.NomFichier);
    std::error_code ignored;
    // A model beyond the saved paths gets an empty path and falls through to the folder search.
    std::filesystem::path path = i < paths.size() ? paths[i] : std::filesystem::path();
    if (path.empty() || !std::filesystem::is_regular_file(path, ignored)) {
      // With no saved file and no name there is nothing to load from, so the model stays empty.
      if (model.NomFichier.empty()) continue;
      std::filesystem::path folder = worldFolder;
      if (const TMyFreeForm* same = ModelOfFile(Write(session).World(), model.NomFichier))
        folder = same->LastPath().parent_path();
      path = folder / model.NomFichier;
    }
    try {
      model.Load(path, dialogs, session.Text());
    } catch (const FileError& error) {
      dialogs.Message(error.what());
    }
  }
}

}  // namespace

std::vector<ObjectPtr> LitObjets(EditorSession& session, Dialogs& dialogs) {
  const Clipboard& clipboard = Write(session).State().PressePapiers;
  std::vector<ObjectPtr> objects;
  std::size_t at = 0;
  try {
    for (std::int32_t i = 0; i < clipboard.recordCount; ++i) {
      // The subtraction cannot wrap because at never passes bytes.size(). With 14 bytes and one
      // record of n = 10, at becomes 4, then 14, and the loop ends.
      if (clipboard.bytes.size() - at < 4) throw FileError("clipboard", "a record is cut short");
      const std::uint32_t n = LoadU32(std::string_view(clipboard.bytes).substr(at));
      at += 4;
      if (clipboard.bytes.size() - at < n) throw FileError("clipboard", "a record is cut short");
      objects.push_back(ReadObjectStream(std::string_view(clipboard.bytes).substr(at, n),
                                         session.Classes(), "clipboard"));
      at += n;
    }
  } catch (const FileError& error) {
    dialogs.Message(error.what());
  }
  LoadModels(session, dialogs, objects);
  return objects;
}

void CopySelection(EditorSession& session) {
  const auto& selected = Write(session).Selected().Objects();
  if (selected.empty()) return;
  // Written unmarked: the pasted objects get their marks from their own selection.
  SelectionAxesHidden axes(Write(session).Selected());
  bool first = true;
  for (const TGLBaseSceneObject* o : selected) {
    CopieObjet(session, *o, first);
    first = false;
  }
}

void Paste(EditorSession& session, Dialogs& dialogs) {
  if (!Write(session).State().PressePapiers.full) return;
  // Held before the read, because reading and model loading can take long; it also covers the undo
  // step opened below.
  BusyGuard busy(session);
  std::vector<ObjectPtr> objects = LitObjets(session, dialogs);
  // Returning before the Transaction leaves no empty undo step when nothing could be read.
  if (objects.empty()) return;
  Transaction step(session.Undo(), StripAmpersands(session.Text().TextAtPath("popup\\Paste")));
  std::vector<TGLBaseSceneObject*> added =
      AddObjects(session, *Write(session).State().GroupeCourant(), std::move(objects));
  // Clearing and reselecting inside the transaction puts the selection change in the same step as
  // the added objects.
  Write(session).Selected().Clear();
  Write(session).Selected().SelectMany(added);
}

}  // namespace zelmor
