#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media/encoders.h"

// How every video encoder of a recording is set up, shared by the encoder list's probe and the
// file writer so that what the list offers is what opens.
namespace zelmor::media_detail {

// FFmpeg's muxer name of the container: "avi", "mp4", "matroska".
const char* MuxerName(Container container);
const AVOutputFormat* Muxer(Container container);

// Size, rate, pixel format and quality of a freshly allocated context (not yet opened).
void ConfigureVideoEncoder(AVCodecContext& context, const AVCodec& codec, int width, int height,
                           int fps);

// The encoder repeats a picture by writing its packet again: each packet stands alone.
bool RepeatsByPacket(const AVCodec& codec);

}  // namespace zelmor::media_detail
