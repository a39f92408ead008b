#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "media/encoders.h"
#include "media/pcm_sound.h"
#include "media/picture.h"

namespace zelmor {

// What a video file holds.
struct VideoFormat {
  Container container = Container::Avi;
  std::string encoder;        // an FFmpeg encoder name; empty: the container's first encoder
  int width = 0, height = 0;  // multiples of 8 (RoundedFrameSize)
  int fps = 25;
  // An audio track (PCM, or AAC where the container takes no PCM) when rate and channels are set.
  int audioRate = 0;
  int audioChannels = 0;
};

// Writes one video file, on one thread at a time. Every failure throws FileError naming the file;
// after a failure the object only closes what it can (Finish), so that what was written stays
// readable where the container allows.
class VideoFile {
 public:
  // Creates the file and writes its header: a folder without write right, an unknown encoder or
  // one that fails to open throw here.
  VideoFile(std::filesystem::path file, const VideoFormat& format);
  // Finishes the file when Finish was not called (its errors are then lost: call Finish).
  ~VideoFile();
  VideoFile(const VideoFile&) = delete;
  VideoFile& operator=(const VideoFile&) = delete;

  // Appends the picture as `count` consecutive frames; a picture of another size is scaled to the
  // frame size. The audio track follows up to the start of the last frame, so a sound may still
  // start at any time after that.
  void AddFrames(const Picture& picture, std::int64_t count = 1);
  // Starts a sound (in the track's rate and channels) `seconds` after the video's start; nothing
  // without an audio track.
  void StartSound(std::shared_ptr<const PcmSound> sound, double seconds);
  // Ends the audio with the video, flushes the encoders and writes the index: the file is
  // complete. Throws FileError when a write fails; does nothing after an earlier failure but
  // close what it can.
  void Finish();

  const std::filesystem::path& File() const;
  const std::string& EncoderName() const;
  bool HasAudio() const;
  std::int64_t FramesWritten() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelmor
