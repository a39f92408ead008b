/*
 * Carries out the world file commands: emptying the world, opening a world file, saving it, and
 * building the open and save filters. An open reads into a fresh TGLDummyCube root and a separate
 * TObjAnimations. Only after that read succeeds does it empty the session and move the children
 * and animation fields across, so a FileError leaves the session as it was. OuvreMonde and
 * WriteWorld wrap the throwing OpenWorldFile and WriteWorldFile, show the error text, and return
 * an AnimationWindowChange or a bool. Enregistre writes straight to CurrentFile only when its
 * extension matches ContentExtension; otherwise it goes through EnregistreSous and its save
 * dialog.
 */
#include "editing/file_commands.h"
#include "editing/session_writes.h"

#include "animation/world_file_animations.h"
#include "base/file_error.h"
#include "editing/busy_guard.h"
#include "editing/editor_session.h"
#include "editing/selection.h"
#include "persistence/open_world.h"
#include "persistence/recovery_store.h"
#include "persistence/world_files.h"
#include "settings/language_texts.h"
#include "world/file_to_write.h"

namespace zelmor {

namespace {

std::string Filter(const EditorSession& session, std::string_view key, std::string_view pattern) {
  return FilterText(session.Text(), key, pattern);
}

}  // namespace

// The selection and editing context are let go before the children are deleted, so neither is left
// on a deleted object. The history is cleared too, so undo cannot reach back into the replaced
// world.
void EmptyWorld(EditorSession& session) {
  Write(session).Selected().Clear();
  session.Undo().Clear();
  session.SetGroupeCourant(Write(session).World());
  session.SetActuel({});
  Write(session).Animations().Clear();
  Write(session).World().DeleteChildren();
}

RecoverySnapshot RecoverySnapshotOf(EditorSession& session, RecoveryStore& store,
                                    Dialogs& dialogs) {
  WorldContext context{session.Classes(), dialogs,
                       session.Text(),    Write(session).Scene().GLMaterialLibrary1,
                       nullptr,           session.VersionText};
  // Lives until Snapshot returns, so the selection's axes stay out of the recovery copy.
  SelectionAxesHidden axes(Write(session).Selected());
  WorldFileAnimations animations(Write(session).Animations(), session.Classes());
  return store.Snapshot(session.World(), &animations, context);
}

std::string OpenFilter(const EditorSession& session, std::string_view item) {
  // Each of the two single-kind items gets one filter. Any other item, mnouvrirtout1 for instance,
  // gets "All|Objects|Animations" with the combined pattern first.
  if (item == "mnouvrirobjet1") return Filter(session, "Boites\\Objects", "*.bjt");
  if (item == "mnouvriranim1") return Filter(session, "Boites\\Animations", "*.anm");
  return Filter(session, "Boites\\All", "*.bjt;*.anm") + "|" +
         Filter(session, "Boites\\Objects", "*.bjt") + "|" +
         Filter(session, "Boites\\Animations", "*.anm");
}

std::string SaveFilter(const EditorSession& session) {
  const std::string objects = Filter(session, "Boites\\Objects", "*.bjt");
  const std::string animations = Filter(session, "Boites\\Animations", "*.anm");
  const std::string all = Filter(session, "Boites\\All", "*.bjt;*.anm");
  // The first filter follows the content: a world with 2 animations offers "*.anm" first, an empty
  // animation list offers "*.bjt" first.
  return session.Animations().Count() > 0 ? animations + "|" + objects + "|" + all
                                          : objects + "|" + animations + "|" + all;
}

std::string ContentExtension(const EditorSession& session) {
  return session.Animations().Count() > 0 ? ".anm" : ".bjt";
}

bool SaveChangesFirst(EditorSession& session, Dialogs& dialogs) {
  if (!session.IsModified()) return true;
  // The answer is an optional bool: empty is Cancel (false), false is No (go on, true), true is
  // Yes (the result of Enregistre).
  const auto answer = dialogs.YesNoCancel(session.Text().TextAtPath("Divers\\SaveChanges"));
  if (!answer) return false;
  if (!*answer) return true;
  return Enregistre(session, dialogs);
}

AnimationWindowChange NouveauMonde(EditorSession& session, bool animationWindowShown) {
  BusyGuard busy(session);
  EmptyWorld(session);
  Write(session).Scene().ResetCameras();
  // With no current file, the next Enregistre goes through the save dialog.
  session.CurrentFile.clear();
  session.WorldReplaced();
  session.Events().AnimationsChanged();
  return animationWindowShown ? AnimationWindowChange::Hide : AnimationWindowChange::Keep;
}

void OpenWorldFile(EditorSession& session, const std::filesystem::path& file, Dialogs& dialogs,
                   ReadProgress* progress) {
  BusyGuard busy(session);
  WorldContext context{session.Classes(), dialogs,
                       session.Text(),    Write(session).Scene().GLMaterialLibrary1,
                       progress,          session.VersionText};
  // Read aside first: a file that fails leaves the world, its history and its file as they were.
  ObjectPtr root = session.Classes().Find("TGLDummyCube")->create();
  // Set by the read when the file holds animations that this open left aside.
  bool unread = false;
  {
    TObjAnimations read(*root, &Write(session).Animations().Sound());
    // The world's material library file replaces the materials before the animations are read.
    std::vector<TGLLibMaterial> materials = Write(session).Scene().GLMaterialLibrary1.Materials;
    // The materials were saved just above, because the read may already have replaced them when it
    // fails.
    try {
      WorldFileAnimations animations(read, session.Classes(), file.string());
      zelmor::OuvreMonde(*root, file, context, &animations, &unread);
    } catch (const FileError&) {
      Write(session).Scene().GLMaterialLibrary1.Materials = std::move(materials);
      throw;
    }
    // The old world goes only now, after the read has succeeded.
    EmptyWorld(session);
    // All at once: taking the first child each time moves every other one, a square cost.
    Write(session).World().AppendChildren(root->DetachAll());
    // The session's animation object itself stays in place and only its fields are taken over, so
    // the Sound handed to `read` above remains the one in use.
    TObjAnimations& model = Write(session).Animations();
    model.Animations = std::move(read.Animations);
    model.Base = std::move(read.Base);
    model.Compacted = read.Compacted;
    model.Current = read.Current;
    model.FrameStart = read.FrameStart;
    model.Applied = read.Applied;
  }
  // Animations the file holds but this open left aside would be lost by a save straight to it:
  // the world then has no current file, so that a save asks where to write.
  session.CurrentFile = unread ? std::filesystem::path() : file;
  session.WorldReplaced();
  session.Events().AnimationsChanged();
  // The animation window starts on its first node.
  if (Write(session).Animations().Count() > 0) session.SetActuel({0, -1});
  // A tutorial open leaves the user's files folder unchanged.
  if (session.TutorialDataFolder.empty()) session.Options.FilesFolder = file.parent_path();
}

AnimationWindowChange OuvreMonde(EditorSession& session, const std::filesystem::path& file,
                                 Dialogs& dialogs, ReadProgress* progress,
                                 bool animationWindowShown) {
  BusyGuard busy(session);
  try {
    OpenWorldFile(session, file, dialogs, progress);
  } catch (const FileError& error) {
    dialogs.Message(error.what());
    return AnimationWindowChange::Keep;
  }
  // The comparison is exact, so ".ANM" or any other extension keeps the animation window as it is.
  const std::string ext = file.extension().string();
  if (ext == ".anm" && !animationWindowShown) return AnimationWindowChange::Show;
  if (ext == ".bjt" && animationWindowShown) return AnimationWindowChange::Hide;
  return AnimationWindowChange::Keep;
}

AnimationWindowChange OpenCommand(EditorSession& session, Dialogs& dialogs, std::string_view item,
                                  const std::string& title, ReadProgress* progress,
                                  bool animationWindowShown, bool* opened) {
  // Reset first, so a cancelled dialog reports false.
  if (opened) *opened = false;
  Write(session).Selected().Clear();
  FileDialogRequest request;
  request.filter = OpenFilter(session, item);
  // While a tutorial runs, its data folder wins over the user's files folder.
  request.initialFolder =
      session.TutorialDataFolder.empty() ? session.Options.FilesFolder : session.TutorialDataFolder;
  request.title = title;
  const auto file = dialogs.OpenFile(request);
  if (!file) return AnimationWindowChange::Keep;
  if (opened) *opened = true;
  return OuvreMonde(session, *file, dialogs, progress, animationWindowShown);
}

void WriteWorldFile(EditorSession& session, Dialogs& dialogs, const std::filesystem::path& file) {
  BusyGuard busy(session);
  WorldContext context{session.Classes(), dialogs,
                       session.Text(),    Write(session).Scene().GLMaterialLibrary1,
                       nullptr,           session.VersionText};
  {
    // A reopened world would otherwise show axes on objects nobody selected.
    SelectionAxesHidden axes(Write(session).Selected());
    // The animations are written through the same file name, so a .bjt gets none of them only if
    // the writer decides so from `file`.
    WorldFileAnimations animations(Write(session).Animations(), session.Classes(), file.string());
    EnregistreFichier(Write(session).World(), &animations, file, context);
  }
  // Reached only when EnregistreFichier returned. A throw leaves the current file, the folder and
  // the clean mark as they were.
  session.CurrentFile = file;
  session.Options.FilesFolder = file.parent_path();
  session.Undo().MarkClean();
}

bool WriteWorld(EditorSession& session, Dialogs& dialogs, const std::filesystem::path& file) {
  BusyGuard busy(session);
  try {
    WriteWorldFile(session, dialogs, file);
  } catch (const FileError& error) {
    dialogs.Message(error.what());
    return false;
  }
  return true;
}

bool EnregistreSous(EditorSession& session, Dialogs& dialogs, const std::string& title) {
  Write(session).Selected().Clear();
  FileDialogRequest request;
  request.title = title;
  request.filter = SaveFilter(session);
  request.defaultExtension = ContentExtension(session);
  request.initialFolder = session.Options.FilesFolder;
  // FileToWrite returns nothing when the dialog is cancelled, and then nothing is written.
  const auto file = FileToWrite(dialogs, session.Text(), request);
  if (!file) return false;
  return WriteWorld(session, dialogs, *file);
}

bool Enregistre(EditorSession& session, Dialogs& dialogs, const std::string& title) {
  // Example: CurrentFile "scene.bjt" while the world has animations gives ".anm" against ".bjt",
  // so the save goes through EnregistreSous instead of writing animations into a .bjt.
  if (!session.CurrentFile.empty() &&
      session.CurrentFile.extension().string() == ContentExtension(session))
    return WriteWorld(session, dialogs, session.CurrentFile);
  return EnregistreSous(session, dialogs, title);
}

}  // namespace zelmor
