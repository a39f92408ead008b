/*
 * Checks a RIFF/WAVE image by walking its chunk list after the 12-byte header, taking the format
 * chunk's fields and stopping at the first data chunk, which must come after it. ReadWavFile loads
 * a whole file, runs ParseWav only to reject what is not a WAV sound, and returns the bytes as
 * read.
 */
#include "animation/wav_check.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/byte_io.h"
#include "base/file_error.h"

namespace zelmor {

namespace {

std::uint32_t U32(std::string_view b, std::size_t at) {
  return LoadU32(b.substr(at));
}

std::uint16_t U16(std::string_view b, std::size_t at) {
  return LoadU16(b.substr(at));
}

std::optional<WavInfo> Refuse(std::string* fault, const char* why) {
  if (fault) *fault = why;
  return std::nullopt;
}

}  // namespace

std::optional<WavInfo> ParseWav(std::string_view bytes, std::string* fault) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
    return Refuse(fault, "not a RIFF/WAVE file");
  WavInfo info;
  bool haveFormat = false;
  std::size_t at = 12;
  // Every chunk is 8 header bytes and an even-padded body; a chunk that runs past the end is
  // accepted only as the data chunk (writers that never patched its size).
  while (bytes.size() - at >= 8) {
    std::string_view id = bytes.substr(at, 4);
    std::uint64_t size = U32(bytes, at + 4);
    std::size_t body = at + 8;
    std::size_t present = bytes.size() - body;
    if (id == "fmt ") {
      // Requiring size <= present keeps the 16 bytes read below inside the image, so the loads
      // cannot throw.
      if (size < 16 || size > present) return Refuse(fault, "the \"fmt \" chunk is too short");
      info.formatTag = U16(bytes, body);
      info.channels = U16(bytes, body + 2);
      info.sampleRate = U32(bytes, body + 4);
      info.blockAlign = U16(bytes, body + 12);
      info.bitsPerSample = U16(bytes, body + 14);
      info.encoding = info.formatTag;
      // The extensible sub-format's first two bytes sit at body offset 24; they are read only when
      // the chunk is at least 26 bytes long.
      if (info.formatTag == 0xFFFE && size >= 26) info.encoding = U16(bytes, body + 24);
      if (info.channels == 0 || info.sampleRate == 0 || info.blockAlign == 0)
        return Refuse(fault, "the \"fmt \" chunk describes no samples");
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return Refuse(fault, "the \"data\" chunk comes before the \"fmt \" chunk");
      info.dataOffset = body;
      // An unpatched size is cut to what is present: size 0xFFFFFFFF with 1000 bytes left gives
      // dataSize 1000.
      info.dataSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, present));
      return info;
    }
    if (size > present) break;
    // Odd bodies carry a pad byte: a 5-byte chunk at 12 moves on to 12 + 8 + 5 + 1 = 26.
    at = body + static_cast<std::size_t>(size) + (size & 1);
    // A pad byte that lies past the end ends the walk.
    if (at > bytes.size()) break;
  }
  return Refuse(fault, haveFormat ? "there is no \"data\" chunk" : "there is no \"fmt \" chunk");
}

std::string ReadWavFile(const std::filesystem::path& path) {
  const std::string file = path.string();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(file, "cannot be opened");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only badbit counts as a read error; reaching the end of the file does not.
  if (in.bad()) throw FileError(file, "cannot be read");
  std::string fault;
  if (!ParseWav(bytes, &fault)) throw FileError(file, "is not a WAV sound: " + fault);
  return bytes;
}

}  // namespace zelmor
