/*
 * Packs and unpacks little-endian integers and floats. The free functions do the byte order,
 * ByteReader walks a borrowed buffer with an offset that advances only after a bounds check, and
 * ByteWriter appends to its own string. Signed and floating values travel as unsigned bit patterns
 * of the same width, so what the writer produces reads back bit for bit.
 */
#include "base/byte_io.h"

#include <bit>
#include <stdexcept>
#include <utility>

#include "base/file_error.h"

namespace zelmor {

std::uint64_t LoadLittleEndian(std::string_view bytes, std::size_t count) {
  if (bytes.size() < count) throw std::out_of_range("little-endian load past the end");
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

void StoreLittleEndian(char* out, std::uint64_t value, std::size_t count) {
  // Only the low count bytes of value are written; any higher bits are dropped.
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void AppendLittleEndian(std::string& out, std::uint64_t value, std::size_t count) {
  const std::size_t at = out.size();
  // The string is grown first so that the pointer refers to bytes it owns.
  out.resize(at + count);
  StoreLittleEndian(out.data() + at, value, count);
}

ByteReader::ByteReader(std::string_view data, std::string source)
    : data_(data), source_(std::move(source)) {}

void ByteReader::Fail(const std::string& fault) const {
  // Reads advance offset_ only on success, so the offset named here is where the failed read
  // began.
  throw FileError(source_, fault + " at offset " + std::to_string(offset_));
}

std::uint64_t ByteReader::Unsigned(std::size_t bytes) {
  // Checking first means the caller sees FileError, never LoadLittleEndian's out_of_range.
  if (Remaining() < bytes) Fail("unexpected end of data");
  const std::uint64_t v = LoadLittleEndian(data_.substr(offset_), bytes);
  offset_ += bytes;
  return v;
}

std::uint8_t ByteReader::U8() {
  return static_cast<std::uint8_t>(Unsigned(1));
}
std::int8_t ByteReader::I8() {
  // The cast keeps the low bits as two's complement: 0xFF gives -1.
  return static_cast<std::int8_t>(Unsigned(1));
}
std::int16_t ByteReader::I16() {
  return static_cast<std::int16_t>(Unsigned(2));
}
std::int32_t ByteReader::I32() {
  return static_cast<std::int32_t>(Unsigned(4));
}
std::int64_t ByteReader::I64() {
  return static_cast<std::int64_t>(Unsigned(8));
}
float ByteReader::F32() {
  return std::bit_cast<float>(static_cast<std::uint32_t>(Unsigned(4)));
}
double ByteReader::F64() {
  return std::bit_cast<double>(Unsigned(8));
}

std::string_view ByteReader::Take(std::size_t n) {
  if (Remaining() < n) Fail("unexpected end of data");
  // The view points into the reader's buffer and is valid only as long as that buffer.
  std::string_view bytes = data_.substr(offset_, n);
  offset_ += n;
  return bytes;
}

std::string ByteReader::ShortString() {
  // The length comes from one byte, 0 to 255.
  const std::size_t length = U8();
  return std::string(Take(length));
}

void ByteWriter::Unsigned(std::uint64_t v, std::size_t bytes) {
  AppendLittleEndian(data_, v, bytes);
}

void ByteWriter::U8(std::uint8_t v) {
  Unsigned(v, 1);
}
void ByteWriter::I8(std::int8_t v) {
  Unsigned(static_cast<std::uint8_t>(v), 1);
}
void ByteWriter::I16(std::int16_t v) {
  Unsigned(static_cast<std::uint16_t>(v), 2);
}
void ByteWriter::I32(std::int32_t v) {
  Unsigned(static_cast<std::uint32_t>(v), 4);
}
void ByteWriter::I64(std::int64_t v) {
  Unsigned(static_cast<std::uint64_t>(v), 8);
}
void ByteWriter::F32(float v) {
  Unsigned(std::bit_cast<std::uint32_t>(v), 4);
}
void ByteWriter::F64(double v) {
  Unsigned(std::bit_cast<std::uint64_t>(v), 8);
}
void ByteWriter::Bytes(std::string_view bytes) {
  data_.append(bytes);
}

void ByteWriter::ShortString(std::string_view s) {
  // The throw comes before anything is appended, so the buffer stays unchanged.
  if (s.size() > 255)
    throw std::length_error("short string of " + std::to_string(s.size()) +
                            " bytes exceeds 255 bytes");
  U8(static_cast<std::uint8_t>(s.size()));
  data_.append(s);
}

}  // namespace zelmor
