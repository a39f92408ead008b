#include "media/recorders.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/file_error.h"

namespace zelmor {

RecordingClock SteadyClock() {
  return [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
}

std::int64_t FramesBefore(double seconds, int fps) {
  // A picture taken exactly at a frame's time (a clock stepped by whole frames) belongs to
  // that frame: the tolerance keeps rounding from pushing it to the next.
  const double frames = std::ceil(seconds * fps - 1e-6);
  return frames <= 0 ? 0 : static_cast<std::int64_t>(frames);
}

VideoRecorder::VideoRecorder(std::filesystem::path file, const VideoFormat& format,
                             RecordingClock clock, WhenBusy whenBusy, std::size_t queueBytes,
                             std::shared_ptr<PictureBuffers> buffers)
    : file_(std::move(file)),
      format_(format),
      clock_(std::move(clock)),
      whenBusy_(whenBusy),
      buffers_(buffers ? std::move(buffers) : std::make_shared<PictureBuffers>()),
      video_(std::make_unique<VideoFile>(file_, format)),
      origin_(clock_()),
      thread_(queueBytes) {}

VideoRecorder::~VideoRecorder() {
  if (closed_) return;
  try {
    Close();
  } catch (const FileError&) {
    // Destruction cannot report: callers that care call Close.
  }
}

bool VideoRecorder::Place(std::int64_t frames, bool wait) {
  VideoFile* video = video_.get();
  std::shared_ptr<const Picture> picture = pending_;
  const std::size_t bytes = picture->rgba.size();
  return thread_.Post([video, picture, frames] { video->AddFrames(*picture, frames); }, bytes,
                      wait);
}

void VideoRecorder::AddPicture(Picture picture) {
  if (closed_) return;
  AddPicture(SharePicture(std::move(picture), buffers_));
}

void VideoRecorder::AddPicture(std::shared_ptr<const Picture> taken, double age) {
  if (closed_) return;
  ThrowIfFailed();
  if (!taken || taken == pending_) return;
  // Never before the picture handed last: pictures keep their order.
  const double now = std::max(clock_() - origin_ - std::max(0.0, age), pendingTime_);
  if (pending_) {
    const std::int64_t frames = FramesBefore(now, format_.fps) - placed_;
    // No frame's time fell between the last picture and this one: the last one is never seen.
    if (frames > 0) {
      if (Place(frames, whenBusy_ == WhenBusy::Wait)) {
        placed_ += frames;
      } else {
        // The encoder is behind: the last picture is dropped and this one takes its frames,
        // so the newest picture is always the one that ends the video.
        ++dropped_;
      }
    }
  }
  pending_ = std::move(taken);
  pendingTime_ = now;
}

void VideoRecorder::AddSound(std::string_view wav) {
  if (closed_ || !video_->HasAudio()) return;
  const double at = clock_() - origin_;
  thread_.PostAlways([this, at, bytes = std::string(wav)] {
    // Runs on the encoder thread, the only user of the cache.
    SoundCache& last = soundCache_;
    if (last.wav != bytes || !last.sound) {
      std::optional<PcmSound> decoded = DecodeWav(bytes, format_.audioRate, format_.audioChannels);
      if (!decoded) {
        ++soundsLeftOut_;
        return;
      }
      last.wav = bytes;
      last.sound = std::make_shared<const PcmSound>(std::move(*decoded));
    }
    video_->StartSound(last.sound, at);
  });
}

void VideoRecorder::Close() {
  if (closed_) return;
  closed_ = true;
  if (pending_ && !thread_.Failed()) {
    // The last picture shows for at least its own frame.
    const std::int64_t end = std::max({FramesBefore(clock_() - origin_, format_.fps),
                                       FramesBefore(pendingTime_, format_.fps) + 1, placed_ + 1});
    if (Place(end - placed_, true)) placed_ = end;
  }
  pending_.reset();
  VideoFile* video = video_.get();
  thread_.Finish([video] { video->Finish(); });
}

ImageSequenceRecorder::ImageSequenceRecorder(ImageSequenceNames names, std::size_t queueBytes,
                                             std::shared_ptr<PictureBuffers> buffers)
    : names_(std::move(names)),
      buffers_(buffers ? std::move(buffers) : std::make_shared<PictureBuffers>()),
      thread_(queueBytes) {}

ImageSequenceRecorder::~ImageSequenceRecorder() {
  if (closed_) return;
  try {
    Close();
  } catch (const FileError&) {
    // Destruction cannot report: callers that care call Close.
  }
}

void ImageSequenceRecorder::AddPicture(Picture picture) {
  if (closed_) return;
  AddPicture(SharePicture(std::move(picture), buffers_));
}

void ImageSequenceRecorder::AddPicture(std::shared_ptr<const Picture> picture) {
  if (closed_ || !picture) return;
  ThrowIfFailed();
  const int number = ++count_;
  const std::size_t bytes = picture->rgba.size();
  thread_.Post(
      [this, number, picture = std::move(picture)] {
        const std::filesystem::path file = names_.Name(number);
        const std::string image = names_.Kind() == ImageKind::Bmp
                                      ? EncodeBmp32(*picture)
                                      : png_.Encode(*picture, file.string());
        // The folder's abandoned temporaries go once, with the first image.
        auto pending = std::make_unique<PendingFile>(file, number == 1);
        pending->Append(image);
        pending->Seal();
        pending_.push_back(std::move(pending));
        written_ = number;
      },
      bytes, true);
}

void ImageSequenceRecorder::Close() {
  if (closed_) return;
  closed_ = true;
  try {
    thread_.Finish();
  } catch (...) {
    // Nothing takes its name: the temporaries go.
    pending_.clear();
    throw;
  }
  std::vector<std::unique_ptr<PendingFile>> images = std::move(pending_);
  // In order: a rename that fails leaves a sequence without holes, the rest removed.
  for (auto& image : images) {
    image->Commit();
    ++placed_;
    image.reset();
  }
}

void ImageSequenceRecorder::Discard() {
  if (closed_) return;
  closed_ = true;
  try {
    thread_.Finish();
  } catch (...) {
    // The recording is dropped whatever went wrong.
  }
  pending_.clear();
}

}  // namespace zelmor
