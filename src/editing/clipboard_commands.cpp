#include "editing/clipboard_commands.h"

#include <cstdint>
#include <cstring>

#include "editing/busy_guard.h"
#include "editing/editor_session.h"
#include "editing/world_edits.h"
#include "persistence/world_files.h"
#include "scene/file_error.h"
#include "scene/object_streaming.h"
#include "settings/language_texts.h"
#include "world/dialogs.h"
#include "world/my_free_form.h"

namespace zelmor {

void CopieObjet(EditorSession& session, const TGLBaseSceneObject& object, bool first) {
  Clipboard& clipboard = session.State().PressePapiers;
  if (first) {
    clipboard.bytes.clear();
    clipboard.recordCount = 0;
  }
  const std::string record = WriteObjectStream(object);
  const auto n = static_cast<std::uint32_t>(record.size());
  const char length[4] = {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                          static_cast<char>((n >> 16) & 0xff), static_cast<char>(n >> 24)};
  clipboard.bytes.append(length, 4);
  clipboard.bytes += record;
  ++clipboard.recordCount;
  clipboard.full = true;
}

namespace {

const TMyFreeForm* FirstModel(const TGLBaseSceneObject& o) {
  if (const auto* model = As<TMyFreeForm>(&o)) return model;
  for (const auto& child : o.Children())
    if (const TMyFreeForm* model = FirstModel(*child)) return model;
  return nullptr;
}

const TMyFreeForm* ModelOfFile(const TGLBaseSceneObject& o, const std::string& file) {
  if (const auto* model = As<TMyFreeForm>(&o);
      model && model->NomFichier == file && !model->LastPath().empty())
    return model;
  for (const auto& child : o.Children())
    if (const TMyFreeForm* model = ModelOfFile(*child, file)) return model;
  return nullptr;
}

// Models come back empty from their records: they load their mesh from their file again.
void LoadModels(EditorSession& session, Dialogs& dialogs, std::vector<ObjectPtr>& objects) {
  const TMyFreeForm* first = nullptr;
  for (const ObjectPtr& o : objects)
    if ((first = FirstModel(*o))) break;
  if (!first) return;
  std::filesystem::path folder =
      session.CurrentFile.empty() ? session.Options.FilesFolder : session.CurrentFile.parent_path();
  if (const TMyFreeForm* same = ModelOfFile(session.World(), first->NomFichier))
    folder = same->LastPath().parent_path();
  auto holder = session.Classes().Find("TGLDummyCube")->create();
  for (ObjectPtr& o : objects) holder->AddChild(std::move(o));
  WorldContext context{session.Classes(), dialogs, session.Text(),
                       session.Scene().GLMaterialLibrary1};
  try {
    ChargeModeles(*holder, folder, context);
  } catch (const FileError& error) {
    dialogs.Message(error.what());
  }
  objects.clear();
  while (holder->Count() > 0) objects.push_back(holder->Child(0).Detach());
}

}  // namespace

std::vector<ObjectPtr> LitObjets(EditorSession& session, Dialogs& dialogs) {
  const Clipboard& clipboard = session.State().PressePapiers;
  std::vector<ObjectPtr> objects;
  std::size_t at = 0;
  try {
    for (std::int32_t i = 0; i < clipboard.recordCount; ++i) {
      if (clipboard.bytes.size() - at < 4) throw FileError("clipboard", "a record is cut short");
      std::uint32_t n = 0;
      for (int k = 0; k < 4; ++k)
        n |= static_cast<std::uint32_t>(static_cast<unsigned char>(clipboard.bytes[at + k]))
             << (8 * k);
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
  const auto& selected = session.Selected().Objects();
  if (selected.empty()) return;
  // Written unmarked: the pasted objects get their marks from their own selection.
  SelectionAxesHidden axes(session.Selected());
  bool first = true;
  for (const TGLBaseSceneObject* o : selected) {
    CopieObjet(session, *o, first);
    first = false;
  }
}

void Paste(EditorSession& session, Dialogs& dialogs) {
  if (!session.State().PressePapiers.full) return;
  BusyGuard busy(session);
  std::vector<ObjectPtr> objects = LitObjets(session, dialogs);
  if (objects.empty()) return;
  Transaction step(session.Undo(), StripAmpersands(session.Text().TextAtPath("popup\\Paste")));
  std::vector<TGLBaseSceneObject*> added =
      AddObjects(session, *session.State().GroupeCourant, std::move(objects));
  session.Selected().Clear();
  session.Selected().SelectMany(added);
}

}  // namespace zelmor
