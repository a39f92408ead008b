#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "media/picture.h"

namespace zelmor {

enum class ImageKind { Bmp, Png };

// A 32-bit BMP image (bottom-up rows, blue-green-red-alpha, alpha opaque).
std::string EncodeBmp32(const Picture& picture);

// PNG images of RGBA pictures through FFmpeg's PNG encoder (one encoder kept between pictures of
// one size).
class PngEncoder {
 public:
  PngEncoder();
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;
  // Throws FileError(file) when the encoder fails; `file` only names it in the message.
  std::string Encode(const Picture& picture, const std::string& file);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes the bytes to the file, replacing one of that name. Throws FileError(file).
void WriteImageFile(const std::filesystem::path& file, const std::string& bytes);

// The names of a numbered image sequence: prefix, the number padded with zeros to `digits`,
// suffix.
class ImageSequenceNames {
 public:
  // The editor's BMP sequence: the chosen path without its extension, the number in five digits
  // and ".bmp" ("walk.bmp" and "walk" both give walk00001.bmp, walk00002.bmp, ...).
  static ImageSequenceNames ForBmpChoice(const std::filesystem::path& chosen);
  // A file name holding one printf-style number, "%05d" or "%d", and ending in ".bmp" or ".png"
  // (any case); nothing otherwise. Only the file name is read for the number, not its folder.
  static std::optional<ImageSequenceNames> FromPattern(const std::filesystem::path& pattern);

  std::filesystem::path Name(int number) const;
  ImageKind Kind() const { return kind_; }

 private:
  ImageSequenceNames(std::filesystem::path folder, std::string prefix, int digits,
                     std::string suffix, ImageKind kind)
      : folder_(std::move(folder)),
        prefix_(std::move(prefix)),
        digits_(digits),
        suffix_(std::move(suffix)),
        kind_(kind) {}

  std::filesystem::path folder_;
  std::string prefix_;
  int digits_;
  std::string suffix_;
  ImageKind kind_;
};

}  // namespace zelmor
