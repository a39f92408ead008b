/*
 * Lists, for each container, the software video encoders this machine's FFmpeg can really use, in
 * the order the compressor choice shows them. Candidates gives each container's formats in order
 * of preference. Probe keeps those whose first non-hardware encoder the container accepts and that
 * pass a trial: open with a 64x64 picture, then write a header and trailer to memory.
 * VideoEncoders caches each container's probe under a mutex, so the trial runs at most once per
 * container per process. FindVideoEncoder and EncoderNames read that cached list.
 */
#include "media/encoders.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>

#include "base/text.h"
#include "media/ffmpeg_support.h"
#include "media/video_codec_setup.h"

namespace zelmor {

namespace {

using media_detail::ConfigureVideoEncoder;
using media_detail::Muxer;

// The first software encoder of a format (for H.264: libx264 or another build's choice).
const AVCodec* SoftwareEncoder(AVCodecID id) {
  // av_codec_iterate walks every registered codec, and the first matching encoder wins, so the
  // pick depends on the order this build registers them in.
  void* state = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&state))
    if (codec->id == id && av_codec_is_encoder(codec) &&
        !(codec->capabilities & AV_CODEC_CAP_HARDWARE))
      return codec;
  return nullptr;
}

struct Candidate {
  AVCodecID id;
  const char* label;
};

// The compressor choice's order for each container.
std::vector<Candidate> Candidates(Container container) {
  const Candidate mjpeg{AV_CODEC_ID_MJPEG, "Motion JPEG"};
  const Candidate mpeg4{AV_CODEC_ID_MPEG4, "MPEG-4"};
  const Candidate h264{AV_CODEC_ID_H264, "H.264"};
  const Candidate ffv1{AV_CODEC_ID_FFV1, "FFV1 (lossless)"};
  const Candidate raw{AV_CODEC_ID_RAWVIDEO, "Uncompressed"};
  switch (container) {
    case Container::Avi:
      return {mjpeg, mpeg4, h264, ffv1, raw};
    case Container::Mp4:
      return {h264, mpeg4, mjpeg};
    case Container::Matroska:
      return {h264, ffv1, mpeg4, mjpeg, raw};
  }
  // Reached only for a value outside the enum; no candidates means the probe lists nothing.
  return {};
}

// True when the encoder opens as a recording would open it and the container takes its
// stream (a header written to memory).
bool Opens(const AVCodec& codec, const AVOutputFormat& muxer) {
  // The deleter frees the context on every return path, the early failures below included.
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
      avcodec_alloc_context3(&codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
  if (!context) return false;
  // The same setup a recording uses, on a small picture, so an encoder that rejects the
  // recording's options is dropped here and not at recording time.
  ConfigureVideoEncoder(*context, codec, 64, 64, 25);
  // The flag must be set before the open, as a recording sets it, or containers that want global
  // headers would refuse the stream.
  if (muxer.flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(context.get(), &codec, nullptr) < 0) return false;

  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, &muxer, nullptr, nullptr) < 0) return false;
  // The dynamic buffer is closed only if it was opened, and its bytes are freed unread: only
  // whether the writes succeed matters.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format(raw, [](AVFormatContext* f) {
    if (f->pb) {
      std::uint8_t* bytes = nullptr;
      avio_close_dyn_buf(f->pb, &bytes);
      av_free(bytes);
    }
    avformat_free_context(f);
  });
  AVStream* stream = avformat_new_stream(format.get(), nullptr);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, context.get()) < 0) return false;
  stream->time_base = context->time_base;
  if (avio_open_dyn_buf(&format->pb) < 0) return false;
  // The header alone is not enough: the trailer must also be written before the encoder is listed.
  if (avformat_write_header(format.get(), nullptr) < 0) return false;
  return av_write_trailer(format.get()) >= 0;
}

std::vector<VideoEncoder> Probe(Container container) {
  // Silenced first, so the failed trial opens print nothing.
  media_detail::QuietLibraryLogs();
  std::vector<VideoEncoder> encoders;
  const AVOutputFormat* muxer = Muxer(container);
  if (!muxer) return encoders;
  for (const Candidate& candidate : Candidates(container)) {
    const AVCodec* codec = SoftwareEncoder(candidate.id);
    // avformat_query_codec answers 1 only when the muxer is known to take the codec. A 0 or a
    // negative answer (unknown) both skip the candidate.
    if (!codec || avformat_query_codec(muxer, candidate.id, FF_COMPLIANCE_NORMAL) != 1) continue;
    if (Opens(*codec, *muxer)) encoders.push_back({codec->name, candidate.label});
  }
  return encoders;
}

}  // namespace

std::optional<Container> ContainerOf(const std::filesystem::path& file) {
  // Lowered, so ".MKV" matches like ".mkv".
  const std::string extension = AsciiLowered(file.extension().string());
  if (extension == ".avi") return Container::Avi;
  if (extension == ".mp4") return Container::Mp4;
  if (extension == ".mkv") return Container::Matroska;
  return std::nullopt;
}

std::string_view ContainerLabel(Container container) {
  switch (container) {
    case Container::Avi:
      return "AVI";
    case Container::Mp4:
      return "MP4";
    case Container::Matroska:
      return "Matroska";
  }
  return "AVI";
}

const std::vector<VideoEncoder>& VideoEncoders(Container container) {
  // std::map never moves its elements and nothing is erased, so the returned references stay
  // valid. The probe runs with the lock held, so concurrent first calls wait for it.
  static std::mutex mutex;
  static std::map<Container, std::vector<VideoEncoder>> known;
  std::lock_guard lock(mutex);
  auto found = known.find(container);
  if (found == known.end()) found = known.emplace(container, Probe(container)).first;
  return found->second;
}

std::optional<VideoEncoder> FindVideoEncoder(Container container, std::string_view name) {
  const std::string wanted = AsciiLowered(name);
  for (const VideoEncoder& encoder : VideoEncoders(container)) {
    if (encoder.name == wanted) return encoder;
    // Example: "h264" is no encoder's name, but libx264's codec id has the descriptor name "h264",
    // so it matches. The first match in list order wins.
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.name.c_str());
    const AVCodecDescriptor* format = codec ? avcodec_descriptor_get(codec->id) : nullptr;
    if (format && wanted == format->name) return encoder;
  }
  return std::nullopt;
}

std::string EncoderNames(Container container) {
  std::string names;
  for (const VideoEncoder& encoder : VideoEncoders(container)) {
    if (!names.empty()) names += ", ";
    names += encoder.name;
  }
  return names;
}

}  // namespace zelmor
