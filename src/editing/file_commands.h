#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zelmor {

class Dialogs;
class EditorSession;
class RecoveryStore;
struct RecoverySnapshot;
class ReadProgress;

// What the file commands tell the animation window about itself.
enum class AnimationWindowChange { Keep, Show, Hide };

// The open and save filters and the extension a world's content calls for.
// The world, its animations, the history and the selection go (a new world, an open, the
// editor's close); the caller announces the replaced world.
void EmptyWorld(EditorSession& session);

// The world and its animations as a recovery copy keeps them (the selection's axes left out).
RecoverySnapshot RecoverySnapshotOf(EditorSession& session, RecoveryStore& store, Dialogs& dialogs);

std::string OpenFilter(const EditorSession& session, std::string_view item);
std::string SaveFilter(const EditorSession& session);
// ".anm" when there are animations, ".bjt" otherwise.
std::string ContentExtension(const EditorSession& session);

// Before new, open, a hand-over or closing: while the world is modified, asks whether to save
// it. Yes saves (false when that save is cancelled or fails), No goes on; Cancel stops (false).
bool SaveChangesFirst(EditorSession& session, Dialogs& dialogs);

// New world: empty world and animations, context back to the world, cameras as at start,
// history cleared. Returns Hide when the animation window is shown (it closes).
AnimationWindowChange NouveauMonde(EditorSession& session, bool animationWindowShown);

// Opens a world file by name (the open commands, the command line, the hand-over). The file's
// animations are read for an exact ".anm" extension. A file that fails to read shows its
// message; the objects read before the failure stay and the world counts as modified.
AnimationWindowChange OuvreMonde(EditorSession& session, const std::filesystem::path& file,
                                 Dialogs& dialogs, ReadProgress* progress,
                                 bool animationWindowShown);
// The open itself, for callers that report a failure their own way (the batch calls): a file
// that fails to read throws its FileError and leaves the world, its history and its file as
// they were. Messages of a read that goes on (a missing model or picture) go to `dialogs`.
void OpenWorldFile(EditorSession& session, const std::filesystem::path& file, Dialogs& dialogs,
                   ReadProgress* progress);

// The open dialogs (mnouvrirobjet1, mnouvriranim1, mnouvrirtout1): the chosen file is opened.
// Returns whether a file was opened and what the animation window does.
AnimationWindowChange OpenCommand(EditorSession& session, Dialogs& dialogs, std::string_view item,
                                  const std::string& title, ReadProgress* progress,
                                  bool animationWindowShown, bool* opened = nullptr);

// Save as: the save dialog, then the world and its animations written to the chosen file.
// True when the world was written.
bool EnregistreSous(EditorSession& session, Dialogs& dialogs, const std::string& title = {});
// Save: straight to the world's file when its extension fits the content, else save as.
bool Enregistre(EditorSession& session, Dialogs& dialogs, const std::string& title = {});
// Writes the world and its animations to the file; the message on failure (false).
bool WriteWorld(EditorSession& session, Dialogs& dialogs, const std::filesystem::path& file);
// The write itself: throws FileError (an older file of that name stays intact).
void WriteWorldFile(EditorSession& session, Dialogs& dialogs, const std::filesystem::path& file);

}  // namespace zelmor
