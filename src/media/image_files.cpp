/*
 * Turns pictures into image file bytes, writes them to disk, and builds the numbered names of an
 * image sequence. BMP bytes are assembled by hand. PNG goes through an FFmpeg encoder context kept
 * in Impl, which is rebuilt only when the picture size changes. ImageSequenceNames either derives
 * names from a chosen BMP path or parses a printf-style pattern, and Name joins the folder,
 * prefix, zero-padded number and suffix.
 */
#include "media/image_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/byte_io.h"
#include "base/file_error.h"
#include "base/text.h"
#include "media/ffmpeg_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zelmor {

namespace {

// Case-insensitive: "shot.PNG" gives Png, any other ending nothing.
std::optional<ImageKind> KindOf(const std::string& name) {
  const std::string lower = AsciiLowered(name);
  if (lower.ends_with(".bmp")) return ImageKind::Bmp;
  if (lower.ends_with(".png")) return ImageKind::Png;
  return std::nullopt;
}

}  // namespace

std::string EncodeBmp32(const Picture& picture) {
  const auto width = static_cast<std::uint32_t>(picture.width);
  const auto height = static_cast<std::uint32_t>(picture.height);
  // 640x480 gives 1,228,800 bytes. Rows need no padding, since 4-byte pixels already keep each row
  // a multiple of 4 bytes.
  const std::uint32_t pixelBytes = width * height * 4;
  // A 14-byte file header plus a 40-byte info header, so the pixels start at offset 54.
  constexpr std::uint32_t kHeaders = 14 + 40;
  std::string out;
  out.reserve(kHeaders + pixelBytes);
  out += "BM";
  // Total file size, then two reserved zero fields, then the offset of the pixels.
  AppendU32(out, kHeaders + pixelBytes);
  AppendU32(out, 0);
  AppendU32(out, kHeaders);
  AppendU32(out, 40);  // BITMAPINFOHEADER
  AppendU32(out, width);
  AppendU32(out, height);  // positive: bottom row first
  AppendU16(out, 1);
  AppendU16(out, 32);
  AppendU32(out, 0);  // BI_RGB
  AppendU32(out, pixelBytes);
  AppendU32(out, 2835);  // 72 dots per inch
  AppendU32(out, 2835);
  AppendU32(out, 0);
  AppendU32(out, 0);
  // Grown after the headers are appended, so the pixel area exists to be written through q; the
  // reserve above keeps it one allocation.
  out.resize(kHeaders + pixelBytes);
  char* q = out.data() + kHeaders;
  // Rows are written from the bottom (y = height - 1) up to the top, as a positive height
  // requires. Row hides the picture's own order, so either bottomUp gives the same file.
  for (std::uint32_t y = height; y-- > 0;) {
    const std::uint8_t* row = picture.Row(static_cast<int>(y));
    for (std::uint32_t x = 0; x < width; ++x, q += 4) {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
      // RGBA is stored as BGRA, with the alpha forced opaque.
      q[0] = static_cast<char>(p[2]);
      q[1] = static_cast<char>(p[1]);
      q[2] = static_cast<char>(p[0]);
      q[3] = static_cast<char>(0xFF);
    }
  }
  return out;
}

