/*
 * Writes a video file through FFmpeg, with an optional audio track. Impl holds the muxer, the
 * encoders, the scaler and the frame and packet buffers. The constructor checks the format, opens
 * the video encoder and then the audio one, and only then creates the file and writes its header.
 * AddFrames converts one picture into the shared frame, encodes it for a number of frames, and
 * renders the sound track up to the start of the last of them. Finish flushes audio, then video,
 * and writes the trailer. An error raised through Fail marks the file failed: later AddFrames do
 * nothing and Finish only closes.
 */
#include "media/video_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/file_error.h"
#include "media/ffmpeg_support.h"
#include "media/video_codec_setup.h"
#include "media/yuv_conversion.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

namespace zelmor {

using media_detail::AvErrorText;

namespace {

// FFmpeg's free functions take the pointer's address and null it, so each deleter hands over its
// own copy.
struct FreeCodec {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FreeFrame {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct FreePacket {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FreeScaler {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
// Closes the output (when opened) and frees the muxer.
struct FreeMuxer {
  // pb is set only once avio_open succeeded, and the output must be closed before the context
  // holding it is freed.
  void operator()(AVFormatContext* f) const {
    if (f->pb) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};

using CodecPtr = std::unique_ptr<AVCodecContext, FreeCodec>;
using FramePtr = std::unique_ptr<AVFrame, FreeFrame>;
using PacketPtr = std::unique_ptr<AVPacket, FreePacket>;

// The audio encoder for the container: PCM where it is taken, else AAC.
const AVCodec* AudioEncoder(const AVOutputFormat& muxer) {
  // Only an answer of 1 means the muxer is known to take PCM; 0 or a negative "unknown" falls back
  // to AAC.
  if (avformat_query_codec(&muxer, AV_CODEC_ID_PCM_S16LE, FF_COMPLIANCE_NORMAL) == 1)
    return avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
  return avcodec_find_encoder(AV_CODEC_ID_AAC);
}

}  // namespace

struct VideoFile::Impl {
  std::filesystem::path file;
  std::string name;  // for messages
  std::string encoderName;
  int fps = 25;
  std::unique_ptr<AVFormatContext, FreeMuxer> muxer;
  CodecPtr video;
  AVStream* videoStream = nullptr;
  CodecPtr audio;
  AVStream* audioStream = nullptr;
  std::unique_ptr<SwsContext, FreeScaler> scaler;
  // Which scaler had its colour details set; sws_getCachedContext may return a new context when
  // the picture size changes, and that one must be set up again.
  SwsContext* scalerConfigured = nullptr;
  FramePtr frame = FramePtr(av_frame_alloc());
  PacketPtr packet = PacketPtr(av_packet_alloc());
  // A second reference to the encoded packet's data, written again under later times.
  PacketPtr repeat = PacketPtr(av_packet_alloc());
  bool repeatsByPacket = false;
  // Frames sent so far, which is also the next frame's time in 1/fps ticks.
  std::int64_t framesWritten = 0;
  std::unique_ptr<SoundTrack> track;
  // Interleaved: a sample frame is `channels` values in a row.
  std::vector<std::int16_t> pendingAudio;  // rendered, not yet encoded
  std::int64_t audioSamplesSent = 0;
  bool finished = false;
  bool failed = false;
  bool trailerTried = false;  // the muxer's trailer is written once, even when it fails

  // Marking the file failed makes later AddFrames and StartSound do nothing and lets Finish close
  // without flushing.
  [[noreturn]] void Fail(const std::string& fault) {
    failed = true;
    throw FileError(name, fault);
  }
  void Check(int code, const std::string& what) {
    if (code < 0) Fail(what + ": " + AvErrorText(code));
  }

