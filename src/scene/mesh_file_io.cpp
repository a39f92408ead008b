/*
 * Loads a whole model file into memory, after checking that the path names an existing regular
 * file. Also derives the lower-case extension that picks the reader.
 */
#include "scene/mesh_file_io.h"

#include <fstream>
#include <system_error>

#include "base/file_error.h"
#include "base/large_blocks.h"
#include "base/text.h"

namespace zelmor {

namespace fs = std::filesystem;

std::string ReadMeshFileBytes(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  // A status error is reported as "file not found" too.
  if (ec || !fs::exists(status)) throw FileError(path.string(), "file not found");
  if (fs::is_directory(status)) throw FileError(path.string(), "is a folder, not a file");
  // A device or pipe could block or never end.
  if (!fs::is_regular_file(status)) throw FileError(path.string(), "is not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(path.string(), "cannot be opened for reading");
  // Straight into a string of the file's size; then whatever a growing file added since.
  const auto size = fs::file_size(path, ec);
  // If the size cannot be read, the string starts empty and the loop below reads everything in 64
  // KiB chunks.
  std::string bytes = ec ? std::string() : LargeZeroedString(static_cast<std::size_t>(size));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank after its size was taken keeps only the bytes actually read.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  char buffer[1 << 16];
  // The gcount test keeps the last, partial chunk, whose read sets the failure flag at the end of
  // the file.
  while (in && (in.read(buffer, sizeof buffer) || in.gcount() > 0))
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw FileError(path.string(), "read error");
  return bytes;
}

std::string LowerExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  // extension() keeps the dot, so ".OBJ" becomes "obj".
  if (!ext.empty()) ext.erase(0, 1);
  return AsciiLowered(ext);
}

}  // namespace zelmor
