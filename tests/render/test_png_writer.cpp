/*
 * Checks the PNG writer by decoding its output with a reader that understands only what the writer
 * makes: IHDR, one IDAT and IEND with their CRCs, a zlib stream of stored deflate blocks with its
 * Adler-32, and unfiltered scanlines. Tests cover both checksums, one-block and two-block round
 * trips, and WritePng's file handling and errors.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_error.h"
#include "render/png_writer.h"
#include "support/temp_dir.h"

namespace zelmor::test {
namespace {

// Reads four bytes at at, most significant first; the unsigned char casts keep bytes above 0x7F
// from sign-extending. Bytes 00 00 01 02 give 258.
std::uint32_t BigEndian(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// A view over the string's bytes without copying; the string must outlive it.
std::span<const std::uint8_t> Bytes(const std::string& s, std::size_t at, std::size_t n) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()) + at, n};
}

struct Decoded {
  std::uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  std::string pixels;  // scanlines without their filter bytes
};

// Reads back what the writer makes: chunks with their CRCs, a zlib stream of stored blocks with
// its Adler-32, scanlines with filter 0.
Decoded Decode(const std::string& png) {
  Decoded d;
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::string idat;
  std::vector<std::string> order;
  // Each chunk is length, type, data and CRC, so 12 bytes besides its data; the CRC covers type
  // and data, length + 4 bytes from at + 4.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = BigEndian(png, at);
    const std::string type = png.substr(at + 4, 4);
    order.push_back(type);
    EXPECT_LE(at + 12 + length, png.size());
    EXPECT_EQ(BigEndian(png, at + 8 + length), Crc32(Bytes(png, at + 4, length + 4))) << type;
    const std::string data = png.substr(at + 8, length);
    if (type == "IHDR") {
      d.width = BigEndian(data, 0);
      d.height = BigEndian(data, 4);
      d.bitDepth = data[8];
      d.colourType = data[9];
    } else if (type == "IDAT") {
      idat += data;
    }
    at += 12 + length;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

  // The zlib header's two bytes read as one number must be a multiple of 31: 0x78 0x01 gives 30721
  // = 31 * 991.
  EXPECT_EQ((static_cast<unsigned char>(idat[0]) * 256 + static_cast<unsigned char>(idat[1])) % 31,
            0);
  std::string raw;
  std::size_t at = 2;
  // Each stored block starts with one byte holding the final-block flag in bit 0 and type 0 in
  // bits 1 and 2, then LEN and its complement NLEN, both little-endian.
  for (bool last = false; !last;) {
    last = idat[at] & 1;
    EXPECT_EQ((idat[at] >> 1) & 3, 0);  // stored
    const unsigned n =
        static_cast<unsigned char>(idat[at + 1]) | static_cast<unsigned char>(idat[at + 2]) << 8;
    const unsigned nn =
        static_cast<unsigned char>(idat[at + 3]) | static_cast<unsigned char>(idat[at + 4]) << 8;
    EXPECT_EQ(n ^ 0xFFFFu, nn);
    raw += idat.substr(at + 5, n);
    at += 5 + n;
  }
  EXPECT_EQ(BigEndian(idat, at), Adler32(Bytes(raw, 0, raw.size())));
  EXPECT_EQ(at + 4, idat.size());

  // Each row is a filter byte then width * 4 RGBA bytes: 801 per row for width 200.
  const std::size_t rowBytes = d.width * 4;
  for (std::size_t row = 0; row < d.height; ++row) {
    EXPECT_EQ(raw[row * (rowBytes + 1)], '\0');
    d.pixels += raw.substr(row * (rowBytes + 1) + 1, rowBytes);
  }
  EXPECT_EQ(raw.size(), d.height * (rowBytes + 1));
  return d;
}

TEST(PngWriter, ChecksumsMatchKnownValues) {
  const std::string text = "123456789";
  EXPECT_EQ(Crc32(Bytes(text, 0, text.size())), 0xCBF43926u);
  EXPECT_EQ(Adler32(Bytes(text, 0, text.size())), 0x091E01DEu);
  const std::string wiki = "Wikipedia";
  EXPECT_EQ(Adler32(Bytes(wiki, 0, wiki.size())), 0x11E60398u);
}

TEST(PngWriter, PicturesOfOneAndOfManyDeflateBlocksReadBack) {
  struct Case {
    int width, height;
  };
  // 1 x 1, and 200 x 100 whose 80,100 bytes of scanlines take two stored blocks.
  for (Case c : {Case{1, 1}, Case{200, 100}}) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(c.width * c.height * 4));
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const Decoded d = Decode(EncodePng(c.width, c.height, rgba));
    EXPECT_EQ(d.width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(d.height, static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(d.bitDepth, 8);
    EXPECT_EQ(d.colourType, 6);
    EXPECT_EQ(d.pixels, std::string(rgba.begin(), rgba.end()));
  }
}

TEST(PngWriter, WritesThroughATemporaryAndRejectsBadInput) {
  TempDir dir;
  const std::vector<std::uint8_t> red{255, 0, 0, 255, 255, 0, 0, 255};
  const auto path = dir / "out.png";
  WriteFile(path, "old");
  WritePng(path, 2, 1, red);
  EXPECT_EQ(ReadFile(path), EncodePng(2, 1, red));
  // Exactly one entry remains, so the temporary used for writing is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // Three pixels need 12 bytes but red holds 8.
  EXPECT_THROW(EncodePng(3, 1, red), std::invalid_argument);
  EXPECT_THROW(EncodePng(0, 0, {}), std::invalid_argument);
  EXPECT_THROW(WritePng(dir / "missing" / "out.png", 2, 1, red), FileError);
}

}  // namespace
}  // namespace zelmor::test
