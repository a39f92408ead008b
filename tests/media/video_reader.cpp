/*
 * Reads a recorded file back with libavformat and libavcodec, reporting its container, codec,
 * size, frame rate, frame and sample counts and duration, the time of the first audible sound, and
 * optionally every picture as RGBA. Small owner structs free each FFmpeg object in their
 * destructors, so the exceptions Fail throws at any step leave nothing behind. ReadVideo opens the
 * best video stream and any audio stream, sends each packet to its decoder and drains the ready
 * frames after every send, then once more after a null flush packet. ReadPicture takes the same
 * path for a single-image file; the remaining helpers read, average, compare and build pictures.
 */
#include "media/video_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace zelmor::test {

namespace {

struct Demuxer {
  AVFormatContext* format = nullptr;
  ~Demuxer() { avformat_close_input(&format); }
};
struct Decoder {
  AVCodecContext* context = nullptr;
  ~Decoder() { avcodec_free_context(&context); }
};
struct Frame {
  AVFrame* frame = av_frame_alloc();
  ~Frame() { av_frame_free(&frame); }
};
struct Packet {
  AVPacket* packet = av_packet_alloc();
  ~Packet() { av_packet_free(&packet); }
};

// Every failure message begins with the file's path.
[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what) {
  throw std::runtime_error(file.string() + ": " + what);
}

// The stream's parameters are copied into a fresh context before it is opened; a missing decoder
// or a failed open throws.
void OpenDecoder(const std::filesystem::path& file, AVStream& stream, Decoder& decoder) {
  const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
  if (!codec) Fail(file, "no decoder");
  decoder.context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder.context, stream.codecpar);
  if (avcodec_open2(decoder.context, codec, nullptr) < 0) Fail(file, "the decoder does not open");
}

Picture ToRgba(const AVFrame& frame) {
  Picture picture{frame.width, frame.height, {}};
  const std::size_t bytes = static_cast<std::size_t>(frame.width) * frame.height * 4;
  // The scaler writes whole blocks of pixels: a row whose width is not a multiple of its block
  // runs past the end of the last row.
  picture.rgba.resize(bytes + 256);
  // Point sampling at the frame's own size, so only the pixel format changes.
  SwsContext* scaler = sws_getContext(
      frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
      frame.height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
  // Decoders of full-range JPEG say so in the frame's colour range.
  if (frame.color_range == AVCOL_RANGE_JPEG) {
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    // Marking the source as full range keeps full-range JPEG levels from being stretched as if
    // they were video range.
    sws_setColorspaceDetails(scaler, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
  }
  std::uint8_t* target[4] = {picture.rgba.data(), nullptr, nullptr, nullptr};
  const int stride[4] = {frame.width * 4, 0, 0, 0};
  sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, target, stride);
  sws_freeContext(scaler);
  // Drops the spare bytes, leaving exactly width * height * 4, e.g. 96 * 72 * 4 = 27648.
  picture.rgba.resize(bytes);
  return picture;
}

// Samples of one decoded audio frame as values from -1 to 1, channel 0 only.
std::vector<double> FirstChannel(const AVFrame& frame) {
  std::vector<double> values(static_cast<std::size_t>(frame.nb_samples));
  const int channels = frame.ch_layout.nb_channels;
  for (int i = 0; i < frame.nb_samples; ++i) {
    double v = 0;
    switch (frame.format) {
      case AV_SAMPLE_FMT_S16:
        // Interleaved formats step by the channel count to stay on channel 0, planar ones read
        // plane 0 directly; 16-bit values are divided by 32768, and any other format gives zeros.
        v = reinterpret_cast<const std::int16_t*>(frame.data[0])[i * channels] / 32768.0;
        break;
      case AV_SAMPLE_FMT_S16P:
        v = reinterpret_cast<const std::int16_t*>(frame.data[0])[i] / 32768.0;
        break;
      case AV_SAMPLE_FMT_FLTP:
        v = reinterpret_cast<const float*>(frame.data[0])[i];
        break;
      case AV_SAMPLE_FMT_FLT:
        v = reinterpret_cast<const float*>(frame.data[0])[i * channels];
        break;
      default:
        break;
    }
    values[static_cast<std::size_t>(i)] = v;
  }
  return values;
}

}  // namespace

