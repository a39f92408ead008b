#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/encoders.h"
#include "media/picture.h"
#include "media/view_recordings.h"
#include "world/dialogs.h"

namespace zelmor {

class Texts;
class TObjAnimations;

// The perspective view as the recordings see it at one moment.
struct RecordedView {
  bool shown = false;  // the perspective window is on show
  int width = 0, height = 0;
};

// The view's picture for one pass of the frame loop (null when it has none) and the seconds
// since it was drawn.
struct ViewPicture {
  std::shared_ptr<const Picture> picture;
  double age = 0;
};

// The compressor dialog: the index of the chosen encoder (the list is never empty); empty when
// the user cancelled.
using CompressorChoice = std::function<std::optional<int>(const std::vector<VideoEncoder>&)>;

// The save menu's two recording commands and the frame loop's recording step, over the editor's
// recordings of the perspective view. No widget here: the main window hands in the view's state,
// a way to take its picture, and whether Escape is held; every question goes through Dialogs.
class RecordingCommands {
 public:
  RecordingCommands(ViewRecordings& recordings, Dialogs& dialogs, const Texts& texts,
                    CompressorChoice chooseCompressor);

  // mnEnregistrerAviClick: the save dialog for ".avi" (titled `title`, starting in `folder`;
  // replacing a file is confirmed with "Divers\ReplaceFile"), the compressor dialog, then the file
  // opens at the view's size rounded down to multiples of 8 and "Hints\PressEscapeToStopRecord" is
  // shown. Nothing when an AVI recording runs or the perspective window is not on show.
  // `withSound`: the world's animations hold a sound (the video then has an audio track). A file
  // that cannot be created is told in a message naming it.
  void mnEnregistrerAviClick(const RecordedView& view, const std::string& title,
                             const std::filesystem::path& folder, bool withSound);
  // mnEnregistrerBmpsClick: the save dialog for ".bmp"; the sequence's names come from the
  // chosen path without its extension, numbered from 00001.
  void mnEnregistrerBmpsClick(const RecordedView& view, const std::string& title,
                              const std::filesystem::path& folder);

  // One pass of the frame loop while a recording runs: the AVI step, then the BMP step, each
  // adding the view's picture (taken once for both), letting pending events run and stopping with
  // "Hints\RecordFinish" when Escape is held then (one press stops both). A view no longer on
  // show stops both the same way. A write that fails stops its recording with a message naming
  // the file.
  void RecordFrame(const RecordedView& view, const std::function<ViewPicture()>& takePicture,
                   const std::function<void()>& processEvents,
                   const std::function<bool()>& escapeHeld);

  // The editor closing: both recordings end, the video file complete and kept; no message but
  // a failure's.
  void StopForClose();

  bool Running() const { return recordings_.RecordingAvi() || recordings_.RecordingBmp(); }

 private:
  void Finished(bool avi);
  std::string ReplaceQuestion(const std::filesystem::path& file) const;
  void Tell(const std::exception& error);

  ViewRecordings& recordings_;
  Dialogs& dialogs_;
  const Texts& texts_;
  CompressorChoice chooseCompressor_;
};

// The user's dialogs, keeping the recordings' clock: it stands still while a dialog is open, so
// the box that starts a recording and every question asked while one runs are left out of the
// video instead of becoming frozen pictures (nothing is drawn under a modal dialog). Other modal
// windows of the editor (the configuration, the about box) stop it through SetBlocked.
class PausingDialogs final : public Dialogs {
 public:
  // `clock`: the editor's clock, in seconds.
  PausingDialogs(Dialogs& user, std::function<double()> clock);

  // The editor's clock less the time spent under dialogs.
  double RecordingTime() const;
  RecordingClock Clock() const {
    return [this] { return RecordingTime(); };
  }
  // A modal window of the toolkit blocks the editor (true) or no longer does (false).
  void SetBlocked(bool blocked);

  void Message(const std::string& text) override;
  bool YesNo(const std::string& text) override;
  std::optional<bool> YesNoCancel(const std::string& text) override;
  std::optional<std::filesystem::path> OpenFile(const FileDialogRequest& request) override;
  std::optional<std::filesystem::path> SaveFile(const FileDialogRequest& request) override;
  std::optional<std::filesystem::path> Folder(const std::string& title,
                                              const std::filesystem::path& initial) override;
  std::optional<Rgba8> Colour(const Rgba8& initial) override;
  std::optional<std::filesystem::path> PictureFile(const FileDialogRequest& request) override;
  std::optional<std::string> InputText(const std::string& title, const std::string& prompt,
                                       const std::string& initial) override;
  std::optional<int> Slider(const SliderRequest& request) override;
  std::optional<double> Number(const NumberRequest& request) override;
  std::optional<int> Duration(const std::string& caption, int initial) override;
  std::optional<int> NextAnimation(const NextAnimationRequest& request) override;
  std::optional<int> Language(const LanguageRequest& request) override;

 private:
  // Runs one dialog of the user's with the clock stopped (also when it throws).
  template <class Ask>
  auto Paused(Ask ask);
  bool Stopped() const { return open_ > 0 || blocked_; }
  void Change(int openDelta, bool blocked);

  Dialogs& user_;
  std::function<double()> clock_;
  int open_ = 0;
  bool blocked_ = false;
  double stoppedAt_ = 0;  // the editor's time the clock stopped at
  double left_ = 0;       // seconds left out so far
};

// True when an animation of the model carries a sound: a video made now gets an audio track.
bool AnySound(const TObjAnimations& model);

}  // namespace zelmor
