/*
 * Connects the perspective view to the recordings. ViewRecordings runs on the pausing dialogs'
 * clock, RecordingCommands runs the video and picture commands, and a RecordedSoundOutput sits
 * between the session and its speakers. SetUpRecordings must run before any command or
 * RecordFrame, which use recordingCommands_ and recordings_ without a check. On each frame
 * RecordFrame either stops the view keeping pictures or hands the running recording a picture
 * grabber, an event pump and an Escape check.
 */
#include <QCoreApplication>
#include <QWidget>

#include "editing/busy_guard.h"
#include "forms/compressor_dialog.h"
#include "media/view_recordings.h"
#include "platform/qt_text.h"
#include "shell/main_controller.h"
#include "shell/main_window_host.h"
#include "batch/recording_commands.h"
#include "shell/view_picture.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"

namespace zelmor {

namespace {
// The perspective view as the recordings see it.
RecordedView RecordedViewOf(TViewForm* view) {
  RecordedView seen;
  // Shown only while visible and not minimized; the size is still filled when it is not shown.
  seen.shown = view && view->isVisible() && !view->isMinimized();
  if (view) {
    const qreal ratio = view->Viewer().devicePixelRatioF();
    // Sizes are in device pixels: a 400 by 300 viewer at a ratio of 1.5 gives 600 by 450.
    seen.width = static_cast<int>(view->Viewer().width() * ratio);
    seen.height = static_cast<int>(view->Viewer().height() * ratio);
  }
  return seen;
}
}  // namespace

void MainController::SetUpRecordings() {
  recordings_ = std::make_unique<ViewRecordings>(pausingDialogs_->Clock());
  recordingCommands_ = std::make_unique<RecordingCommands>(
      *recordings_, UserDialogs(), session_.Language,
      [this](const std::vector<VideoEncoder>& encoders) {
        // The compressor list is titled with the video item's caption.
        return ShowCompressorDialog(&window_.Window(), Q(window_.ItemCaption("mnEnregistrerAvi")),
                                    encoders);
      });
  // The speakers stay the sink; the wrapper takes the session's place so the sound also reaches a
  // video being made.
  speakers_ = &session_.Sound();
  recordedSound_ = std::make_unique<RecordedSoundOutput>(*speakers_, *recordings_);
  session_.SetSoundOutput(recordedSound_.get());
}

void MainController::SetBlocked(bool blocked) {
  // Nothing is drawn under a modal window: the recordings leave its time out.
  pausingDialogs_->SetBlocked(blocked);
}

void MainController::mnEnregistrerAviClick() {
  BusyGuard busy(session_);
  recordingCommands_->mnEnregistrerAviClick(RecordedViewOf(View(ViewKind::kPerspective)),
                                            window_.ItemCaption("mnEnregistrerAvi"),
                                            Options().FilesFolder, AnySound(session_.Animations()));
}

void MainController::mnEnregistrerBmpsClick() {
  BusyGuard busy(session_);
  recordingCommands_->mnEnregistrerBmpsClick(RecordedViewOf(View(ViewKind::kPerspective)),
                                             window_.ItemCaption("mnEnregistrerBmps"),
                                             Options().FilesFolder);
}

void MainController::RecordFrame() {
  TViewForm* view = View(ViewKind::kPerspective);
  if (!recordingCommands_->Running()) {
    // No read-back after each picture while nothing records.
    if (view) view->Viewer().KeepPictures(nullptr);
    return;
  }
  // Escape held is handed over as the recording's own check, read from the editor's held keys.
  recordingCommands_->RecordFrame(
      RecordedViewOf(view),
      [this, view] {
        // No perspective view gives an empty picture.
        return view ? TakeViewPicture(view->Viewer(), recordings_->SharedBuffers()) : ViewPicture{};
      },
      [] { QCoreApplication::processEvents(); }, [this] { return keys_.IsHeld(Qt::Key_Escape); });
}

}  // namespace zelmor