DecodedVideo ReadVideo(const std::filesystem::path& file, bool keepPictures) {
  // This silences FFmpeg's logging for the whole process, not only this call.
  av_log_set_level(AV_LOG_QUIET);
  Demuxer demuxer;
  if (avformat_open_input(&demuxer.format, file.c_str(), nullptr, nullptr) < 0)
    Fail(file, "cannot be opened");
  if (avformat_find_stream_info(demuxer.format, nullptr) < 0) Fail(file, "has no stream info");
  DecodedVideo video;
  video.container = demuxer.format->iformat->name;
  const int videoIndex =
      av_find_best_stream(demuxer.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (videoIndex < 0) Fail(file, "has no video stream");
  AVStream& videoStream = *demuxer.format->streams[videoIndex];
  video.codec = avcodec_get_name(videoStream.codecpar->codec_id);
  video.width = videoStream.codecpar->width;
  video.height = videoStream.codecpar->height;
  // Falls back to the stream's base rate when the average rate has a zero numerator.
  video.fps = av_q2d(videoStream.avg_frame_rate.num ? videoStream.avg_frame_rate
                                                    : videoStream.r_frame_rate);
  Decoder videoDecoder;
  OpenDecoder(file, videoStream, videoDecoder);

  const int audioIndex =
      av_find_best_stream(demuxer.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  Decoder audioDecoder;
  if (audioIndex >= 0) {
    AVStream& audioStream = *demuxer.format->streams[audioIndex];
    video.audio.present = true;
    video.audio.codec = avcodec_get_name(audioStream.codecpar->codec_id);
    video.audio.rate = audioStream.codecpar->sample_rate;
    video.audio.channels = audioStream.codecpar->ch_layout.nb_channels;
    OpenDecoder(file, audioStream, audioDecoder);
  }

  Frame frame;
  Packet packet;
  // firstPts stays negative until a timestamped picture arrives; lastEnd is the latest picture
  // start plus one frame period.
  double firstPts = -1, lastEnd = 0;
  // A picture without a timestamp is still counted but does not move the duration; 25 pictures at
  // 25 fps starting at 0 end at 0.96 + 0.04 = 1.0.
  auto receiveVideo = [&] {
    while (avcodec_receive_frame(videoDecoder.context, frame.frame) == 0) {
      ++video.frames;
      const std::int64_t ts = frame.frame->best_effort_timestamp;
      if (ts != AV_NOPTS_VALUE) {
        const double at = static_cast<double>(ts) * av_q2d(videoStream.time_base);
        if (firstPts < 0) firstPts = at;
        lastEnd = std::max(lastEnd, at + 1.0 / video.fps);
      }
      if (keepPictures) video.pictures.push_back(ToRgba(*frame.frame));
      av_frame_unref(frame.frame);
    }
  };
  auto receiveAudio = [&] {
    while (avcodec_receive_frame(audioDecoder.context, frame.frame) == 0) {
      // Scans only until a sample above 0.02 is found; its time is the samples decoded before this
      // frame plus its index, over the rate, e.g. (6615 + 0) / 44100 = 0.15 s.
      if (video.audio.firstSound < 0) {
        const std::vector<double> values = FirstChannel(*frame.frame);
        for (std::size_t i = 0; i < values.size(); ++i)
          if (std::abs(values[i]) > 0.02) {
            video.audio.firstSound =
                static_cast<double>(video.audio.samples + static_cast<std::int64_t>(i)) /
                video.audio.rate;
            break;
          }
      }
      // nb_samples is per channel, so the count is per channel too.
      video.audio.samples += frame.frame->nb_samples;
      av_frame_unref(frame.frame);
    }
  };
  // Packets of any other stream are only released.
  while (av_read_frame(demuxer.format, packet.packet) >= 0) {
    if (packet.packet->stream_index == videoIndex) {
      if (avcodec_send_packet(videoDecoder.context, packet.packet) < 0)
        Fail(file, "a video packet does not decode");
      receiveVideo();
    } else if (packet.packet->stream_index == audioIndex) {
      if (avcodec_send_packet(audioDecoder.context, packet.packet) < 0)
        Fail(file, "an audio packet does not decode");
      receiveAudio();
    }
    av_packet_unref(packet.packet);
  }
  // The null packet starts draining, so pictures the decoder still holds are received and counted.
  avcodec_send_packet(videoDecoder.context, nullptr);
  receiveVideo();
  if (audioDecoder.context) {
    avcodec_send_packet(audioDecoder.context, nullptr);
    receiveAudio();
  }
  // A file with no timestamped pictures reports a duration of zero.
  video.duration = firstPts < 0 ? 0 : lastEnd - firstPts;
  return video;
}

Picture ReadPicture(const std::filesystem::path& file) {
  DecodedVideo video = ReadVideo(file, true);
  // A picture file must decode to exactly one picture.
  if (video.pictures.size() != 1) Fail(file, "is not one picture");
  return std::move(video.pictures.front());
}

Rgb At(const Picture& picture, int x, int y) {
  const std::uint8_t* p = picture.Row(y) + static_cast<std::ptrdiff_t>(x) * 4;
  return {p[0], p[1], p[2]};
}

Rgb MeanAround(const Picture& picture, int x, int y, int radius) {
  Rgb sum{0, 0, 0};
  int count = 0;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      // Clamping repeats the edge pixels, so a square near a border still averages (2r + 1)^2
      // samples, 25 for radius 2.
      const int px = std::clamp(x + dx, 0, picture.width - 1);
      const int py = std::clamp(y + dy, 0, picture.height - 1);
      const Rgb c = At(picture, px, py);
      for (int i = 0; i < 3; ++i)
        sum[static_cast<std::size_t>(i)] += c[static_cast<std::size_t>(i)];
      ++count;
    }
  // Rounds to the nearest value: a sum of 1262 over 25 samples gives (1262 + 12) / 25 = 50.
  for (int& s : sum) s = (s + count / 2) / count;
  return sum;
}

int Distance(const Rgb& a, const Rgb& b) {
  int d = 0;
  for (std::size_t i = 0; i < 3; ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

Picture SolidPicture(int width, int height, Rgb colour) {
  Picture picture{width, height, {}};
  picture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    picture.rgba[i] = static_cast<std::uint8_t>(colour[0]);
    picture.rgba[i + 1] = static_cast<std::uint8_t>(colour[1]);
    picture.rgba[i + 2] = static_cast<std::uint8_t>(colour[2]);
    picture.rgba[i + 3] = 255;
  }
  return picture;
}

Picture StoredBottomUp(const Picture& picture) {
  Picture stored{picture.width, picture.height, std::vector<std::uint8_t>(picture.rgba.size()),
                 true};
  const auto rowBytes = static_cast<std::size_t>(picture.width) * 4;
  // Row y is written to row height - 1 - y, so row 0 of a 77-row picture lands in stored row 76.
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(picture.Row(y), rowBytes,
                stored.rgba.data() + static_cast<std::size_t>(picture.height - 1 - y) * rowBytes);
  return stored;
}

}  // namespace zelmor::test
