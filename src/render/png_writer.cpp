/*
 * Encodes RGBA8 pixels as an uncompressed PNG. Each row gets filter byte 0, the rows go into a
 * zlib stream of stored deflate blocks that ends in an Adler-32 sum, and each of the IHDR, IDAT
 * and IEND chunks closes with a CRC-32. The CRC table is built once, on first use, by a
 * function-local static, which C++ initialises only once even with several threads. WritePng
 * passes the encoded bytes to WriteFileSafely.
 */
#include "render/png_writer.h"

#include <array>
#include <stdexcept>

#include "base/byte_io.h"
#include "base/safe_file.h"

namespace zelmor {

namespace {

constexpr std::size_t kStoredBlockMax = 65535;

const std::array<std::uint32_t, 256>& CrcTable() {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void PutBigEndian(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

std::span<const std::uint8_t> Bytes(const std::string& s, std::size_t from = 0) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()) + from, s.size() - from};
}

// The length counts the data only, while the CRC covers the type and the data, read back from out
// at typeAt. The empty IEND chunk is 12 bytes: length 0, the type and its CRC.
void PutChunk(std::string& out, const char type[4], const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.append(type, 4);
  out += data;
  PutBigEndian(out, Crc32(Bytes(out, typeAt)));
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  const auto& table = CrcTable();
  std::uint32_t c = crc ^ 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The low 16 bits hold a, the running byte sum, and the high 16 bits hold b, the sum of the a
// values, both reduced modulo 65521. The default of 1 starts with a = 1 and b = 0.
std::uint32_t Adler32(std::span<const std::uint8_t> bytes, std::uint32_t adler) {
  std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
  // Sums stay below 2^32 for runs of 5552 bytes, so reduce once per run.
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t end = std::min(bytes.size(), i + 5552);
    for (; i < end; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return (b << 16) | a;
}

std::string EncodePng(int width, int height, std::span<const std::uint8_t> rgba) {
  if (width < 1 || height < 1 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    throw std::invalid_argument("PNG pixels do not match a size of " + std::to_string(width) +
                                " x " + std::to_string(height));
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;

  // Scanlines, each behind its filter byte 0 (none).
  std::string raw;
  raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');
    raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * rowBytes,
               rowBytes);
  }

  // zlib stream of stored blocks.
  std::string zlib;
  // Each stored block adds 5 header bytes to its data.
  zlib.reserve(raw.size() + raw.size() / kStoredBlockMax * 5 + 16);
  zlib += "\x78\x01";
  // Each stored block holds at most 65535 bytes and starts with a byte marking whether it is the
  // last, then its length and the length's complement. For 200 x 200 pixels, raw is 801 x 200 =
  // 160200 bytes, which gives blocks of 65535, 65535 and 29130 bytes, the last one marked.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = std::min(kStoredBlockMax, raw.size() - at);
    const bool last = at + n == raw.size();
    zlib.push_back(last ? '\x01' : '\x00');
    AppendLittleEndian(zlib, n, 2);
    AppendLittleEndian(zlib, ~n, 2);
    zlib.append(raw, at, n);
    at += n;
    if (last) break;
  }
  // The zlib stream ends with the Adler-32 of the uncompressed scanlines, big-endian.
  PutBigEndian(zlib, Adler32(Bytes(raw)));

  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  header +=
      std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", std::string());
  return png;
}

void WritePng(const std::filesystem::path& path, int width, int height,
              std::span<const std::uint8_t> rgba) {
  WriteFileSafely(path, EncodePng(width, height, rgba));
}

}  // namespace zelmor
