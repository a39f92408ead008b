#include "media/video_codec_setup.h"

#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

namespace zelmor::media_detail {

const char* MuxerName(Container container) {
  switch (container) {
    case Container::Avi:
      return "avi";
    case Container::Mp4:
      return "mp4";
    case Container::Matroska:
      return "matroska";
  }
  return "avi";
}

const AVOutputFormat* Muxer(Container container) {
  return av_guess_format(MuxerName(container), nullptr, nullptr);
}

namespace {

bool Supports(const AVCodec& codec, AVPixelFormat format) {
  if (!codec.pix_fmts) return true;
  for (const AVPixelFormat* p = codec.pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
    if (*p == format) return true;
  return false;
}

AVPixelFormat PixelFormatFor(const AVCodec& codec) {
  // Lossless encoders keep the RGB values as drawn; uncompressed AVI is the classic 24-bit DIB.
  if (codec.id == AV_CODEC_ID_FFV1 && Supports(codec, AV_PIX_FMT_BGR0)) return AV_PIX_FMT_BGR0;
  if (codec.id == AV_CODEC_ID_RAWVIDEO) return AV_PIX_FMT_BGR24;
  if (Supports(codec, AV_PIX_FMT_YUV420P)) return AV_PIX_FMT_YUV420P;
  return codec.pix_fmts ? codec.pix_fmts[0] : AV_PIX_FMT_YUV420P;
}

}  // namespace

void ConfigureVideoEncoder(AVCodecContext& context, const AVCodec& codec, int width, int height,
                           int fps) {
  context.width = width;
  context.height = height;
  context.time_base = AVRational{1, fps};
  context.framerate = AVRational{fps, 1};
  context.pix_fmt = PixelFormatFor(codec);
  context.gop_size = fps;
  // AVI has no presentation times: frames go out in the order they were taken.
  context.max_b_frames = 0;
  context.thread_count = 1;
  switch (codec.id) {
    case AV_CODEC_ID_MJPEG:
      // Full-range YUV is the JPEG standard's own.
      context.color_range = AVCOL_RANGE_JPEG;
      context.flags |= AV_CODEC_FLAG_QSCALE;
      context.global_quality = FF_QP2LAMBDA * 3;
      // The standard tables: a quarter less encoding time than tables made per picture, for
      // files about a sixth larger (recordings run beside a live view).
      if (context.priv_data) av_opt_set(context.priv_data, "huffman", "default", 0);
      break;
    case AV_CODEC_ID_MPEG4:
      context.flags |= AV_CODEC_FLAG_QSCALE;
      context.global_quality = FF_QP2LAMBDA * 4;
      break;
    case AV_CODEC_ID_FFV1:
      context.gop_size = 1;
      break;
    default:
      break;
  }
  if (std::strcmp(codec.name, "libx264") == 0 && context.priv_data) {
    av_opt_set(context.priv_data, "preset", "veryfast", 0);
    av_opt_set(context.priv_data, "crf", "20", 0);
  }
}

bool RepeatsByPacket(const AVCodec& codec) {
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec.id);
  return descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) &&
         !(codec.capabilities & AV_CODEC_CAP_DELAY);
}

}  // namespace zelmor::media_detail
