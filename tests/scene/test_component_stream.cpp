/*
 * Exercises the component stream codec and the byte reader and writer beneath it, mostly by
 * checking exact bytes and round trips. The helpers build values and records directly, field by
 * field, so each test controls the value kind. Writing goes through WriteStreamValue or
 * WriteComponentStream, reading through ReadStreamValue or ReadComponentStream, and the two
 * results are compared with the kind-aware equality of StreamValue. Error tests catch FileError
 * through FaultOf and match its message, which always begins with the source name given to the
 * reader and, past the signature, ends with the offset.
 */
#include "scene/component_stream.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/file_error.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

// "01 02 FF" -> bytes
std::string Hex(std::string_view hex) {
  std::string out;
  // Reads the text two characters at a time and skips single spaces, so a space may only sit
  // between whole bytes; "FEFF" yields two bytes, and a non-hex pair makes std::stoi throw.
  for (std::size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return out;
}

std::string Short(std::string_view s) {
  // Mirrors the stream's short string: one length byte, then the raw bytes. Every string passed
  // here is shorter than 256 bytes.
  return std::string(1, static_cast<char>(s.size())) + std::string(s);
}

// Sets only the kind and leaves the payload fields at their defaults, which is how Null and Nil
// values and the empty List are built. The helpers below use it to force a kind that the
// StreamValue factories would not pick.
StreamValue Make(ValueKind kind) {
  StreamValue v;
  v.kind = kind;
  return v;
}
StreamValue Int(ValueKind kind, std::int64_t i) {
  StreamValue v = Make(kind);
  v.integer = i;
  return v;
}
StreamValue Real(ValueKind kind, long double r) {
  StreamValue v = Make(kind);
  v.real = r;
  return v;
}
StreamValue Txt(ValueKind kind, std::string s) {
  StreamValue v = Make(kind);
  v.text = std::move(s);
  return v;
}
StreamValue ListOf(std::vector<StreamValue> items) {
  StreamValue v = Make(ValueKind::List);
  v.list = std::move(items);
  return v;
}
StreamValue CollectionOf(std::vector<std::vector<StreamProperty>> items) {
  StreamValue v = Make(ValueKind::Collection);
  v.collection = std::move(items);
  return v;
}

// One value of every kind, the awkward ones included.
std::vector<StreamProperty> EveryKind() {
  // Covers boundary integers, infinite and NaN extended floats, empty, long and non-ASCII text, an
  // empty set and byte block, nested lists with an empty inner list, and collections that hold
  // empty items.
  return {
      {"Null", Make(ValueKind::Null)},
      {"Nil", Make(ValueKind::Nil)},
      {"False", StreamValue::Boolean(false)},
      {"True", StreamValue::Boolean(true)},
      {"I8", StreamValue::Integer(-128)},
      {"I16", StreamValue::Integer(32767)},
      {"I32", StreamValue::Integer(std::numeric_limits<std::int32_t>::min())},
      {"I64", StreamValue::Integer(std::numeric_limits<std::int64_t>::min())},
      {"Ext", StreamValue::Float(-123456.789L)},
      {"ExtInf", StreamValue::Float(std::numeric_limits<long double>::infinity())},
      {"ExtNaN", StreamValue::Float(std::numeric_limits<long double>::quiet_NaN())},
      {"Str", StreamValue::Text("a<b & \"c\"")},
      {"Empty", StreamValue::Text("")},
      {"Long", StreamValue::Text(std::string(300, 'x'))},
      {"Utf8", StreamValue::Text("mod\xC3\xA8le.3ds")},
      {"Wide", Txt(ValueKind::WString, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC")},
      {"WideEmpty", Txt(ValueKind::WString, "")},
      {"Ident", StreamValue::Identifier("csOrthogonal")},
      {"Position.Coordinates", StreamValue::Bytes(std::string("\0\0\x80?\0\0\0@", 8))},
      {"NoBytes", StreamValue::Bytes("")},
      {"Parts", StreamValue::SetOf({"gpX", "gpZ"})},
      {"NoParts", StreamValue::SetOf({})},
      {"Single", Real(ValueKind::Single, -0.375L)},
      {"Currency", Int(ValueKind::Currency, -12345678)},
      {"Date", Real(ValueKind::Date, 45123.5L)},
      {"List", ListOf({StreamValue::Integer(1), ListOf({StreamValue::Text("in"), ListOf({})}),
                       Make(ValueKind::Nil)})},
      {"Items", CollectionOf({{{"Caption", StreamValue::Text("one")},
                               {"Sub", CollectionOf({{{"X", StreamValue::Integer(2)}}, {}})}},
                              {}})},
      {"NoItems", CollectionOf({})},
  };
}

ComponentRecord Node(std::string cls, std::string name) {
  ComponentRecord r;
  r.className = std::move(cls);
  r.name = std::move(name);
  return r;
}

// Builds a tree two levels deep whose nodes mix every flag combination used here: an empty name
// with both position and inline flags, an inherited child, and positions that need Int16 (300) and
// the full Int32 range.
ComponentRecord RichRecord() {
  ComponentRecord root = Node("TGLDummyCube", "Root");
  root.properties = EveryKind();
  ComponentRecord a = Node("TGLCube", "");
  a.flags = ComponentRecord::kChildPosition | ComponentRecord::kInline;
  a.position = 300;
  ComponentRecord a1 = Node("TGLSphere", "A1");
  a1.flags = ComponentRecord::kInherited;
  a1.properties = {{"Slices", StreamValue::Integer(32)}};
  ComponentRecord a2 = Node("TGLSphere", "A2");
  a2.flags = ComponentRecord::kChildPosition;
  a2.position = std::numeric_limits<std::int32_t>::min();
  a.children = {a1, a2};
  // A class name whose length byte looks like the flags prefix.
  ComponentRecord b = Node(std::string(250, 'T'), "B");
  // 250 is 0xFA, so the class name's length byte lands in the same high range as the F-prefixed
  // flag byte seen in the tiny layout test; the round trip below shows that it still reads back as
  // a name.
  b.children = {Node("TGLTeapot", "B1")};
  root.children = {a, b};
  return root;
}

template <typename F>
std::string FaultOf(F&& f) {
  try {
    f();
  } catch (const FileError& e) {
    return e.what();
  }
  ADD_FAILURE() << "no FileError";
  return {};
}

TEST(StreamValueTest, ConstructorsPickTheSmallestKind) {
  // Each pair sits on one edge of a kind's range: Int8 holds -128 to 127, Int16 holds up to 32767,
  // Int32 holds the whole int32 range, and only values beyond it become Int64.
  const std::vector<std::pair<std::int64_t, ValueKind>> ints = {
      {0, ValueKind::Int8},
      {127, ValueKind::Int8},
      {-128, ValueKind::Int8},
      {128, ValueKind::Int16},
      {-129, ValueKind::Int16},
      {32767, ValueKind::Int16},
      {32768, ValueKind::Int32},
      {-32769, ValueKind::Int32},
      {2147483647, ValueKind::Int32},
      {2147483648, ValueKind::Int64},
      {std::numeric_limits<std::int64_t>::min(), ValueKind::Int64},
  };
  for (const auto& [v, kind] : ints) {
    EXPECT_EQ(StreamValue::Integer(v).kind, kind) << v;
    EXPECT_EQ(StreamValue::Integer(v).integer, v);
  }
  // Text stays String while it is at most 255 bytes and every byte is below 0x80, so "\x7F" stays
  // String. Any byte above that picks Utf8String, even when the bytes are not valid UTF-8, and 256
  // ASCII bytes pick LString.
  const std::vector<std::pair<std::string, ValueKind>> texts = {
      {"", ValueKind::String},
      {std::string(255, 'a'), ValueKind::String},
      {std::string(256, 'a'), ValueKind::LString},
      {"\x7F", ValueKind::String},
      {"caf\xC3\xA9", ValueKind::Utf8String},
      {std::string(300, '\xC3'), ValueKind::Utf8String},
  };
  for (const auto& [s, kind] : texts) EXPECT_EQ(StreamValue::Text(s).kind, kind) << s.size();
}

TEST(StreamValueTest, NumericConversions) {
  struct Case {
    StreamValue value;
    std::int64_t asInteger;
    long double asReal;
  };
  // AsInteger rounds half away from zero (2.5 gives 3, -2.5 gives -3). Currency is stored scaled
  // by 10000, so 15000 is 1.5 and rounds to 2, while 14999 is 1.4999 and gives 1. The int64
  // maximum is 922337203685477.5807, which rounds up to ...478.
  const std::vector<Case> cases = {
      {StreamValue::Integer(-7), -7, -7.0L},
      {StreamValue::Float(2.5L), 3, 2.5L},
      {StreamValue::Float(-2.5L), -3, -2.5L},
      {StreamValue::Float(2.49L), 2, 2.49L},
      {Real(ValueKind::Single, 0.75L), 1, 0.75L},
      {Int(ValueKind::Currency, 15000), 2, 1.5L},
      {Int(ValueKind::Currency, -15000), -2, -1.5L},
      {Int(ValueKind::Currency, 14999), 1, 1.4999L},
      {Int(ValueKind::Currency, std::numeric_limits<std::int64_t>::max()), 922337203685478,
       922337203685477.5807L},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.value.IsNumber());
    EXPECT_EQ(c.value.AsInteger(), c.asInteger);
    EXPECT_EQ(c.value.AsReal(), c.asReal);
  }
  // Date counts as neither a number nor text, so both numeric conversions reject it just as they
  // reject text, Nil and Boolean.
  for (const StreamValue& v : {StreamValue::Text("1"), Real(ValueKind::Date, 1),
                               Make(ValueKind::Nil), StreamValue::Boolean(true)}) {
    EXPECT_FALSE(v.IsNumber());
    EXPECT_THROW(v.AsInteger(), std::invalid_argument);
    EXPECT_THROW(v.AsReal(), std::invalid_argument);
  }
  // Integer conversion refuses NaN and values far beyond the int64 range rather than returning a
  // clamped result.
  EXPECT_THROW(StreamValue::Float(NAN).AsInteger(), std::invalid_argument);
  EXPECT_THROW(StreamValue::Float(1e30L).AsInteger(), std::invalid_argument);
  EXPECT_TRUE(Txt(ValueKind::WString, "w").IsText());
  EXPECT_FALSE(StreamValue::Identifier("x").IsText());
}

TEST(StreamValueTest, EqualityLooksOnlyAtTheFieldsOfTheKind) {
  StreamValue a = StreamValue::Text("x");
  StreamValue b = a;
  b.integer = 5;  // not meaningful for a string
  EXPECT_EQ(a, b);
  b.text = "y";
  EXPECT_NE(a, b);
  // The kind takes part in equality, so the same integer stored as Int8 and as Int16 compares
  // unequal.
  EXPECT_NE(StreamValue::Integer(1), Int(ValueKind::Int16, 1));
  // NaN payloads compare equal, which lets the NaN values in EveryKind survive the round-trip
  // equality checks.
  EXPECT_EQ(StreamValue::Float(NAN), StreamValue::Float(NAN));

  ComponentRecord r = Node("TGLCube", "C");
  // Duplicate property names are kept; Find returns the first match and compares names
  // case-sensitively.
  r.properties = {{"Tag", StreamValue::Integer(1)}, {"Tag", StreamValue::Integer(2)}};
  ASSERT_NE(r.Find("Tag"), nullptr);
  EXPECT_EQ(r.Find("Tag")->integer, 1);
  EXPECT_EQ(r.Find("tag"), nullptr);
}

TEST(ByteIoTest, LittleEndianAndBoundsChecked) {
  ByteWriter w;
  w.U8(0xAB);
  w.I16(-2);
  w.I32(0x01020304);
  w.I64(-1);
  w.F32(1.0f);
  w.F64(-2.0);
  w.ShortString("hi");
  // Every multi-byte field is little-endian: -2 as I16 is FE FF and 1.0f is 0000803F. ShortString
  // writes one length byte ahead of its bytes.
  EXPECT_EQ(w.Data(), Hex("AB FEFF 04030201 FFFFFFFFFFFFFFFF 0000803F 00000000000000C0 02 6869"));
  // A short string's single length byte cannot express 256, so the writer throws instead of
  // truncating.
  EXPECT_THROW(w.ShortString(std::string(256, 'a')), std::length_error);

  const std::string data = w.Release();
  ByteReader r(data, "mem.bin");
  EXPECT_EQ(r.U8(), 0xAB);
  EXPECT_EQ(r.I16(), -2);
  EXPECT_EQ(r.I32(), 0x01020304);
  EXPECT_EQ(r.I64(), -1);
  EXPECT_EQ(r.F32(), 1.0f);
  EXPECT_EQ(r.F64(), -2.0);
  EXPECT_EQ(r.ShortString(), "hi");
  EXPECT_TRUE(r.AtEnd());

  const std::string three = Hex("01 02 03");
  ByteReader shortRead(three, "mem.bin");
  shortRead.U8();
  EXPECT_EQ(FaultOf([&] { shortRead.I32(); }), "mem.bin: unexpected end of data at offset 1");
  EXPECT_EQ(shortRead.Offset(), 1u);  // a failed read consumes nothing
  // Take fails as a whole when fewer bytes remain than it asks for, leaving the offset where it
  // was, so the next Take(2) still sees both bytes.
  EXPECT_THROW(shortRead.Take(3), FileError);
  EXPECT_EQ(shortRead.Take(2), Hex("02 03"));
  const std::string cut = Hex("05 41");
  ByteReader badString(cut, "s");
  // The length byte promises 5 bytes but only one follows.
  EXPECT_THROW(badString.ShortString(), FileError);
}

TEST(ComponentStreamTest, EveryValueKindHasItsExactBytes) {
  // Each encoding is one kind byte followed by its payload. Lists and sets end with a 00
  // terminator; in the collection case 01 opens each item, 01 58 is the name "X", 02 01 is its
  // value, and 00 closes each item and then the collection. The WString length counts UTF-16
  // units, so one BMP character plus a surrogate pair gives 3.
  const std::vector<std::pair<StreamValue, std::string>> cases = {
      {Make(ValueKind::Null), "00"},
      {Make(ValueKind::Nil), "0D"},
      {StreamValue::Boolean(false), "08"},
      {StreamValue::Boolean(true), "09"},
      {StreamValue::Integer(-2), "02 FE"},
      {StreamValue::Integer(300), "03 2C01"},
      {StreamValue::Integer(-100000), "04 6079FEFF"},
      {StreamValue::Integer(1LL << 40), "13 0000000000010000"},
      {StreamValue::Float(1.0L), "05 0000000000000080 FF3F"},
      {StreamValue::Text("ab"), "06 02 6162"},
      {StreamValue::Identifier("tmReplace"), "07 09 746D5265706C616365"},
      {StreamValue::Bytes("\xAB\xCD"), "0A 02000000 ABCD"},
      {StreamValue::SetOf({"a", "bc"}), "0B 01 61 02 6263 00"},
      {StreamValue::SetOf({}), "0B 00"},
      {Txt(ValueKind::LString, "xyz"), "0C 03000000 78797A"},
      {Txt(ValueKind::Utf8String, "\xC3\xA9"), "14 02000000 C3A9"},
      {Txt(ValueKind::WString, "\xC3\xA9\xF0\x9F\x98\x80"), "12 03000000 E900 3DD8 00DE"},
      {ListOf({StreamValue::Integer(1), StreamValue::Boolean(true)}), "01 02 01 09 00"},
      {CollectionOf({{{"X", StreamValue::Integer(1)}}, {}}), "0E 01 01 58 02 01 00 01 00 00"},
      {Real(ValueKind::Single, 1.0L), "0F 0000803F"},
      {Int(ValueKind::Currency, 15000), "10 983A000000000000"},
      {Real(ValueKind::Date, 2.0L), "11 0000000000000040"},
  };
  for (const auto& [value, hex] : cases) {
    ByteWriter w;
    WriteStreamValue(w, value);
    EXPECT_EQ(w.Data(), Hex(hex)) << hex;
    ByteReader r(w.Data(), "v");
    // Reading must consume exactly the bytes written; AtEnd checks that no trailing payload was
    // left unread.
    EXPECT_EQ(ReadStreamValue(r), value) << hex;
    EXPECT_TRUE(r.AtEnd()) << hex;
  }
}

TEST(ComponentStreamTest, TinyRecordHasTheClassicLayout) {
  ComponentRecord root = Node("TGLDummyCube", "");
  ComponentRecord cube = Node("TGLCube", "C");
  cube.flags = ComponentRecord::kChildPosition | ComponentRecord::kInline;
  cube.position = 3;
  cube.properties = {{"Tag", StreamValue::Integer(5)}, {"Visible", StreamValue::Boolean(false)}};
  root.children = {cube};

  // After the signature, a component is its class name, its name and its properties ended by 00. A
  // child carrying flags starts with F6, followed by its position as an Int8 value. The three
  // closing zeros end the cube's properties, the cube's children and the root's children, in that
  // order.
  const std::string expected = "TPF0" + Short("TGLDummyCube") + Short("") + Hex("00") +
                               Hex("F6 02 03") + Short("TGLCube") + Short("C") + Short("Tag") +
                               Hex("02 05") + Short("Visible") + Hex("08") + Hex("00 00") +
                               Hex("00");
  EXPECT_EQ(WriteComponentStream(root), expected);
  EXPECT_EQ(ReadComponentStream(expected, "tiny"), root);
}

TEST(ComponentStreamTest, RichRecordRoundTripsThroughAFile) {
  const ComponentRecord record = RichRecord();
  test::TempDir dir;
  // The file's full path becomes the source name that any read fault would report.
  test::WriteFile(dir / "rich.bin", WriteComponentStream(record));
  const ComponentRecord back =
      ReadComponentStream(test::ReadFile(dir / "rich.bin"), (dir / "rich.bin").string());
  EXPECT_EQ(back, record);
  ASSERT_EQ(back.children.size(), 2u);
  EXPECT_EQ(back.children[0].position, 300);
  EXPECT_EQ(back.children[0].children[1].position, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(back.children[1].className.size(), 250u);
}

TEST(ComponentStreamTest, StreamInsideALargerBufferLeavesTheReaderAfterIt) {
  ByteWriter w;
  w.Bytes("head");
  // The writer overload appends to an existing writer, and the reader overload starts at the
  // reader's current offset and stops right after the stream, so "tail" is still unread.
  WriteComponentStream(w, RichRecord());
  w.Bytes("tail");
  ByteReader r(w.Data(), "world.bin");
  r.Take(4);
  EXPECT_EQ(ReadComponentStream(r), RichRecord());
  EXPECT_EQ(r.Take(4), "tail");

  ByteReader wrong(w.Data(), "world.bin");
  wrong.Take(2);
  // The signature check reports the offset where the reader stood, 2 here, not zero.
  EXPECT_EQ(FaultOf([&] { ReadComponentStream(wrong); }),
            "world.bin: not a component stream (signature TPF0 missing) at offset 2");
}

TEST(ComponentStreamTest, WriterRejectsRecordsTheLayoutCannotHold) {
  const auto write = [](const StreamValue& v) {
    ComponentRecord r = Node("TGLCube", "C");
    r.properties = {{"P", v}};
    return WriteComponentStream(r);
  };
  // Null is written as 00, the byte that ends a list, so a list cannot hold it. Likewise an empty
  // set element would look like the set's terminating empty string.
  EXPECT_THROW(write(ListOf({Make(ValueKind::Null)})), std::invalid_argument);
  EXPECT_THROW(write(StreamValue::SetOf({"a", ""})), std::invalid_argument);
  // An explicit kind must fit its payload: 200 exceeds Int8, 1e300 exceeds a single float, and
  // "\xC3" is not valid UTF-8 for a WString.
  EXPECT_THROW(write(Int(ValueKind::Int8, 200)), std::invalid_argument);
  EXPECT_THROW(write(Real(ValueKind::Single, 1e300L)), std::invalid_argument);
  EXPECT_THROW(write(Txt(ValueKind::WString, "\xC3")), std::invalid_argument);
  EXPECT_THROW(write(Txt(ValueKind::String, std::string(256, 'a'))), std::length_error);
  // An empty property name would read as the zero byte that ends an item's properties.
  EXPECT_THROW(write(CollectionOf({{{"", StreamValue::Integer(1)}}})), std::invalid_argument);

  ComponentRecord noClass = Node("", "C");
  // The reader rejects a component with an empty class name, so the writer refuses to produce one.
  EXPECT_THROW(WriteComponentStream(noClass), std::invalid_argument);
  ComponentRecord wideFlags = Node("TGLCube", "C");
  wideFlags.flags = 0x10;
  // Flag values must fit in the low nibble that sits beside the F prefix.
  EXPECT_THROW(WriteComponentStream(wideFlags), std::invalid_argument);
}

TEST(ExtendedTest, KnownBitPatterns) {
  // Ten bytes: a 64-bit mantissa with an explicit integer bit, then 16 bits holding the sign and a
  // 15-bit exponent biased by 16383 (3FFF). Zero exponent with mantissa 1 is the smallest
  // subnormal, 2^-16445.
  const std::vector<std::pair<long double, std::string>> cases = {
      {1.0L, "0000000000000080 FF3F"},
      {-2.5L, "00000000000000A0 00C0"},
      {0.0L, "0000000000000000 0000"},
      {-0.0L, "0000000000000000 0080"},
      {std::numeric_limits<long double>::infinity(), "0000000000000080 FF7F"},
      {-std::numeric_limits<long double>::infinity(), "0000000000000080 FFFF"},
      {std::ldexp(1.0L, -16445), "0100000000000000 0000"},  // smallest subnormal
      {std::ldexp(1.0L, -16382), "0000000000000080 0100"},  // smallest normal
      {LDBL_MAX, "FFFFFFFFFFFFFFFF FE7F"},
  };
  for (const auto& [value, hex] : cases) {
    unsigned char bytes[10];
    ExtendedToBytes(value, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 10), Hex(hex)) << hex;
    const long double back = ExtendedFromBytes(bytes);
    EXPECT_EQ(back, value) << hex;
    // The separate signbit check matters for -0.0, which compares equal to 0.0.
    EXPECT_EQ(std::signbit(back), std::signbit(value)) << hex;
  }
  unsigned char nan[10];
  ExtendedToBytes(std::numeric_limits<long double>::quiet_NaN(), nan);
  // Only the exponent bits are checked for NaN, so the test fixes no mantissa pattern.
  EXPECT_EQ(nan[9] & 0x7F, 0x7F);
  EXPECT_TRUE(std::isnan(ExtendedFromBytes(nan)));
}

TEST(ExtendedTest, ValuesRoundTripExactly) {
  // Includes values that are inexact in binary, such as 0.1 and -1/3, subnormals such as LDBL_MIN
  // / 3, and the largest subnormal mantissa, all of which must come back bit-exact.
  const std::vector<long double> values = {
      0.0L,     1.0L,         -2.5L,
      1e300L,   1e-300L,      123456.789L,
      0.1L,     1e4000L,      -1e-4940L,
      LDBL_MIN, LDBL_MIN / 3, DBL_TRUE_MIN,
      DBL_MAX,  -1.0L / 3,    std::ldexp(0x7FFFFFFFFFFFFFFFULL * 1.0L, -16445)};
  for (long double v : values) {
    unsigned char bytes[10];
    ExtendedToBytes(v, bytes);
    EXPECT_EQ(ExtendedFromBytes(bytes), v) << static_cast<double>(v);
  }
}

TEST(ComponentStreamTest, EveryTruncationThrowsFileError) {
  const std::string stream = WriteComponentStream(RichRecord());
  for (std::size_t n = 0; n < stream.size(); ++n) {
    // Every proper prefix of a valid stream must fail with a FileError and never read past the
    // end.
    const std::string fault = FaultOf([&] { ReadComponentStream(stream.substr(0, n), "cut.bin"); });
    EXPECT_EQ(fault.rfind("cut.bin: ", 0), 0u) << n << ": " << fault;
    // Prefixes shorter than four bytes fail the signature check, and that message carries no
    // offset, as the empty.bin case below also shows.
    if (n >= 4) {
      EXPECT_NE(fault.find("at offset "), std::string::npos) << n << ": " << fault;
    }
  }
}

TEST(ComponentStreamTest, MalformedStreamsAreRejected) {
  const std::string head = "TPF0" + Short("TGLCube") + Short("C");
  const auto prop = [&](const std::string& value) { return head + Short("P") + value; };
  const std::string ends = Hex("00 00");
  struct Case {
    std::string bytes;
    std::string fault;
  };
  // The "bytes remaining" count in each length fault covers all the bytes after the length field,
  // including the two closing zeros. WString lengths are checked against two bytes per unit, so 3
  // units do not fit in 4 bytes and 1073741824 units still report cleanly.
  const std::vector<Case> cases = {
      {"", "not a component stream (signature TPF0 missing)"},
      {"TP", "not a component stream (signature TPF0 missing)"},
      {"TPF1" + head.substr(4) + ends, "not a component stream (signature TPF0 missing)"},
      {"TPF0" + Hex("00"), "component without a class name at offset 5"},
      {head + ends + "x", "1 unexpected bytes after the component stream at offset " +
                              std::to_string(head.size() + 2)},
      {prop(Hex("15")) + ends,
       "unknown value kind 21 at offset " + std::to_string(head.size() + 2)},
      {prop(Hex("FF")) + ends, "unknown value kind 255"},
      {prop(Hex("0C FFFFFF7F")) + ends, "length 2147483647 exceeds the 2 bytes remaining"},
      {prop(Hex("0A FFFFFFFF")) + ends, "negative length -1"},
      {prop(Hex("14 04000000 41")) + ends, "length 4 exceeds the 3 bytes remaining"},
      {prop(Hex("12 03000000 4100")) + ends, "length 3 exceeds the 4 bytes remaining"},
      {prop(Hex("12 00000040")) + ends, "length 1073741824 exceeds"},
      {prop(Hex("0E 02")) + ends, "collection item does not start with a list mark (byte 2)"},
      {"TPF0" + Hex("F2 06 01 78") + Short("TGLCube") + Short("C") + ends,
       "child position is not an integer (value kind 6)"},
      {"TPF0" + Hex("F2 13 0000000001000000") + Short("TGLCube") + Short("C") + ends,
       "child position 4294967296 out of range"},
  };
  for (const auto& c : cases) {
    const std::string fault = FaultOf([&] { ReadComponentStream(c.bytes, "bad.bin"); });
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault << "\nexpected: " << c.fault;
    EXPECT_EQ(fault.rfind("bad.bin: ", 0), 0u) << fault;
  }
  // With no offset available, the message ends right after the signature text.
  EXPECT_EQ(FaultOf([&] { ReadComponentStream("", "empty.bin"); }),
            "empty.bin: not a component stream (signature TPF0 missing)");
}

TEST(ComponentStreamTest, NestingDepthIsBounded) {
  const std::string head = "TPF0" + Short("TGLCube") + Short("C") + Short("P");
  const auto lists = [&](int depth) {
    // Each 01 opens a nested list inside the previous one, and one 00 per level closes it,
    // followed by the property and child terminators.
    return head + std::string(depth, '\x01') + std::string(depth, '\0') + Hex("00 00");
  };
  const auto collections = [&](int depth) {
    std::string s = head;
    // Each level is a collection holding one item whose single property P contains the next level.
    // The innermost value is true, and each 00 00 pair closes an item and its collection.
    for (int i = 0; i < depth; ++i) s += Hex("0E 01") + Short("P");
    s += Hex("09");
    for (int i = 0; i < depth; ++i) s += Hex("00 00");
    return s + Hex("00 00");
  };
  const auto children = [&](int depth) {
    std::string s = "TPF0";
    // Each level is a nameless component with no properties whose only child is the next level.
    // The trailing zeros close every children list.
    for (int i = 0; i < depth; ++i) s += Short("TGLDummyCube") + Short("") + Hex("00");
    return s + std::string(depth, '\0');
  };
  // Reasonable nesting reads; a bomb fails cleanly instead of exhausting the stack.
  EXPECT_EQ(ReadComponentStream(lists(200), "ok").properties.size(), 1u);
  // Collections nest through both items and properties, so this case succeeds at only half the
  // depth of the list case.
  EXPECT_EQ(ReadComponentStream(collections(100), "ok").properties.size(), 1u);
  EXPECT_EQ(ReadComponentStream(children(200), "ok").children.size(), 1u);
  // Each form of deep nesting must stop with a "nesting deeper" FileError rather than recursing
  // until the stack runs out.
  for (const std::string& bomb : {lists(100000), collections(50000), children(100000)}) {
    EXPECT_NE(FaultOf([&] { ReadComponentStream(bomb, "bomb.bin"); }).find("nesting deeper"),
              std::string::npos);
  }
  // Depth bombs are cut off before the input runs out, whatever their tail.
  EXPECT_NE(FaultOf([&] {
              // 1000 unclosed list marks with nothing after them must trip the depth limit, not
              // the end-of-data fault, so the limit lies below 1000 list levels.
              ReadComponentStream(head + std::string(1000, '\x01'), "b");
            }).find("nesting deeper"),
            std::string::npos);
}

TEST(ComponentStreamTest, UnpairedSurrogatesReadAsReplacementCharacters) {
  // The three UTF-16 units are a lone high surrogate, 'A', and a lone low surrogate at the end.
  const std::string bytes = "TPF0" + Short("TGLCube") + Short("C") + Short("W") +
                            Hex("12 03000000 00D8 4100 00DC") + Hex("00 00");
  const ComponentRecord r = ReadComponentStream(bytes, "w.bin");
  // Each unpaired surrogate becomes U+FFFD in UTF-8 instead of a read error, and the 'A' between
  // them is kept.
  EXPECT_EQ(r.Find("W")->text,
            "\xEF\xBF\xBD"
            "A\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zelmor
