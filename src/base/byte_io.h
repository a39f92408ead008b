#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelmor {

// Little-endian unsigned integers of `count` bytes (1 to 8) at the start of `bytes`. Loading
// throws std::out_of_range when `bytes` is shorter than `count`.
std::uint64_t LoadLittleEndian(std::string_view bytes, std::size_t count);
inline std::uint16_t LoadU16(std::string_view bytes) {
  return static_cast<std::uint16_t>(LoadLittleEndian(bytes, 2));
}
inline std::uint32_t LoadU32(std::string_view bytes) {
  return static_cast<std::uint32_t>(LoadLittleEndian(bytes, 4));
}
// Writes the low `count` bytes of value to out[0] .. out[count - 1].
void StoreLittleEndian(char* out, std::uint64_t value, std::size_t count);
void AppendLittleEndian(std::string& out, std::uint64_t value, std::size_t count);
inline void AppendU16(std::string& out, std::uint16_t value) {
  AppendLittleEndian(out, value, 2);
}
inline void AppendU32(std::string& out, std::uint32_t value) {
  AppendLittleEndian(out, value, 4);
}

// Bounds-checked little-endian reading of an in-memory buffer. A read past the end throws
// FileError(source, "unexpected end of data at offset N"); nothing is read partially. The reader
// is a view: the buffer must outlive it.
class ByteReader {
 public:
  ByteReader(std::string_view data, std::string source);

  std::uint8_t U8();
  std::int8_t I8();
  std::int16_t I16();
  std::int32_t I32();
  std::int64_t I64();
  float F32();
  double F64();
  std::string_view Take(std::size_t n);  // n bytes or throws
  std::string ShortString();             // length byte + bytes

  std::size_t Offset() const { return offset_; }
  std::size_t Remaining() const { return data_.size() - offset_; }
  bool AtEnd() const { return offset_ == data_.size(); }

  // Throws FileError(source, fault + " at offset N") with the current offset.
  [[noreturn]] void Fail(const std::string& fault) const;
  const std::string& Source() const { return source_; }

 private:
  std::uint64_t Unsigned(std::size_t bytes);

  std::string_view data_;
  std::string source_;
  std::size_t offset_ = 0;
};

// Little-endian writing into a growing buffer.
class ByteWriter {
 public:
  void U8(std::uint8_t v);
  void I8(std::int8_t v);
  void I16(std::int16_t v);
  void I32(std::int32_t v);
  void I64(std::int64_t v);
  void F32(float v);
  void F64(double v);
  void Bytes(std::string_view bytes);
  void ShortString(std::string_view s);  // throws std::length_error over 255 bytes

  const std::string& Data() const { return data_; }
  std::string Release() { return std::move(data_); }

 private:
  void Unsigned(std::uint64_t v, std::size_t bytes);

  std::string data_;
};

}  // namespace zelmor
