/*
 * Turns a --record call into a film. ParseRecordCall reads and checks the operands, including
 * whether the output's kind can be written. RecordAnimation then picks and checks the animation,
 * expands the model, builds the offscreen context and renderer, and hands off to a video or
 * image-sequence recorder. RenderFilm is the per-picture loop both paths share: it poses the model
 * at each picture's time, renders, reads the pixels back and passes the picture on. Both outputs
 * are written under temporary names and kept only after the last picture, so a thrown error leaves
 * nothing behind.
 */
#include "batch/batch_record.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "animation/obj_animations.h"
#include "base/file_error.h"
#include "base/safe_file.h"
#include "media/encoders.h"
#include "media/image_files.h"
#include "media/pcm_sound.h"
#include "media/recorders.h"
#include "render/offscreen_context.h"
#include "render/renderer.h"

namespace zelmor {

namespace {

// A film longer than this many pictures is refused (a frame lasting weeks is a damaged file).
constexpr std::int64_t kMaxPictures = 10'000'000;

// The output's kind: a container or an image sequence; problem set when OUT is neither.
bool CheckOutput(const RecordCall& call, std::string& problem) {
  const std::string out = call.out.string();
  // A container needs at least one video encoder on this machine, and a codec named with --codec
  // must be one of that container's encoders.
  if (std::optional<Container> container = ContainerOf(call.out)) {
    const std::string label(ContainerLabel(*container));
    if (VideoEncoders(*container).empty()) {
      problem = out + ": this machine's FFmpeg has no video encoder for " + label;
      return false;
    }
    if (!call.codec.empty() && !FindVideoEncoder(*container, call.codec)) {
      problem = out + ": no encoder \"" + call.codec + "\" for " + label +
                "; available: " + EncoderNames(*container);
      return false;
    }
    return true;
  }
  // A numbered sequence pattern with a --codec is refused with a message of its own.
  if (ImageSequenceNames::FromPattern(call.out)) {
    if (call.codec.empty()) return true;
    problem = out + ": an image sequence takes no --codec";
    return false;
  }
  // Neither a container nor a sequence pattern: the message says which outputs are accepted.
  problem = out + ": the output must end in .avi, .mp4 or .mkv, or be a numbered image sequence " +
            "such as name%05d.bmp or name%05d.png";
  return false;
}

// An updating progress line, only when the messages go to a terminal.
class ProgressLine {
 public:
  ProgressLine(std::ostream& err, std::string label)
      : err_(err),
        label_(std::move(label)),
        shown_(err.rdbuf() == std::cerr.rdbuf() && isatty(STDERR_FILENO)) {}
  ~ProgressLine() {
    // Ends the progress line so later messages start on a fresh line; nothing is written if no
    // line was ever drawn.
    if (shown_ && started_) err_ << '\n' << std::flush;
  }
  void Show(std::int64_t done, std::int64_t total) {
    if (!shown_) return;
    // With no pictures at all the line reads 100%.
    const std::int64_t percent = total > 0 ? done * 100 / total : 100;
    // Redraws only when the whole percentage changes, plus the last picture. For 250 pictures:
    // picture 1 draws 0%, picture 2 (still 0%) is skipped, picture 3 draws 1%.
    if (started_ && percent == percent_ && done != total) return;
    percent_ = percent;
    started_ = true;
    err_ << "\rzelmor: " << label_ << ": " << done << "/" << total << " pictures (" << percent
         << "%)" << std::flush;
  }

