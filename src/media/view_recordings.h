#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/sound_output.h"
#include "media/image_files.h"
#include "media/picture.h"
#include "media/recorders.h"

namespace zelmor {

// The editor's two recordings of the perspective view, each idle or running: an AVI video and
// a numbered BMP sequence. The frame loop hands each the view's picture once per pass (the
// video step, then the sequence step); the video places its pictures in real time and takes
// the animations' sounds; Escape, a view that is no longer shown and the editor's closing stop
// them. No window toolkit here: the editor supplies pictures and shows messages.
//
// Errors: every call that can fail throws FileError naming the file. A recording whose write
// failed is stopped before the error is thrown, so the editor shows the message and goes on: a
// video keeps what was written; a sequence leaves the folder as it was (its images take their
// names only when it ends well).
class ViewRecordings {
 public:
  explicit ViewRecordings(RecordingClock clock = SteadyClock());
  ~ViewRecordings();
  ViewRecordings(const ViewRecordings&) = delete;
  ViewRecordings& operator=(const ViewRecordings&) = delete;

  bool RecordingAvi() const { return video_ != nullptr; }
  bool RecordingBmp() const { return images_ != nullptr; }
  // The number of the last image of the running (or last) sequence, 0 before the first.
  int BmpCounter() const { return bmpCounter_; }

  // The frame size a video of a view of that size gets: each side rounded down to a multiple
  // of 8. The size stays while the file is open; pictures of another size are scaled to it.
  static FrameSize AviFrameSize(int viewWidth, int viewHeight) {
    return RoundedFrameSize(viewWidth, viewHeight);
  }

  // Opens the video file (25 frames per second, the encoder's FFmpeg name; empty: Motion JPEG)
  // with a PCM audio track when `withSound` (the world's animations hold a sound: a track
  // cannot be added once the file is open). Nothing when an AVI recording runs already.
  void StartAvi(const std::filesystem::path& file, const std::string& encoder, int viewWidth,
                int viewHeight, bool withSound);
  // Starts the sequence for the path chosen in the save dialog: the path without its extension,
  // the image number in five digits, ".bmp"; numbering restarts at 00001 and existing images
  // are replaced when the sequence stops. Nothing when a BMP recording runs already.
  void StartBmps(const std::filesystem::path& chosen);

  // The frame loop's steps, with the view's current picture. The picture may be shared by both
  // steps and handed again while the view is not drawn anew; `age`: seconds since it was drawn.
  void AddAviFrame(std::shared_ptr<const Picture> picture, double age = 0);
  void AddBmpFrame(std::shared_ptr<const Picture> picture);
  void AddAviFrame(const Picture& picture) {
    AddAviFrame(std::make_shared<const Picture>(picture));
  }
  void AddBmpFrame(Picture picture) {
    AddBmpFrame(std::make_shared<const Picture>(std::move(picture)));
  }
  // Buffers for the view's pictures: the recordings give them back once encoded.
  PictureBuffers& Buffers() { return *buffers_; }
  const std::shared_ptr<PictureBuffers>& SharedBuffers() const { return buffers_; }
  // A sound that starts now (the animations' sound service calls it): into the video's track.
  void SoundStarted(std::string_view wav);

  // Escape or the view going away: the recording ends, its file complete and kept.
  void StopAvi();
  void StopBmps();
  // The editor closing: both stop; every error is thrown after both were stopped (the first).
  void StopAll();

 private:
  RecordingClock clock_;
  std::shared_ptr<PictureBuffers> buffers_ = std::make_shared<PictureBuffers>();
  std::unique_ptr<VideoRecorder> video_;
  std::unique_ptr<ImageSequenceRecorder> images_;
  int bmpCounter_ = 0;
};

// The animations' sound service while recordings may run: plays through the editor's own
// service and tells the recordings when a sound starts, so the video carries it.
class RecordedSoundOutput final : public SoundOutput {
 public:
  RecordedSoundOutput(SoundOutput& speakers, ViewRecordings& recordings)
      : speakers_(speakers), recordings_(recordings) {}
  void Play(std::string_view wav) override;
  void StopAll() override { speakers_.StopAll(); }

 private:
  SoundOutput& speakers_;
  ViewRecordings& recordings_;
};

}  // namespace zelmor
