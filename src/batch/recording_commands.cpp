/*
 * Drives the editor's recording of a view into an AVI video or a numbered BMP sequence, and wraps
 * dialogs so the time they stay open is left out of the recording. RecordingCommands starts a
 * recording from a menu after asking for a file and, for AVI, an encoder; each RecordFrame call
 * adds one picture, and Escape, a hidden view or StopForClose ends it, with FileErrors told as
 * messages. PausingDialogs forwards every dialog to the user's dialogs while tracking open dialogs
 * and a blocked flag, and RecordingTime stands still while Stopped() holds.
 */
#include "batch/recording_commands.h"

#include <algorithm>

#include "animation/obj_animations.h"
#include "base/file_error.h"
#include "world/texts.h"

namespace zelmor {

namespace {

// The file dialogs' filters; their labels are fixed texts, not language keys.
constexpr char kAviFilter[] = "AVI video (*.avi)|*.avi";
constexpr char kBmpFilter[] = "BMP images (*.bmp)|*.bmp";

}  // namespace

RecordingCommands::RecordingCommands(ViewRecordings& recordings, Dialogs& dialogs,
                                     const Texts& texts, CompressorChoice chooseCompressor)
    : recordings_(recordings),
      dialogs_(dialogs),
      texts_(texts),
      chooseCompressor_(std::move(chooseCompressor)) {}

std::string RecordingCommands::ReplaceQuestion(const std::filesystem::path& file) const {
  std::string question = texts_.TextAtPath("Divers\\ReplaceFile");
  // A language file of an older version lacks the text: the question is still asked.
  if (question.empty()) question = "%s already exists. Replace it?";
  const std::size_t at = question.find("%s");
  // Only the first %s is replaced, and with the file name alone, not its folder.
  if (at != std::string::npos) question.replace(at, 2, file.filename().string());
  return question;
}

void RecordingCommands::Tell(const std::exception& error) {
  dialogs_.Message(error.what());
}

void RecordingCommands::mnEnregistrerAviClick(const RecordedView& view, const std::string& title,
                                              const std::filesystem::path& folder, bool withSound) {
  // Ignored while an AVI recording runs or when the view is hidden.
  if (recordings_.RecordingAvi() || !view.shown) return;
  const std::optional<std::filesystem::path> file =
      dialogs_.SaveFile(FileDialogRequest{title, kAviFilter, folder, ".avi"});
  if (!file) return;
  // The video recorder's save dialog asks before replacing a file.
  std::error_code ignored;
  // With an error_code, a path whose existence cannot be checked counts as absent instead of
  // throwing.
  if (std::filesystem::exists(*file, ignored) && !dialogs_.YesNo(ReplaceQuestion(*file))) return;
  const std::vector<VideoEncoder>& encoders = VideoEncoders(Container::Avi);
  if (encoders.empty()) {
    Tell(FileError(file->string(), "this machine's FFmpeg has no video encoder for AVI"));
    return;
  }
  // Without a chooser the first encoder is used. A chooser's cancel, or an index outside the list,
  // ends the command silently.
  const std::optional<int> chosen = chooseCompressor_ ? chooseCompressor_(encoders) : 0;
  if (!chosen || *chosen < 0 || static_cast<std::size_t>(*chosen) >= encoders.size()) return;
  try {
    recordings_.StartAvi(*file, encoders[static_cast<std::size_t>(*chosen)].name, view.width,
                         view.height, withSound);
  } catch (const FileError& e) {
    Tell(e);
    return;
  }
  // The hint is shown only once the recording has started.
  dialogs_.Message(texts_.TextAtPath("Hints\\PressEscapeToStopRecord"));
}

void RecordingCommands::mnEnregistrerBmpsClick(const RecordedView& view, const std::string& title,
                                               const std::filesystem::path& folder) {
  if (recordings_.RecordingBmp() || !view.shown) return;
  const std::optional<std::filesystem::path> file =
      dialogs_.SaveFile(FileDialogRequest{title, kBmpFilter, folder, ".bmp"});
  if (!file) return;
  recordings_.StartBmps(*file);
  dialogs_.Message(texts_.TextAtPath("Hints\\PressEscapeToStopRecord"));
}

void RecordingCommands::Finished(bool avi) {
  try {
    if (avi)
      recordings_.StopAvi();
    else
      recordings_.StopBmps();
  } catch (const FileError& e) {
    Tell(e);
    return;
  }
  // The finish message is shown only when stopping did not throw.
  dialogs_.Message(texts_.TextAtPath("Hints\\RecordFinish"));
}

void RecordingCommands::RecordFrame(const RecordedView& view,
                                    const std::function<ViewPicture()>& takePicture,
                                    const std::function<void()>& processEvents,
                                    const std::function<bool()>& escapeHeld) {
  if (!Running()) return;
  if (!view.shown) {
    // Nothing left to film: the recordings end as with Escape.
    if (recordings_.RecordingAvi()) Finished(true);
    if (recordings_.RecordingBmp()) Finished(false);
    return;
  }
  // One picture serves both recordings when both run.
  const ViewPicture picture = takePicture();
  if (recordings_.RecordingAvi()) {
    try {
      // A frame that cannot be written is told and the recording is not stopped here.
      recordings_.AddAviFrame(picture.picture, picture.age);
    } catch (const FileError& e) {
      Tell(e);
    }
    if (processEvents) processEvents();
    // Events are processed before Escape is read, and the recording is checked again because
    // handling them may already have stopped it.
    if (recordings_.RecordingAvi() && escapeHeld && escapeHeld()) Finished(true);
  }
  if (recordings_.RecordingBmp()) {
    try {
      recordings_.AddBmpFrame(picture.picture);
    } catch (const FileError& e) {
      Tell(e);
    }
    if (processEvents) processEvents();
    if (recordings_.RecordingBmp() && escapeHeld && escapeHeld()) Finished(false);
  }
}

void RecordingCommands::StopForClose() {
  try {
    recordings_.StopAll();
  } catch (const FileError& e) {
    Tell(e);
  }
}

PausingDialogs::PausingDialogs(Dialogs& user, std::function<double()> clock)
    : user_(user), clock_(std::move(clock)) {}

double PausingDialogs::RecordingTime() const {
  // While stopped the time stays at the stop moment; left_ is the paused time removed. Paused from
  // clock 10 to 13, at clock 15 it reads 12.
  return (Stopped() ? stoppedAt_ : clock_()) - left_;
}

void PausingDialogs::Change(int openDelta, bool blocked) {
  const bool was = Stopped();
  open_ += openDelta;
  blocked_ = blocked;
  // Only a change between running and stopped moves the clock: stopping stores the moment,
  // resuming adds the pause length, kept at zero or more if the clock went back.
  if (was == Stopped()) return;
  if (Stopped())
    stoppedAt_ = clock_();
  else
    left_ += std::max(0.0, clock_() - stoppedAt_);
}

void PausingDialogs::SetBlocked(bool blocked) {
  Change(0, blocked);
}

template <class Ask>
auto PausingDialogs::Paused(Ask ask) {
  struct Open {
    PausingDialogs& dialogs;
    // Passing the current blocked_ leaves the blocked state as it is; the destructor runs even
    // when ask throws, so the count always comes back down.
    explicit Open(PausingDialogs& d) : dialogs(d) { dialogs.Change(1, dialogs.blocked_); }
    ~Open() { dialogs.Change(-1, dialogs.blocked_); }
  } open(*this);
  return ask();
}

void PausingDialogs::Message(const std::string& text) {
  Paused([&] { user_.Message(text); });
}
bool PausingDialogs::YesNo(const std::string& text) {
  return Paused([&] { return user_.YesNo(text); });
}
std::optional<bool> PausingDialogs::YesNoCancel(const std::string& text) {
  return Paused([&] { return user_.YesNoCancel(text); });
}
std::optional<std::filesystem::path> PausingDialogs::OpenFile(const FileDialogRequest& request) {
  return Paused([&] { return user_.OpenFile(request); });
}
std::optional<std::filesystem::path> PausingDialogs::SaveFile(const FileDialogRequest& request) {
  return Paused([&] { return user_.SaveFile(request); });
}
std::optional<std::filesystem::path> PausingDialogs::Folder(const std::string& title,
                                                            const std::filesystem::path& initial) {
  return Paused([&] { return user_.Folder(title, initial); });
}
std::optional<Rgba8> PausingDialogs::Colour(const Rgba8& initial) {
  return Paused([&] { return user_.Colour(initial); });
}
std::optional<std::filesystem::path> PausingDialogs::PictureFile(const FileDialogRequest& request) {
  return Paused([&] { return user_.PictureFile(request); });
}
std::optional<std::string> PausingDialogs::InputText(const std::string& title,
                                                     const std::string& prompt,
                                                     const std::string& initial) {
  return Paused([&] { return user_.InputText(title, prompt, initial); });
}
std::optional<int> PausingDialogs::Slider(const SliderRequest& request) {
  return Paused([&] { return user_.Slider(request); });
}
std::optional<double> PausingDialogs::Number(const NumberRequest& request) {
  return Paused([&] { return user_.Number(request); });
}
std::optional<int> PausingDialogs::Duration(const std::string& caption, int initial) {
  return Paused([&] { return user_.Duration(caption, initial); });
}
std::optional<int> PausingDialogs::NextAnimation(const NextAnimationRequest& request) {
  return Paused([&] { return user_.NextAnimation(request); });
}
std::optional<int> PausingDialogs::Language(const LanguageRequest& request) {
  return Paused([&] { return user_.Language(request); });
}

bool AnySound(const TObjAnimations& model) {
  // The same test SoundFormat uses to decide whether an animation has a sound.
  return std::any_of(model.Animations.begin(), model.Animations.end(),
                     [](const TObjAnimation& a) { return a.ValidFrame(a.NumFrameSon); });
}

}  // namespace zelmor