 private:
  std::ostream& err_;
  std::string label_;
  bool shown_;
  bool started_ = false;
  std::int64_t percent_ = -1;
};

// Returns the animation's index. Without --animation it is the first; with duplicate names the
// first match wins; no animations or no match throws a FileError naming IN.
int FindAnimation(const TObjAnimations& model, const RecordCall& call) {
  const std::string in = call.in.string();
  if (model.Animations.empty()) throw FileError(in, "has no animation");
  if (call.animation.empty()) return 0;
  for (int i = 0; i < model.Count(); ++i)
    if (model.Animations[static_cast<std::size_t>(i)].Nom == call.animation) return i;
  throw FileError(in, "has no animation named \"" + call.animation + "\"");
}

// The animation's sound as the track will hold it; nothing (and a note on err) when it cannot.
std::optional<PcmFormat> SoundFormat(const TObjAnimation& animation, const RecordCall& call,
                                     std::ostream& err) {
  // A sound is taken only when the frame it starts on is a valid frame; otherwise the film is
  // silent with no note.
  if (!animation.ValidFrame(animation.NumFrameSon)) return std::nullopt;
  std::optional<PcmFormat> format = WavFormat(animation.FichierSon);
  // The fault reported when WavFormat cannot read the file; DecodeWav may replace it with its own.
  std::string fault = "it is not a WAV sound";
  if (format) {
    // The track is asked for at most two channels.
    format->channels = std::min(format->channels, 2);
    // Decoding the whole sound here, before any output exists, means an unreadable WAV only drops
    // the sound instead of failing the recording later.
    if (DecodeWav(animation.FichierSon, format->rate, format->channels, &fault)) return format;
  }
  err << "zelmor: " << call.in.string() << ": the sound of animation \"" << animation.Nom
      << "\" is left out: " << fault << '\n';
  return std::nullopt;
}

// The video of the film into `file`, which FileErrors name.
void RecordVideoInto(const std::filesystem::path& file, const VideoFormat& format,
                     const RecordCall& call, AnimationFilm& film, OffscreenContext& context,
                     Renderer& renderer, std::ostream& err) {
  const TObjAnimation& animation = film.model.Animations[static_cast<std::size_t>(film.animation)];
  // SoundFormat sets audioRate only when the sound is kept, so zero means a silent film.
  const bool withSound = format.audioRate > 0;
  double now = 0;
  // The recorder's clock is `now`, which this function advances to each picture's animation time,
  // not a wall clock.
  VideoRecorder recorder(
      file, format, [&now] { return now; }, VideoRecorder::WhenBusy::Wait);
  const double soundStart = film.timeline.soundStart;
  bool soundStarted = !withSound;
  ProgressLine progress(err, "recording " + call.out.string());
  RenderFilm(
      film, call.fps, context, renderer, *recorder.Buffers(),
      [&](Picture&& picture, double seconds) {
        now = seconds;
        recorder.AddPicture(std::move(picture));
        // The sound is added once, when its start falls before the next picture. At 25 fps with
        // soundStart 0.5: the picture at 0.44 gives 0.48, not past 0.5; the one at 0.48 gives
        // 0.52, so the sound is added with now at 0.5.
        if (!soundStarted && soundStart < seconds + 1.0 / call.fps) {
          now = std::max(seconds, soundStart);
          recorder.AddSound(animation.FichierSon);
          soundStarted = true;
        }
      },
      [&](std::int64_t done, std::int64_t total) { progress.Show(done, total); });
  // Before closing, the clock is moved to the film's end, pictures over fps: 100 pictures at 25
  // fps gives 4.0 seconds.
  now = static_cast<double>(film.timeline.PictureCount(call.fps)) / call.fps;
  recorder.Close();
}

void RecordVideo(const RecordCall& call, Container container, AnimationFilm& film,
                 OffscreenContext& context, Renderer& renderer, std::ostream& err) {
  const TObjAnimation& animation = film.model.Animations[static_cast<std::size_t>(film.animation)];
  VideoFormat format;
  format.container = container;
  // ParseRecordCall already checked the codec through CheckOutput, so the lookup is dereferenced
  // without a test.
  format.encoder = call.codec.empty() ? "" : FindVideoEncoder(container, call.codec)->name;
  // The context's size is the one RecordAnimation rounded for video.
  format.width = context.Width();
  format.height = context.Height();
  format.fps = call.fps;
  const std::optional<PcmFormat> sound = SoundFormat(animation, call, err);
  if (sound) {
    format.audioRate = sound->rate;
    format.audioChannels = sound->channels;
  }

  // Written under a temporary name: a failed call leaves nothing behind.
  PendingFile pending(call.out);
  try {
    RecordVideoInto(pending.path(), format, call, film, context, renderer, err);
  } catch (const FileError& e) {
    // The user knows the file by the name asked for, not by its temporary one.
    if (e.file() != pending.path().string()) throw;
    throw FileError(call.out.string(), e.fault());
  }
  // Kept under its real name only once the recorder has closed without throwing.
  pending.Commit();
}

void RecordImages(const RecordCall& call, const ImageSequenceNames& names, AnimationFilm& film,
                  OffscreenContext& context, Renderer& renderer, std::ostream& err) {
  // The recorder writes under temporary names: a failed call leaves the folder as it was.
  ImageSequenceRecorder recorder(names);
  ProgressLine progress(err, "recording " + call.out.string());
  try {
    RenderFilm(
        film, call.fps, context, renderer, *recorder.Buffers(),
        [&](Picture&& picture, double) { recorder.AddPicture(std::move(picture)); },
        [&](std::int64_t done, std::int64_t total) { progress.Show(done, total); });
  } catch (...) {
    // Any exception, not only a FileError, discards the pictures written so far before it
    // propagates.
    recorder.Discard();
    throw;
  }
  recorder.Close();
}

}  // namespace

bool ParseWholeNumber(const std::string& text, int low, int high, int& value) {
  char* end = nullptr;
  // errno is cleared so that an ERANGE left over from an earlier call cannot reject this text.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The empty test is needed because strtol on "" returns 0 with end already at the terminator.
  // The range is checked on the long before narrowing, so "99999999999" fails rather than
  // wrapping. On failure value is left as it was.
  if (text.empty() || *end != '\0' || errno == ERANGE || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

bool ParseFrameSize(const std::string& text, int& width, int& height) {
  // Splits at the first 'x' or 'X': "640x480" gives 640 and 480, while "640x480x2" fails because
  // "480x2" is not a whole number.
  const std::size_t x = text.find_first_of("xX");
  int w = 0, h = 0;
  if (x == std::string::npos || !ParseWholeNumber(text.substr(0, x), 1, 8192, w) ||
      !ParseWholeNumber(text.substr(x + 1), 1, 8192, h))
    return false;
  // Both sides are written only after both parsed.
  width = w;
  height = h;
  return true;
}

std::string BadValue(const std::string& option, const std::string& value, const std::string& want) {
  std::string shown = value;
  // The message stays one line whatever was typed.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return option + " \"" + shown + "\": " + want;
}

bool ParseRecordCall(const std::vector<std::string>& args, RecordCall& call, CallProblem& problem) {
  // problem is reset first, so a plain usage fault carries no message and shows the usage.
  problem = CallProblem{};
  // IN and OUT, then option and value pairs: fewer than two operands or an odd count is wrong
  // usage.
  if (args.size() < 2 || args.size() % 2 != 0) return false;
  call = RecordCall{};
  call.in = args[0];
  call.out = args[1];
  // Each option may appear once; a repeat falls to the last branch like an unknown option.
  bool size = false, fps = false, animation = false, codec = false;
  for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    if (option == "--size" && !size) {
      if (!ParseFrameSize(value, call.width, call.height)) {
        problem.message = BadValue(option, value, "the size must be WxH, each from 1 to 8192");
        return false;
      }
      size = true;
    } else if (option == "--fps" && !fps) {
      if (!ParseWholeNumber(value, 1, 240, call.fps)) {
        problem.message = BadValue(option, value, "a whole number from 1 to 240 is needed");
        return false;
      }
      fps = true;
    } else if (option == "--animation" && !animation && !value.empty()) {
      call.animation = value;
      animation = true;
    } else if (option == "--codec" && !codec && !value.empty()) {
      call.codec = value;
      codec = true;
    } else {
      // Unknown, repeated or empty-valued options are plain usage faults, with no message of their
      // own.
      return false;
    }
  }
  // Only an output problem sets usage to false, so its message replaces the usage instead of
  // preceding it. On any failure `call` may hold values already parsed.
  if (CheckOutput(call, problem.message)) return true;
  problem.usage = false;
  return false;
}

void RenderFilm(AnimationFilm& film, int fps, OffscreenContext& context, Renderer& renderer,
                PictureBuffers& buffers, const std::function<void(Picture&&, double)>& sink,
                const std::function<void(std::int64_t, std::int64_t)>& progress) {
  const std::int64_t count = film.timeline.PictureCount(fps);
  for (std::int64_t k = 0; k < count; ++k) {
    // Picture k shows animation time k/fps: at 25 fps, picture 50 is at 2.0 seconds.
    const double seconds = static_cast<double>(k) / fps;
    ShowAnimationAt(film.model, film.animation, film.timeline, seconds);
    context.MakeCurrent();
    renderer.Render(film.root, film.camera, context.Width(), context.Height(), film.options);
    Picture picture = buffers.Take(context.Width(), context.Height(), true);
    context.ReadPixelsInto(picture.rgba.data());
    if (sink) {
      sink(std::move(picture), seconds);
    } else {
      // Without a sink the picture's buffer goes straight back for reuse.
      buffers.Give(std::move(picture));
    }
    // Reported as k + 1, so the last call is (count, count) and the progress line draws its final
    // state.
    if (progress) progress(k + 1, count);
  }
}

void RecordAnimation(const RecordCall& call, TObjAnimations& model, const TGLBaseSceneObject& root,
                     const TGLCamera& camera, const RenderOptions& options, ImageLoader* pictures,
                     std::ostream& err) {
  const std::string in = call.in.string();
  // Throws when the world has no animation or none of the name asked.
  const int index = FindAnimation(model, call);
  const TObjAnimation& animation = model.Animations[static_cast<std::size_t>(index)];
  const std::string named = "animation \"" + animation.Nom + "\"";
  if (!animation.HasFrames()) throw FileError(in, named + " has no frames");
  // Written as !(speed > 0) so a NaN speed is refused too, not only zero and negatives.
  if (!(animation.Vitesse > 0)) throw FileError(in, named + " does not play: its speed is 0");
  AnimationFilm film{model, index, TimelineOf(animation), root, camera, options};
  // Checked before the model is expanded and before any context or output exists. At 25 fps the
  // limit is 400,000 seconds of animation.
  if (film.timeline.PictureCount(call.fps) > kMaxPictures)
    throw FileError(in, named + " is too long to record");
  // Frames are applied one by one: each must be whole.
  model.Expand();

  const std::optional<Container> container = ContainerOf(call.out);
  // Video sizes go through RoundedFrameSize; an image sequence keeps the size asked for.
  const FrameSize size =
      container ? RoundedFrameSize(call.width, call.height) : FrameSize{call.width, call.height};
  // The context outlives the renderer made in it.
  OffscreenContext context(size.width, size.height);
  Renderer renderer(pictures);
  if (container) {
    RecordVideo(call, *container, film, context, renderer, err);
  } else {
    // CheckOutput accepted OUT as a container or a sequence pattern, so without a container the
    // pattern is there to dereference.
    RecordImages(call, *ImageSequenceNames::FromPattern(call.out), film, context, renderer, err);
  }
}

}  // namespace zelmor