  void Open(const VideoFormat& format);
  void OpenVideo(const VideoFormat& format, const AVOutputFormat& muxerFormat);
  void OpenAudio(const VideoFormat& format, const AVOutputFormat& muxerFormat);
  void Convert(const Picture& picture);
  void Write(AVPacket& p, const AVCodecContext& context, AVStream& stream);
  void Drain(AVCodecContext& context, AVStream& stream);
  void EncodeVideo(std::int64_t count);
  void AudioUntil(std::int64_t end);
  void EncodePendingAudio(bool all);
  void EncodeAudio(const std::int16_t* samples, int count);
  void CloseQuietly();
};

void VideoFile::Impl::Open(const VideoFormat& format) {
  media_detail::QuietLibraryLogs();
  // For example, 640x480 passes, while 642x480 and 4x4 fail.
  if (format.width < 8 || format.height < 8 || format.width % 8 || format.height % 8)
    Fail("the frame size " + std::to_string(format.width) + "x" + std::to_string(format.height) +
         " is not made of multiples of 8");
  // fps later divides sample rates, so 0 must not pass.
  if (format.fps < 1 || format.fps > 1000)
    Fail(std::to_string(format.fps) + " frames per second is out of range");
  fps = format.fps;
  const AVOutputFormat* muxerFormat = media_detail::Muxer(format.container);
  if (!muxerFormat)
    Fail("this machine's FFmpeg cannot write " + std::string(ContainerLabel(format.container)));
  AVFormatContext* context = nullptr;
  Check(avformat_alloc_output_context2(&context, muxerFormat, nullptr, name.c_str()),
        "cannot be prepared");
  muxer.reset(context);

  // Streams must exist before the header is written; video is created first, so it is stream 0 and
  // audio is stream 1.
  OpenVideo(format, *muxerFormat);
  if (format.audioRate > 0 && format.audioChannels > 0) OpenAudio(format, *muxerFormat);

  // An encoder that does not open fails before the file exists on disk.
  Check(avio_open(&muxer->pb, name.c_str(), AVIO_FLAG_WRITE), "cannot be created");
  Check(avformat_write_header(muxer.get(), nullptr), "cannot be written");
}

void VideoFile::Impl::OpenVideo(const VideoFormat& format, const AVOutputFormat& muxerFormat) {
  std::string wanted = format.encoder;
  // No encoder asked for: the first one the list offers for the container.
  if (wanted.empty()) {
    const auto& encoders = VideoEncoders(format.container);
    if (encoders.empty())
      Fail("this machine's FFmpeg has no video encoder for " +
           std::string(ContainerLabel(format.container)));
    wanted = encoders.front().name;
  }
  const AVCodec* codec = avcodec_find_encoder_by_name(wanted.c_str());
  // Rejects both names FFmpeg does not know and encoders the container does not take.
  if (!codec || avformat_query_codec(&muxerFormat, codec->id, FF_COMPLIANCE_NORMAL) != 1)
    Fail("there is no encoder \"" + wanted + "\" for " +
         std::string(ContainerLabel(format.container)) +
         " (available: " + EncoderNames(format.container) + ")");
  encoderName = codec->name;
  video.reset(avcodec_alloc_context3(codec));
  if (!video) Fail("out of memory");
  media_detail::ConfigureVideoEncoder(*video, *codec, format.width, format.height, format.fps);
  // Such containers carry the codec's setup data in the header, so the encoder must put it in
  // extradata.
  if (muxerFormat.flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(video.get(), codec, nullptr),
        "the encoder " + encoderName + " cannot be opened");
  repeatsByPacket = media_detail::RepeatsByPacket(*codec);

  videoStream = avformat_new_stream(muxer.get(), nullptr);
  if (!videoStream) Fail("out of memory");
  // Copied after the encoder opened, so the parameters include its extradata.
  Check(avcodec_parameters_from_context(videoStream->codecpar, video.get()), "cannot be prepared");
  videoStream->time_base = video->time_base;
  videoStream->avg_frame_rate = video->framerate;

  // Allocated once with the encoder's size and pixel format; every picture is converted into this
  // frame.
  frame->format = video->pix_fmt;
  frame->width = video->width;
  frame->height = video->height;
  Check(av_frame_get_buffer(frame.get(), 0), "out of memory");
}

void VideoFile::Impl::OpenAudio(const VideoFormat& format, const AVOutputFormat& muxerFormat) {
  const AVCodec* codec = AudioEncoder(muxerFormat);
  if (!codec) Fail("this machine's FFmpeg has no audio encoder for this file");
  audio.reset(avcodec_alloc_context3(codec));
  if (!audio) Fail("out of memory");
  // EncodeAudio fills only 16-bit interleaved or planar float samples; any other first format
  // fails there.
  audio->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  audio->sample_rate = format.audioRate;
  av_channel_layout_default(&audio->ch_layout, format.audioChannels);
  audio->time_base = AVRational{1, format.audioRate};
  // For example, stereo gets 192000 bits per second.
  audio->bit_rate = 96000 * format.audioChannels;
  audio->thread_count = 1;
  if (muxerFormat.flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(audio.get(), codec, nullptr),
        std::string("the audio encoder ") + codec->name + " cannot be opened");
  audioStream = avformat_new_stream(muxer.get(), nullptr);
  if (!audioStream) Fail("out of memory");
  Check(avcodec_parameters_from_context(audioStream->codecpar, audio.get()), "cannot be prepared");
  audioStream->time_base = audio->time_base;
  track = std::make_unique<SoundTrack>(format.audioRate, format.audioChannels);
}

void VideoFile::Impl::Convert(const Picture& picture) {
  // The encoder may still hold the last frame: write into a buffer of our own.
  Check(av_frame_make_writable(frame.get()), "out of memory");
  // A fixed quantiser is read from each frame, not from the context.
  if (video->flags & AV_CODEC_FLAG_QSCALE) frame->quality = video->global_quality;
  // The direct conversion fits only when no scaling is needed and the encoder takes 4:2:0 YUV.
  if (picture.width == video->width && picture.height == video->height &&
      video->pix_fmt == AV_PIX_FMT_YUV420P) {
    // A third of the general scaler's time for the usual case.
    RgbaToYuv420(picture.Row(0), picture.RowStep(), picture.width, picture.height,
                 video->color_range == AVCOL_RANGE_JPEG, frame->data[0], frame->linesize[0],
                 frame->data[1], frame->linesize[1], frame->data[2], frame->linesize[2]);
    return;
  }
  // The cached-context call takes over the old scaler, reusing or freeing it, so it is released
  // first to keep two owners from freeing it.
  SwsContext* s = sws_getCachedContext(scaler.release(), picture.width, picture.height,
                                       AV_PIX_FMT_RGBA, video->width, video->height, video->pix_fmt,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr);
  scaler.reset(s);
  if (!s) Fail("the picture cannot be converted for the encoder");
  if (s != scalerConfigured) {
    // JPEG's YUV spans the full range; the others the video range.
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    // The source RGB is full range; brightness 0 and contrast and saturation 1<<16, which is 1.0
    // in 16.16 fixed point.
    sws_setColorspaceDetails(s, coefficients, 1, coefficients,
                             video->color_range == AVCOL_RANGE_JPEG ? 1 : 0, 0, 1 << 16, 1 << 16);
    scalerConfigured = s;
  }
  // A picture stored bottom row first is read upwards: the scaler takes a negative stride.
  const std::uint8_t* source[4] = {picture.Row(0), nullptr, nullptr, nullptr};
  const int stride[4] = {static_cast<int>(picture.RowStep()), 0, 0, 0};
  sws_scale(s, source, stride, 0, picture.height, frame->data, frame->linesize);
}

void VideoFile::Impl::Write(AVPacket& p, const AVCodecContext& context, AVStream& stream) {
  // Packet times are in the encoder's 1/fps ticks; the muxer may have given the stream a different
  // time base when the header was written.
  av_packet_rescale_ts(&p, context.time_base, stream.time_base);
  p.stream_index = stream.index;
  // The interleaving write takes the packet's reference and leaves it blank, so the same packet
  // can be reused.
  Check(av_interleaved_write_frame(muxer.get(), &p), "cannot be written");
}

void VideoFile::Impl::Drain(AVCodecContext& context, AVStream& stream) {
  for (;;) {
    // EAGAIN means the encoder needs more input; EOF comes only after the flush.
    const int code = avcodec_receive_packet(&context, packet.get());
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
    Check(code, "cannot be encoded");
    Write(*packet, context, stream);
  }
}

void VideoFile::Impl::EncodeVideo(std::int64_t count) {
  if (repeatsByPacket) {
    // Each packet stands alone: encode once and write it again for the repeats.
    frame->pts = framesWritten;
    // For example, count 3 with 10 frames written: one frame at time 10, its packet written at 10,
    // 11 and 12, and framesWritten becomes 13.
    Check(avcodec_send_frame(video.get(), frame.get()), "cannot be encoded");
    for (;;) {
      const int code = avcodec_receive_packet(video.get(), packet.get());
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) break;
      Check(code, "cannot be encoded");
      for (std::int64_t i = 0; i < count; ++i) {
        // Each write consumes the reference, so the packet is referenced again for every repeat.
        Check(av_packet_ref(repeat.get(), packet.get()), "out of memory");
        repeat->pts = repeat->dts = packet->pts + i;
        Write(*repeat, *video, *videoStream);
      }
      av_packet_unref(packet.get());
    }
    framesWritten += count;
    return;
  }
  // Other encoders get the same frame once per repeat with rising times, since their packets may
  // depend on earlier ones.
  for (std::int64_t i = 0; i < count; ++i) {
    frame->pts = framesWritten++;
    Check(avcodec_send_frame(video.get(), frame.get()), "cannot be encoded");
    Drain(*video, *videoStream);
  }
}

void VideoFile::Impl::AudioUntil(std::int64_t end) {
  // end is a sample position per channel; a track already at or past it renders nothing.
  if (!track || end <= track->Position()) return;
  track->Render(end, pendingAudio);
  EncodePendingAudio(false);
}

void VideoFile::Impl::EncodePendingAudio(bool all) {
  const int channels = track->Channels();
  // PCM takes blocks of any size: about a video frame's worth keeps the file interleaved.
  const int block = audio->frame_size > 0 ? audio->frame_size : std::max(1, track->Rate() / fps);
  std::size_t done = 0;
  const std::size_t frames = pendingAudio.size() / static_cast<std::size_t>(channels);
  // Full blocks only, unless `all`: then the short rest goes too. With 5000 sample frames and
  // blocks of 1920, two blocks go and 1160 wait.
  while (frames - done >= static_cast<std::size_t>(block) || (all && done < frames)) {
    const int count = static_cast<int>(std::min<std::size_t>(frames - done, block));
    EncodeAudio(pendingAudio.data() + done * static_cast<std::size_t>(channels), count);
    done += static_cast<std::size_t>(count);
  }
  // Only the encoded prefix is removed; the rest waits for the next call.
  pendingAudio.erase(pendingAudio.begin(),
                     pendingAudio.begin() +
                         static_cast<std::ptrdiff_t>(done * static_cast<std::size_t>(channels)));
}

void VideoFile::Impl::EncodeAudio(const std::int16_t* samples, int count) {
  const int channels = track->Channels();
  FramePtr block(av_frame_alloc());
  if (!block) Fail("out of memory");
  // An encoder of fixed block size gets its last block padded with silence.
  const bool padded = audio->frame_size > 0 && count < audio->frame_size &&
                      !(audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
  block->nb_samples = padded ? audio->frame_size : count;
  block->format = audio->sample_fmt;
  block->sample_rate = audio->sample_rate;
  Check(av_channel_layout_copy(&block->ch_layout, &audio->ch_layout), "out of memory");
  Check(av_frame_get_buffer(block.get(), 0), "out of memory");
  // Silence first, so padding past `count` stays silent.
  av_samples_set_silence(block->data, 0, block->nb_samples, channels, audio->sample_fmt);
  if (audio->sample_fmt == AV_SAMPLE_FMT_S16) {
    std::copy(samples, samples + static_cast<std::ptrdiff_t>(count) * channels,
              reinterpret_cast<std::int16_t*>(block->data[0]));
  } else if (audio->sample_fmt == AV_SAMPLE_FMT_FLTP) {
    for (int c = 0; c < channels; ++c) {
      auto* plane = reinterpret_cast<float*>(block->data[c]);
      for (int i = 0; i < count; ++i)
        plane[i] = static_cast<float>(samples[i * channels + c]) / 32768.0f;
    }
  } else {
    Fail("the audio encoder wants samples this writer does not make");
  }
  // Times count sample frames, padding included, so each block starts where the one before ended.
  block->pts = audioSamplesSent;
  audioSamplesSent += block->nb_samples;
  Check(avcodec_send_frame(audio.get(), block.get()), "cannot be encoded");
  Drain(*audio, *audioStream);
}

void VideoFile::Impl::CloseQuietly() {
  // Nothing to do when the output never opened or is already closed; the context itself is freed
  // by FreeMuxer.
  if (!muxer || !muxer->pb) return;
  if (!trailerTried) {
    trailerTried = true;
    av_write_trailer(muxer.get());
  }
  avio_closep(&muxer->pb);
}

VideoFile::VideoFile(std::filesystem::path file, const VideoFormat& format)
    : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(file);
  impl_->name = impl_->file.string();
  // The allocations in Impl's initialisers may have returned null.
  if (!impl_->frame || !impl_->packet || !impl_->repeat)
    throw FileError(impl_->name, "out of memory");
  impl_->Open(format);
}

VideoFile::~VideoFile() {
  // Errors of this Finish are swallowed; nothing runs twice after an explicit Finish.
  if (impl_->finished) return;
  try {
    Finish();
  } catch (const FileError&) {
    // Destruction cannot report: callers that care call Finish.
  }
}

// For example, after 10 frames at 25 fps with 48000 Hz sound, audio is rendered up to (10 - 1) *
// 48000 / 25 = 17280 samples.
void VideoFile::AddFrames(const Picture& picture, std::int64_t count) {
  Impl& m = *impl_;
  // A failed or finished file, or a count of 0 or less, ignores the picture without an error.
  if (m.failed || m.finished || count <= 0) return;
  if (!picture.Valid()) m.Fail("a picture to record has no pixels");
  m.Convert(picture);
  m.EncodeVideo(count);
  // The sound follows up to the start of the last frame: the frames of a picture are decided
  // when the next picture comes, and a sound that started meanwhile must still find its place.
  if (m.track) m.AudioUntil((m.framesWritten - 1) * m.track->Rate() / m.fps);
}

void VideoFile::StartSound(std::shared_ptr<const PcmSound> sound, double seconds) {
  Impl& m = *impl_;
  if (!m.track || !sound || m.failed) return;
  // Seconds become a sample position, negatives clamped to 0: 1.5 s at 48000 Hz starts at 72000.
  m.track->Start(std::move(sound), std::llround(std::max(0.0, seconds) * m.track->Rate()));
}

void VideoFile::Finish() {
  Impl& m = *impl_;
  if (m.finished) return;
  m.finished = true;
  // A failed file is not flushed: only the trailer is tried and the output closed.
  if (m.failed) {
    m.CloseQuietly();
    return;
  }
  try {
    if (m.track) {
      // The sound ends with the picture.
      m.AudioUntil(m.framesWritten * m.track->Rate() / m.fps);
      // After audio is rendered to the end of the last frame (50 frames at 25 fps and 48000 Hz:
      // 96000 samples), the short rest is encoded too.
      m.EncodePendingAudio(true);
      // A null frame tells the encoder to flush what it holds back.
      m.Check(avcodec_send_frame(m.audio.get(), nullptr), "cannot be encoded");
      m.Drain(*m.audio, *m.audioStream);
    }
    m.Check(avcodec_send_frame(m.video.get(), nullptr), "cannot be encoded");
    m.Drain(*m.video, *m.videoStream);
    // Set first, so CloseQuietly does not try the trailer again after it failed.
    m.trailerTried = true;
    m.Check(av_write_trailer(m.muxer.get()), "cannot be written");
    // Closing writes out buffered data, so its error counts as a failed write.
    m.Check(avio_closep(&m.muxer->pb), "cannot be written");
  } catch (const FileError&) {
    // The output is closed before the error goes on to the caller.
    m.CloseQuietly();
    throw;
  }
}

const std::filesystem::path& VideoFile::File() const {
  return impl_->file;
}
const std::string& VideoFile::EncoderName() const {
  return impl_->encoderName;
}
bool VideoFile::HasAudio() const {
  return impl_->track != nullptr;
}
std::int64_t VideoFile::FramesWritten() const {
  return impl_->framesWritten;
}

}  // namespace zelmor
