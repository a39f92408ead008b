#include "media/view_recordings.h"

#include "base/file_error.h"

namespace zelmor {

namespace {

// The track of the editor's videos: CD rate, stereo; every sound is converted to it.
constexpr int kTrackRate = 44100, kTrackChannels = 2;

}  // namespace

ViewRecordings::ViewRecordings(RecordingClock clock) : clock_(std::move(clock)) {}

ViewRecordings::~ViewRecordings() {
  try {
    StopAll();
  } catch (const FileError&) {
    // Destruction cannot report: the editor calls StopAll when it closes.
  }
}

void ViewRecordings::StartAvi(const std::filesystem::path& file, const std::string& encoder,
                              int viewWidth, int viewHeight, bool withSound) {
  if (video_) return;
  VideoFormat format;
  format.container = Container::Avi;
  format.encoder = encoder;
  const FrameSize size = AviFrameSize(viewWidth, viewHeight);
  format.width = size.width;
  format.height = size.height;
  format.fps = 25;
  if (withSound) {
    format.audioRate = kTrackRate;
    format.audioChannels = kTrackChannels;
  }
  // A live view never waits for the encoder: a picture it is too slow for is dropped and the
  // one before stays on screen for its time.
  video_ = std::make_unique<VideoRecorder>(
      file, format, clock_, VideoRecorder::WhenBusy::DropPicture, kRecorderQueueBytes, buffers_);
}

void ViewRecordings::StartBmps(const std::filesystem::path& chosen) {
  if (images_) return;
  images_ = std::make_unique<ImageSequenceRecorder>(ImageSequenceNames::ForBmpChoice(chosen),
                                                    kRecorderQueueBytes, buffers_);
  bmpCounter_ = 0;
}

void ViewRecordings::AddAviFrame(std::shared_ptr<const Picture> picture, double age) {
  if (!video_) return;
  try {
    video_->AddPicture(std::move(picture), age);
  } catch (const FileError&) {
    // The recording stops; its first error is the one to tell.
    std::unique_ptr<VideoRecorder> failed = std::move(video_);
    try {
      failed->Close();
    } catch (const FileError&) {
    }
    throw;
  }
}

void ViewRecordings::AddBmpFrame(std::shared_ptr<const Picture> picture) {
  if (!images_) return;
  try {
    images_->AddPicture(std::move(picture));
    bmpCounter_ = images_->Count();
  } catch (const FileError&) {
    std::unique_ptr<ImageSequenceRecorder> failed = std::move(images_);
    try {
      failed->Close();
    } catch (const FileError&) {
    }
    throw;
  }
}

void ViewRecordings::SoundStarted(std::string_view wav) {
  if (video_) video_->AddSound(wav);
}

void ViewRecordings::StopAvi() {
  if (!video_) return;
  std::unique_ptr<VideoRecorder> stopping = std::move(video_);
  stopping->Close();
}

void ViewRecordings::StopBmps() {
  if (!images_) return;
  std::unique_ptr<ImageSequenceRecorder> stopping = std::move(images_);
  stopping->Close();
}

void ViewRecordings::StopAll() {
  std::exception_ptr first;
  try {
    StopAvi();
  } catch (const FileError&) {
    first = std::current_exception();
  }
  try {
    StopBmps();
  } catch (const FileError&) {
    if (!first) first = std::current_exception();
  }
  if (first) std::rethrow_exception(first);
}

void RecordedSoundOutput::Play(std::string_view wav) {
  speakers_.Play(wav);
  recordings_.SoundStarted(wav);
}

}  // namespace zelmor
