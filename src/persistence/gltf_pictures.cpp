/*
 * Turns a texture file into bytes a glTF file can embed. PNG or JPEG files are recognised by their
 * leading bytes and kept unchanged when the alpha setting is the default. Every other case is
 * handed to the caller's converter, whose result must itself start like a PNG.
 */
#include "persistence/gltf_pictures.h"

#include <fstream>
#include <iterator>
#include <string_view>

namespace zelmor {

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kJpegSignature("\xFF\xD8\xFF", 3);
// A texture larger than this is no picture a view would draw.
constexpr std::uintmax_t kMaxPictureBytes = std::uintmax_t{1} << 30;

}  // namespace

std::optional<GltfPicture> ReadGltfPicture(const std::filesystem::path& file,
                                           TTextureImageAlpha alpha, const PictureToPng& toPng) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // The size is checked before anything is read, so a file over one gibibyte, or one whose size
  // cannot be known, is never loaded.
  if (ec || size > kMaxPictureBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  if (alpha == TTextureImageAlpha::tiaDefault) {
    if (bytes.starts_with(kPngSignature)) return GltfPicture{std::move(bytes), "image/png", ".png"};
    if (bytes.starts_with(kJpegSignature))
      return GltfPicture{std::move(bytes), "image/jpeg", ".jpg"};
  }
  if (!toPng) return std::nullopt;
  std::optional<std::string> png = toPng(file, alpha);
  if (!png || !png->starts_with(kPngSignature)) return std::nullopt;
  return GltfPicture{std::move(*png), "image/png", ".png"};
}

}  // namespace zelmor