struct PngEncoder::Impl {
  AVCodecContext* context = nullptr;
  // The frame and packet are allocated with Impl and checked in Encode. The context stays null
  // until the first Encode.
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  ~Impl() {
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
};

PngEncoder::PngEncoder() : impl_(std::make_unique<Impl>()) {
  media_detail::QuietLibraryLogs();
}
PngEncoder::~PngEncoder() = default;

std::string PngEncoder::Encode(const Picture& picture, const std::string& file) {
  using media_detail::AvErrorText;
  Impl& m = *impl_;
  auto check = [&](int code, const char* what) {
    if (code < 0) throw FileError(file, std::string(what) + ": " + AvErrorText(code));
  };
  if (!picture.Valid()) throw FileError(file, "a picture to record has no pixels");
  if (!m.frame || !m.packet) throw FileError(file, "out of memory");
  // Reopened only when the size changes, so a run of same-sized pictures reuses one open encoder.
  if (!m.context || m.context->width != picture.width || m.context->height != picture.height) {
    avcodec_free_context(&m.context);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec) throw FileError(file, "this machine's FFmpeg has no PNG encoder");
    m.context = avcodec_alloc_context3(codec);
    if (!m.context) throw FileError(file, "out of memory");
    m.context->width = picture.width;
    m.context->height = picture.height;
    m.context->pix_fmt = AV_PIX_FMT_RGBA;
    m.context->time_base = AVRational{1, 25};
    check(avcodec_open2(m.context, codec, nullptr), "the PNG encoder cannot be opened");
  }
  // The previous picture's buffer is dropped so that av_frame_get_buffer allocates one of this
  // size.
  av_frame_unref(m.frame);
  m.frame->format = AV_PIX_FMT_RGBA;
  m.frame->width = picture.width;
  m.frame->height = picture.height;
  check(av_frame_get_buffer(m.frame, 0), "out of memory");
  // Copied row by row because the frame's linesize can exceed width * 4. Row gives top-first order
  // whatever bottomUp is.
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(m.frame->data[0] + static_cast<std::ptrdiff_t>(y) * m.frame->linesize[0],
                picture.Row(y), static_cast<std::size_t>(picture.width) * 4);
  // One frame is sent and one packet received. The PNG encoder returns each frame's packet at
  // once.
  check(avcodec_send_frame(m.context, m.frame), "cannot be encoded");
  check(avcodec_receive_packet(m.context, m.packet), "cannot be encoded");
  std::string bytes(reinterpret_cast<const char*>(m.packet->data),
                    static_cast<std::size_t>(m.packet->size));
  // The packet is emptied so the next Encode starts from a clean one.
  av_packet_unref(m.packet);
  return bytes;
}

void WriteImageFile(const std::filesystem::path& file, const std::string& bytes) {
  auto fault = [&](const char* what, int error) {
    return FileError(file.string(), std::string(what) + ": " +
                                        std::error_code(error, std::generic_category()).message());
  };
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) throw fault("cannot be created", errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Saved at once, since fclose may change errno.
  const int writeError = errno;
  // The file is closed even after a short write. The error shown is the write's when it failed,
  // and otherwise fclose's.
  if (std::fclose(f) != 0 || !written)
    throw fault("cannot be written", written ? errno : writeError);
}

ImageSequenceNames ImageSequenceNames::ForBmpChoice(const std::filesystem::path& chosen) {
  std::filesystem::path base = chosen;
  // Removes the extension, so "walk.bmp" and "walk" give the same prefix "walk".
  base.replace_extension();
  return ImageSequenceNames(base.parent_path(), base.filename().string(), 5, ".bmp",
                            ImageKind::Bmp);
}

std::optional<ImageSequenceNames> ImageSequenceNames::FromPattern(
    const std::filesystem::path& pattern) {
  const std::string name = pattern.filename().string();
  const std::size_t percent = name.find('%');
  if (percent == std::string::npos) return std::nullopt;
  std::size_t at = percent + 1;
  int digits = 1;
  // "%05d": a 0 followed by one digit from 1 to 9 sets the width. "%5d", "%00d" and "%010d" all
  // give nothing.
  if (at < name.size() && name[at] == '0') {
    ++at;
    if (at >= name.size() || name[at] < '1' || name[at] > '9') return std::nullopt;
    digits = name[at++] - '0';
  }
  // A plain "%d" keeps digits at 1, which means no padding.
  if (at >= name.size() || name[at] != 'd') return std::nullopt;
  std::string suffix = name.substr(at + 1);
  // A second % is refused, so the name holds exactly one number.
  if (suffix.find('%') != std::string::npos) return std::nullopt;
  std::optional<ImageKind> kind = KindOf(suffix);
  if (!kind) return std::nullopt;
  // Example: "shot_%03d.png" gives prefix "shot_", 3 digits and suffix ".png".
  return ImageSequenceNames(pattern.parent_path(), name.substr(0, percent), digits,
                            std::move(suffix), *kind);
}

std::filesystem::path ImageSequenceNames::Name(int number) const {
  std::string digits = std::to_string(number);
  // Padding only: Name(7) with 5 digits gives "00007", while 123456 stays whole.
  if (static_cast<int>(digits.size()) < digits_)
    digits.insert(0, static_cast<std::size_t>(digits_) - digits.size(), '0');
  return folder_ / (prefix_ + digits + suffix_);
}

}  // namespace zelmor
