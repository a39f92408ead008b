#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/safe_file.h"
#include "media/encoder_thread.h"
#include "media/image_files.h"
#include "media/picture.h"
#include "media/video_file.h"

namespace zelmor {

// The bytes of pictures a recording's encoder thread holds back at most (one picture is always
// taken, however large): a bound in memory, not in pictures, so a huge frame size does not
// multiply the memory a recording needs.
inline constexpr std::size_t kRecorderQueueBytes = std::size_t{32} << 20;

// Seconds on a clock that never goes back; recordings place their pictures by it.
using RecordingClock = std::function<double()>;
// The system's steady clock.
RecordingClock SteadyClock();

// Frames of a video at `fps` whose time (frame k at k / fps seconds) comes before `seconds`.
std::int64_t FramesBefore(double seconds, int fps);

// Records pictures into a video file in real time: frame k of the video shows the last picture
// taken at or before k / fps seconds after the recording started, so a picture is repeated while
// the view stays unchanged for longer than a frame, and pictures taken within one frame's time
// are dropped but the last. One second of the session is one second of video, however irregular
// the pictures come. Sounds go into the audio track at the time they start.
//
// Encoding runs on a thread of its own behind a queue bounded in bytes; the caller's thread only
// copies pictures. Errors of that thread (a disk that fills) come back as FileError from the next
// call.
class VideoRecorder {
 public:
  // What AddPicture does when the encoder is behind and the queue is full.
  enum class WhenBusy {
    // Wait for room: every picture is kept (recording offline).
    Wait,
    // Drop the picture before the new one; the new one shows from that picture's time on, so
    // the newest picture is always the one on screen last (live views).
    DropPicture,
  };

  // Creates the file (throws FileError: no write right, an encoder that does not open, ...).
  // The recording's time 0 is the clock's reading when the file is open. Pictures' buffers go
  // back to `buffers` once encoded (none: the recorder keeps its own).
  VideoRecorder(std::filesystem::path file, const VideoFormat& format, RecordingClock clock,
                WhenBusy whenBusy = WhenBusy::DropPicture,
                std::size_t queueBytes = kRecorderQueueBytes,
                std::shared_ptr<PictureBuffers> buffers = nullptr);
  // Closes the file keeping what was recorded (errors are lost: call Close).
  ~VideoRecorder();
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // A picture taken now. Throws FileError when the encoder thread has failed.
  void AddPicture(Picture picture);
  // A picture taken `age` seconds ago (a view's picture read back after it was drawn). The
  // picture handed last again (a view not drawn since) changes nothing: it stays on show.
  void AddPicture(std::shared_ptr<const Picture> picture, double age = 0);
  // Where the buffers of pictures for this recorder come from and go back to.
  const std::shared_ptr<PictureBuffers>& Buffers() const { return buffers_; }
  // A sound (a WAV image) that starts now; nothing without an audio track. A sound the track
  // cannot take (not PCM) is left out and counted.
  void AddSound(std::string_view wav);
  // The last picture fills the video up to now, and at least its own frame; then the file is
  // finished.
  // Throws the first FileError of the recording; the file is closed in every case.
  void Close();
  // Throws the encoder thread's error, if it failed.
  void ThrowIfFailed() const { thread_.ThrowIfFailed(); }

  const std::filesystem::path& File() const { return file_; }
  const VideoFormat& Format() const { return format_; }
  // Video frames placed so far, the pictures dropped because the encoder was behind, and the
  // sounds the track could not take.
  std::int64_t FramesPlaced() const { return placed_; }
  std::int64_t PicturesDropped() const { return dropped_; }
  int SoundsLeftOut() const { return soundsLeftOut_; }

 private:
  bool Place(std::int64_t frames, bool wait);

  std::filesystem::path file_;
  VideoFormat format_;
  RecordingClock clock_;
  WhenBusy whenBusy_;
  std::shared_ptr<PictureBuffers> buffers_;
  std::unique_ptr<VideoFile> video_;
  double origin_ = 0;
  std::shared_ptr<const Picture> pending_;  // the last picture, its frames not yet decided
  double pendingTime_ = 0;                  // when it was taken
  std::int64_t placed_ = 0;
  std::int64_t dropped_ = 0;
  std::atomic<int> soundsLeftOut_{0};
  bool closed_ = false;
  // The sound of the last start, decoded once (a looping animation starts the same sound again
  // and again); used on the encoder thread only.
  struct SoundCache {
    std::string wav;
    std::shared_ptr<const PcmSound> sound;
  } soundCache_;
  // Last so that it stops first: its jobs use the members above.
  EncoderThread thread_;
};

// Records pictures as a numbered image sequence, one image per picture, numbered from 1 (the
// names' own rule). Images are encoded and written on a thread of their own; when it is behind,
// AddPicture waits, so no picture is lost.
//
// Each image is written under a temporary name beside its own (as a safe save writes) and the
// images take their names only when the whole sequence was written: a recording that fails
// leaves the folder as it was, the user's files of those names untouched.
class ImageSequenceRecorder {
 public:
  explicit ImageSequenceRecorder(ImageSequenceNames names,
                                 std::size_t queueBytes = kRecorderQueueBytes,
                                 std::shared_ptr<PictureBuffers> buffers = nullptr);
  // Closes: the images take their names unless the recording failed (errors are lost: call
  // Close).
  ~ImageSequenceRecorder();
  ImageSequenceRecorder(const ImageSequenceRecorder&) = delete;
  ImageSequenceRecorder& operator=(const ImageSequenceRecorder&) = delete;

  // The next image. Throws FileError when an earlier image could not be written.
  void AddPicture(Picture picture);
  void AddPicture(std::shared_ptr<const Picture> picture);
  const std::shared_ptr<PictureBuffers>& Buffers() const { return buffers_; }
  // Writes the images still queued, then renames every image to its name, in order; throws the
  // first FileError of the recording, and then no image of a write that failed takes its name
  // (a rename that fails leaves the ones before it in place and removes the rest).
  void Close();
  // Ends the recording with no image taking its name (the call that made the pictures failed).
  void Discard();
  void ThrowIfFailed() const { thread_.ThrowIfFailed(); }

  const ImageSequenceNames& Names() const { return names_; }
  // The number of the last image handed over, of the last one written under its temporary name
  // (images are written in order), and of the last one that took its name.
  int Count() const { return count_; }
  int Written() const { return written_; }
  int Placed() const { return placed_; }

 private:
  ImageSequenceNames names_;
  std::shared_ptr<PictureBuffers> buffers_;
  PngEncoder png_;
  int count_ = 0;
  std::atomic<int> written_{0};
  int placed_ = 0;
  // The images written, waiting for their names; used on the encoder thread until it ends.
  std::vector<std::unique_ptr<PendingFile>> pending_;
  bool closed_ = false;
  EncoderThread thread_;
};

}  // namespace zelmor
