/*
 * Reads and writes the binary component stream: a four-byte signature and then one component
 * record. Each record has an optional flag prefix, a class name, a name, a property list closed by
 * an empty name, and child records closed by a zero byte. Writing and reading recurse through
 * components, lists and collections with one depth counter capped at kMaxDepth, so deeply nested
 * input is rejected before it can exhaust the stack. The writer rejects records that would read
 * back differently, such as empty names, null list items or integers outside their kind. Wide
 * strings are held as UTF-8 and travel as UTF-16. Extended values are built from their sign,
 * exponent and mantissa rather than copied from memory.
 */
#include "scene/component_stream.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/file_error.h"
#include "base/text.h"

namespace zelmor {

namespace {

// Written and checked as raw bytes, with no length prefix.
constexpr std::string_view kSignature = "TPF0";
// A first byte whose top four bits are all set marks a flag prefix, and the low four bits carry
// the flags.
constexpr std::uint8_t kPrefixMark = 0xF0;
// Child components, lists and collection items together; deeper input is hostile, not a world.
constexpr int kMaxDepth = 256;
// This message must stay in step with kMaxDepth.
constexpr const char* kTooDeep = "nesting deeper than 256 levels";

// ---- UTF-8 <-> UTF-16 ----

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // Each UTF-8 byte yields at most one UTF-16 unit, so the input size bounds the output.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    const std::size_t length = Utf8SequenceAt(s, i, cp);
    // A zero length means that no valid sequence starts at i.
    if (length == 0) throw std::invalid_argument("wide string text is not valid UTF-8");
    // Code points above U+FFFF become a surrogate pair. For U+1F600, subtracting 0x10000 leaves
    // 0xF600, which gives high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

// Files of the older platform may hold unpaired surrogates; they read as U+FFFD so the rest of
// the text survives.
std::string Utf16ToUtf8(const std::vector<char16_t>& units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // Only a high surrogate followed directly by a low one combines: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

// ---- writing ----

void WriteValue(ByteWriter& out, const StreamValue& value, int depth);

void CheckDepth(int depth) {
  // depth counts the enclosing components, lists and collection items, so a stream at exactly
  // kMaxDepth is still accepted.
  if (depth > kMaxDepth) throw std::invalid_argument(kTooDeep);
}

void WriteLength(ByteWriter& out, std::size_t size) {
  // Lengths go out as signed int32, and the reader rejects negative ones, so anything above the
  // int32 maximum could not be read back.
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::invalid_argument("value of " + std::to_string(size) + " bytes is too long");
  out.I32(static_cast<std::int32_t>(size));
}

void WriteProperties(ByteWriter& out, const std::vector<StreamProperty>& properties, int depth) {
  for (const auto& p : properties) {
    // An empty name is the end-of-list mark.
    if (p.name.empty()) throw std::invalid_argument("property without a name");
    out.ShortString(p.name);
    WriteValue(out, p.value, depth);
  }
  // A zero length byte closes the list, which ReadProperties reads as the end.
  out.U8(0);
}

template <typename T>
T CheckedInteger(const StreamValue& value) {
  // The fields are public, so a kind does not guarantee its range. An Int8 holding 300 throws here
  // rather than being truncated.
  if (value.integer < std::numeric_limits<T>::min() ||
      value.integer > std::numeric_limits<T>::max())
    throw std::invalid_argument("integer " + std::to_string(value.integer) +
                                " does not fit its value kind " +
                                std::to_string(static_cast<int>(value.kind)));
  return static_cast<T>(value.integer);
}

template <typename T>
T CheckedReal(long double v) {
  // Infinities and NaN pass through because float and double can hold them; only finite magnitudes
  // above the type's maximum throw.
  if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<T>::max())
    throw std::invalid_argument("real value does not fit its value kind");
  return static_cast<T>(v);
}

void WriteValue(ByteWriter& out, const StreamValue& value, int depth) {
  CheckDepth(depth);
  // The kind byte always comes first, followed by its payload, if any.
  out.U8(static_cast<std::uint8_t>(value.kind));
  switch (value.kind) {
    case ValueKind::Null:
    case ValueKind::Nil:
    case ValueKind::False:
    case ValueKind::True:
      return;
    case ValueKind::List:
      for (const auto& item : value.list) {
        // A kind byte of 0 is the list terminator, so a null item would cut the list short when it
        // is read back.
        if (item.kind == ValueKind::Null)
          throw std::invalid_argument("a list cannot hold a null value (null ends the list)");
        WriteValue(out, item, depth + 1);
      }
      out.U8(0);
      return;
    case ValueKind::Int8:
      out.I8(CheckedInteger<std::int8_t>(value));
      return;
    case ValueKind::Int16:
      out.I16(CheckedInteger<std::int16_t>(value));
      return;
    case ValueKind::Int32:
      out.I32(CheckedInteger<std::int32_t>(value));
      return;
    case ValueKind::Int64:
    // Currency is written as its raw scaled int64, with no conversion.
    case ValueKind::Currency:
      out.I64(value.integer);
      return;
    case ValueKind::Extended: {
      unsigned char bytes[10];
      ExtendedToBytes(value.real, bytes);
      out.Bytes(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
      return;
    }
    case ValueKind::String:
    case ValueKind::Ident:
      out.ShortString(value.text);
      return;
    case ValueKind::Binary:
    case ValueKind::LString:
    case ValueKind::Utf8String:
      // These three kinds share one layout: an int32 byte count followed by the raw bytes.
      WriteLength(out, value.text.size());
      out.Bytes(value.text);
      return;
    case ValueKind::Set:
      for (const auto& name : value.set) {
        // An empty name is the end-of-set mark.
        if (name.empty()) throw std::invalid_argument("set element without a name");
        out.ShortString(name);
      }
      out.U8(0);
      return;
    case ValueKind::Collection:
      for (const auto& item : value.collection) {
        // Each item is written as a List mark followed by its property list. The reader demands
        // that mark, and a zero byte ends the collection.
        out.U8(static_cast<std::uint8_t>(ValueKind::List));
        WriteProperties(out, item, depth + 1);
      }
      out.U8(0);
      return;
    case ValueKind::Single:
      out.F32(CheckedReal<float>(value.real));
      return;
    case ValueKind::Date:
      out.F64(CheckedReal<double>(value.real));
      return;
    case ValueKind::WString: {
      // The text is converted first so that the count is in UTF-16 units rather than bytes;
      // invalid UTF-8 throws.
      const std::u16string units = Utf8ToUtf16(value.text);
      WriteLength(out, units.size());
      for (char16_t u : units) out.I16(static_cast<std::int16_t>(u));
      return;
    }
  }
  // Every named kind returns inside the switch, so only kind values outside the enumeration get
  // here.
  throw std::invalid_argument("unknown value kind " + std::to_string(static_cast<int>(value.kind)));
}

void WriteComponent(ByteWriter& out, const ComponentRecord& record, int depth) {
  CheckDepth(depth);
  // The flags share the prefix byte with the 0xF0 mark, so only the low four bits fit.
  if (record.flags & 0xF0)
    throw std::invalid_argument("component flags " + std::to_string(record.flags) +
                                " do not fit in four bits");
  // An empty class name would read as the end of the parent's child list.
  if (record.className.empty()) throw std::invalid_argument("component without a class name");
  // A class name of 240 bytes or more starts with a byte that looks like the prefix, so such a
  // record always gets one.
  if (record.flags != 0 || record.className.size() >= kPrefixMark)
    out.U8(static_cast<std::uint8_t>(kPrefixMark | record.flags));
  if (record.flags & ComponentRecord::kChildPosition)
    WriteValue(out, StreamValue::Integer(record.position), depth);
  out.ShortString(record.className);
  out.ShortString(record.name);
  WriteProperties(out, record.properties, depth);
  // Children are written one level deeper so that each nesting counts toward the limit. The zero
  // byte that follows cannot be mistaken for a child, because class names are never empty.
  for (const auto& child : record.children) WriteComponent(out, child, depth + 1);
  out.U8(0);
}

// ---- reading ----

StreamValue ReadValue(ByteReader& in, int depth);

void EnterLevel(ByteReader& in, int depth) {
  if (depth > kMaxDepth) in.Fail(kTooDeep);
}

// A length field: never trusted beyond the bytes actually left.
std::size_t ReadLength(ByteReader& in, std::size_t unit) {
  const std::int32_t n = in.I32();
  if (n < 0) in.Fail("negative length " + std::to_string(n));
  // Dividing Remaining by the unit size, instead of multiplying n, cannot overflow. For a WString
  // of 10 units with 15 bytes left, 15 / 2 = 7 < 10, so the read fails before anything is
  // allocated.
  if (static_cast<std::size_t>(n) > in.Remaining() / unit)
    in.Fail("length " + std::to_string(n) + " exceeds the " + std::to_string(in.Remaining()) +
            " bytes remaining");
  return static_cast<std::size_t>(n);
}

void ReadProperties(ByteReader& in, std::vector<StreamProperty>& properties, int depth) {
  for (;;) {
    const std::size_t length = in.U8();
    // A name length of zero is the end-of-list mark.
    if (length == 0) return;
    StreamProperty p;
    p.name = std::string(in.Take(length));
    p.value = ReadValue(in, depth);
    properties.push_back(std::move(p));
  }
}

StreamValue ReadValue(ByteReader& in, int depth) {
  EnterLevel(in, depth);
  StreamValue value;
  const std::uint8_t kind = in.U8();
  // The byte is cast before it is checked, and values outside the enumeration fall to the default
  // branch.
  value.kind = static_cast<ValueKind>(kind);
  switch (value.kind) {
    case ValueKind::Null:
    case ValueKind::Nil:
    case ValueKind::False:
    case ValueKind::True:
      break;
    case ValueKind::List:
      for (;;) {
        StreamValue item = ReadValue(in, depth + 1);
        // The Null item is only the terminator and is not stored in the list.
        if (item.kind == ValueKind::Null) break;
        value.list.push_back(std::move(item));
      }
      break;
    case ValueKind::Int8:
      value.integer = in.I8();
      break;
    case ValueKind::Int16:
      value.integer = in.I16();
      break;
    case ValueKind::Int32:
      value.integer = in.I32();
      break;
    case ValueKind::Int64:
    case ValueKind::Currency:
      value.integer = in.I64();
      break;
    case ValueKind::Extended: {
      const std::string_view bytes = in.Take(10);
      value.real = ExtendedFromBytes(reinterpret_cast<const unsigned char*>(bytes.data()));
      break;
    }
    case ValueKind::String:
    case ValueKind::Ident:
      value.text = in.ShortString();
      break;
    case ValueKind::Binary:
    case ValueKind::LString:
    case ValueKind::Utf8String:
      value.text = std::string(in.Take(ReadLength(in, 1)));
      break;
    case ValueKind::Set:
      for (;;) {
        std::string name = in.ShortString();
        if (name.empty()) break;
        value.set.push_back(std::move(name));
      }
      break;
    case ValueKind::Collection:
      for (;;) {
        const std::uint8_t mark = in.U8();
        if (mark == 0) break;
        // Every item must begin with the List mark byte, which mirrors what WriteValue emits.
        if (mark != static_cast<std::uint8_t>(ValueKind::List))
          throw FileError(in.Source(), "collection item does not start with a list mark (byte " +
                                           std::to_string(mark) + ") at offset " +
                                           std::to_string(in.Offset() - 1));
        // Items are read by ReadProperties, which makes no depth check of its own, so each item's
        // level is checked here.
        EnterLevel(in, depth + 1);
        ReadProperties(in, value.collection.emplace_back(), depth + 1);
      }
      break;
    case ValueKind::Single:
      value.real = in.F32();
      break;
    case ValueKind::Date:
      value.real = in.F64();
      break;
    case ValueKind::WString: {
      const std::size_t count = ReadLength(in, 2);
      // count has already been bounded by the bytes remaining, so this allocation cannot exceed
      // the input size.
      std::vector<char16_t> units(count);
      for (auto& u : units) u = static_cast<char16_t>(in.I16());
      value.text = Utf16ToUtf8(units);
      break;
    }
    default:
      // Offset() - 1 points back at the kind byte that was just consumed.
      throw FileError(in.Source(), "unknown value kind " + std::to_string(kind) + " at offset " +
                                       std::to_string(in.Offset() - 1));
  }
  return value;
}

std::int32_t ReadChildPosition(ByteReader& in) {
  const std::uint8_t kind = in.U8();
  std::int64_t position = 0;
  // Only the integer kinds are accepted, matching the writer's use of StreamValue::Integer.
  switch (static_cast<ValueKind>(kind)) {
    case ValueKind::Int8:
      position = in.I8();
      break;
    case ValueKind::Int16:
      position = in.I16();
      break;
    case ValueKind::Int32:
      position = in.I32();
      break;
    case ValueKind::Int64:
      position = in.I64();
      break;
    default:
      in.Fail("child position is not an integer (value kind " + std::to_string(kind) + ")");
  }
  // An Int64 position, or a value read after a failed kind check, may lie outside int32.
  if (position < std::numeric_limits<std::int32_t>::min() ||
      position > std::numeric_limits<std::int32_t>::max())
    in.Fail("child position " + std::to_string(position) + " out of range");
  return static_cast<std::int32_t>(position);
}

// `first` is the component's first byte, already read by the caller to tell it from an end mark.
ComponentRecord ReadComponent(ByteReader& in, std::uint8_t first, int depth) {
  EnterLevel(in, depth);
  ComponentRecord record;
  std::uint8_t classLength = first;
  // Because the writer adds a prefix to class names of 240 bytes or more, a plain length byte
  // never has all four top bits set.
  if ((first & kPrefixMark) == kPrefixMark) {
    record.flags = first & 0x0F;
    if (record.flags & ComponentRecord::kChildPosition) record.position = ReadChildPosition(in);
    classLength = in.U8();
  }
  // An unprefixed 0 never gets here because callers treat it as an end mark, so this catches a
  // prefix followed by a zero length.
  if (classLength == 0) in.Fail("component without a class name");
  record.className = std::string(in.Take(classLength));
  record.name = in.ShortString();
  ReadProperties(in, record.properties, depth);
  for (;;) {
    const std::uint8_t next = in.U8();
    // A zero byte ends the child list; any other byte starts a child and is passed on as its first
    // byte.
    if (next == 0) break;
    record.children.push_back(ReadComponent(in, next, depth + 1));
  }
  return record;
}

}  // namespace

// The layout is: bytes 0 to 7 hold the little-endian 64-bit mantissa with an explicit integer bit,
// and bytes 8 and 9 hold the 15-bit biased exponent with the sign in the top bit.
void ExtendedToBytes(long double value, unsigned char out[10]) {
  constexpr unsigned kMaxExponent = 0x7FFF;
  constexpr unsigned kBias = 16383;
  constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  std::uint64_t mantissa = 0;
  unsigned exponent = 0;
  if (std::isnan(value)) {
    exponent = kMaxExponent;
    // Setting the integer bit and the top fraction bit makes a quiet NaN; NaN payloads are not
    // kept.
    mantissa = kIntegerBit | (kIntegerBit >> 1);  // quiet NaN
  } else if (std::isinf(value)) {
    exponent = kMaxExponent;
    // An integer bit with a zero fraction is the infinity pattern.
    mantissa = kIntegerBit;
  } else if (value != 0) {
    int e = 0;
    const long double fraction = std::frexp(std::fabs(value), &e);  // in [0.5, 1)
    // frexp gives value = fraction * 2^e, which equals (2 * fraction) * 2^(e - 1), so the stored
    // exponent is e - 1 plus the bias. For 1.0, fraction is 0.5 and e is 1, which gives biased
    // 16383 and mantissa 0.5 * 2^64 = 2^63, the integer bit alone.
    long biased = static_cast<long>(e) - 1 + kBias;
    if (biased > 0) {
      // The explicit integer bit is the top bit: mantissa = fraction * 2^64.
      long double scaled = std::nearbyint(std::ldexp(fraction, 64));
      // Rounding up to 2^64 would overflow 64 bits, so the mantissa renormalizes to 2^63 and the
      // exponent rises by one.
      if (scaled >= std::ldexp(1.0L, 64)) {  // only when long double is wider than 64 bits
        scaled = std::ldexp(1.0L, 63);
        ++biased;
      }
      // Magnitudes beyond the largest finite exponent are stored as infinity.
      if (biased >= static_cast<long>(kMaxExponent)) {
        exponent = kMaxExponent;
        mantissa = kIntegerBit;
      } else {
        exponent = static_cast<unsigned>(biased);
        mantissa = static_cast<std::uint64_t>(scaled);
      }
    } else {
      // Subnormal: exponent field 0, value = mantissa * 2^(1 - 16383 - 63).
      const long double scaled = std::nearbyint(std::ldexp(std::fabs(value), 16445));
      mantissa = static_cast<std::uint64_t>(scaled);
      exponent = (mantissa & kIntegerBit) ? 1 : 0;  // rounding reached the smallest normal
    }
  }
  // signbit also catches -0.0 and negative NaN, so their sign is written.
  if (std::signbit(value)) exponent |= 0x8000;
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>((mantissa >> (8 * i)) & 0xFF);
  out[8] = static_cast<unsigned char>(exponent & 0xFF);
  out[9] = static_cast<unsigned char>(exponent >> 8);
}

long double ExtendedFromBytes(const unsigned char in[10]) {
  std::uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa |= std::uint64_t{in[i]} << (8 * i);
  const unsigned signExponent = in[8] | (unsigned{in[9]} << 8);
  const int exponent = static_cast<int>(signExponent & 0x7FFF);
  long double value = 0;
  if (exponent == 0x7FFF) {
    // Shifting out the integer bit leaves the fraction. A zero fraction means infinity, and any
    // other fraction reads as a quiet NaN.
    value = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                 : std::numeric_limits<long double>::quiet_NaN();
  } else {
    // Subnormals (exponent 0) share the scale of exponent 1.
    value = std::ldexp(static_cast<long double>(mantissa), (exponent == 0 ? 1 : exponent) - 16446);
  }
  // The sign is applied last, so a zero with the sign bit set gives -0.0.
  return (signExponent & 0x8000) ? -value : value;
}

void WriteStreamValue(ByteWriter& out, const StreamValue& value) {
  // Writing starts at depth 0, the same as reading.
  WriteValue(out, value, 0);
}

StreamValue ReadStreamValue(ByteReader& in) {
  return ReadValue(in, 0);
}

void WriteComponentStream(ByteWriter& out, const ComponentRecord& record) {
  out.Bytes(kSignature);
  WriteComponent(out, record, 0);
}

std::string WriteComponentStream(const ComponentRecord& record) {
  ByteWriter out;
  WriteComponentStream(out, record);
  return out.Release();
}

ComponentRecord ReadComponentStream(ByteReader& in) {
  const std::size_t start = in.Offset();
  // Remaining is checked before Take, so short input gets this message instead of the reader's
  // generic one.
  if (in.Remaining() < kSignature.size() || in.Take(kSignature.size()) != kSignature) {
    std::string fault = "not a component stream (signature TPF0 missing)";
    // The offset is named only when the stream does not start at the beginning of the reader.
    if (start != 0) fault += " at offset " + std::to_string(start);
    throw FileError(in.Source(), fault);
  }
  // The first byte is read here because ReadComponent expects it already consumed.
  return ReadComponent(in, in.U8(), 0);
}

ComponentRecord ReadComponentStream(std::string_view bytes, const std::string& source) {
  ByteReader in(bytes, source);
  ComponentRecord record = ReadComponentStream(in);
  // The whole buffer must be one stream, so any trailing bytes are rejected.
  if (!in.AtEnd())
    in.Fail(std::to_string(in.Remaining()) + " unexpected bytes after the component stream");
  return record;
}

}  // namespace zelmor
