/*
 * Checks the XML form of component records in both directions. Records or scene objects are turned
 * into streams, appended to a TGmXML document or written straight as text, and then read back
 * through ComponentXmlToStream and ReadComponentStream. XmlOf, RecordOf and WithProperty make up
 * the round trip that most tests use, so a value passes only when writing and then reading it
 * gives an equal record. Other tests pin the exact text layout, the number format, the escaping,
 * how type attributes are read, the nesting flags, and which malformed inputs must throw
 * ConversionError.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "persistence/component_xml.h"
#include "persistence/xml_values.h"
#include "scene/component_stream.h"
#include "scene/object_streaming.h"
#include "scene/primitives.h"

namespace zelmor {
namespace {

// The XML text of a record, as the document writer puts it.
std::string XmlOf(const ComponentRecord& record) {
  TGmXML document;
  AppendComponentXml(WriteComponentStream(record), document);
  return document.XmlText();
}

// Inverse of XmlOf, so RecordOf(XmlOf(r)) == r is the round-trip check the tests below rely on.
ComponentRecord RecordOf(const std::string& xml) {
  return ReadComponentStream(ComponentXmlToStream(xml), "test");
}

// Wraps one named value in a minimal TGLCube record, so every value kind is tested inside the same
// surrounding element.
ComponentRecord WithProperty(std::string name, StreamValue value) {
  ComponentRecord r;
  r.className = "TGLCube";
  r.name = "Cube";
  r.properties.push_back({std::move(name), std::move(value)});
  return r;
}

// Pins the exact text. Each line ends in CRLF, each nesting level adds two spaces of indent, name
// and type are attributes, and the position is one binary element rather than separate numbers.
// The unnamed child gets no name attribute.
TEST(ComponentXml, ObjectElementLayout) {
  TGLCube cube;
  cube.Name = "Cube";
  cube.Position.SetPoint(1, 2, 3);
  auto& child = cube.AddNewChild<TGLDummyCube>();
  child.CubeSize = 2;
  TGmXML document;
  AppendComponentXml(WriteObjectStream(cube), document);
  EXPECT_EQ(document.XmlText(),
            "<?xml version=\"1.0\"?>\r\n"
            "<TGLCube name=\"Cube\" type=\"object\">\r\n"
            "  <Position.Coordinates type=\"binary\">0000803F00000040000040400000803F"
            "</Position.Coordinates>\r\n"
            "  <TGLDummyCube type=\"object\">\r\n"
            "    <CubeSize type=\"float\">2</CubeSize>\r\n"
            "  </TGLDummyCube>\r\n"
            "</TGLCube>\r\n");
}

// Gives one value of each kind plus edge cases: integers of different sizes, text that needs
// escaping, a 300-character text, non-ASCII text, text that already looks like an entity, a
// default value, an empty set, a nested list and a collection.
std::vector<StreamValue> EveryValueKind() {
  StreamValue single;
  single.kind = ValueKind::Single;
  single.real = 0.25L;
  StreamValue currency;
  currency.kind = ValueKind::Currency;
  currency.integer = 12345;
  StreamValue wide;
  wide.kind = ValueKind::WString;
  wide.text = "größe";
  // A default-constructed StreamValue, with no kind set, must also survive the round trip.
  StreamValue null;
  StreamValue date;
  date.kind = ValueKind::Date;
  date.real = 45000.5L;  // 2023-03-15 at noon
  StreamValue nil = StreamValue::Nil();
  StreamValue list;
  list.kind = ValueKind::List;
  list.list = {StreamValue::Integer(1), StreamValue::Text("a<b")};
  StreamValue nested;
  nested.kind = ValueKind::List;
  nested.list = {list};
  StreamValue collection;
  collection.kind = ValueKind::Collection;
  // Two items: one with two properties and one with none, so an empty item must be written and
  // read back.
  collection.collection = {{{"Name", StreamValue::Text("0")}, {"Size", StreamValue::Float(2)}}, {}};
  return {
      StreamValue::Integer(-5),
      StreamValue::Integer(200),
      StreamValue::Integer(100000),
      StreamValue::Float(1.5),
      StreamValue::Float(-0.001),
      single,
      currency,
      StreamValue::Text("plain"),
      StreamValue::Text(std::string(300, 'x')),
      StreamValue::Text("ligne 1\r\nligne 2 & \"deux\" <trois> 'q'"),
      StreamValue::Text("brique é.jpg"),
      StreamValue::Text("&lt;"),
      wide,
      StreamValue::Identifier("csOrthogonal"),
      StreamValue::Boolean(true),
      StreamValue::Boolean(false),
      null,
      nil,
      date,
      StreamValue::Bytes(std::string("\x00\x01\xfe\xff", 4)),
      StreamValue::SetOf({"gpX", "gpZ"}),
      StreamValue::SetOf({}),
      list,
      nested,
      collection,
  };
}

// SCOPED_TRACE prints the XML of the value being checked, so a failure shows the text that did not
// read back.
TEST(ComponentXml, EveryValueKindRoundTrips) {
  const std::vector<StreamValue> values = EveryValueKind();
  for (const auto& v : values) {
    SCOPED_TRACE(XmlOf(WithProperty("P", v)));
    EXPECT_EQ(RecordOf(XmlOf(WithProperty("P", v))), WithProperty("P", v));
  }
}

// The save writes object text directly; it must be the document writer's text to the byte.
TEST(ComponentXml, TextWriterGivesTheDocumentText) {
  ComponentRecord record;
  record.className = "TGLDummyCube";
  record.name = "Groupe";
  int n = 0;
  for (const auto& v : EveryValueKind())
    record.properties.push_back({"P" + std::to_string(n++), v});
  record.properties.push_back({"NomFichier", StreamValue::Text("modèle.3ds")});
  ComponentRecord bare;  // no name, no properties: a one-line element
  bare.className = "TGLCube";
  ComponentRecord placed = WithProperty("Tag", StreamValue::Integer(7));
  // An inline child with an order position and a child of its own exercises the attributes written
  // from flags and position.
  placed.flags = ComponentRecord::kInline | ComponentRecord::kChildPosition;
  placed.position = 3;
  placed.children.push_back(bare);
  ComponentRecord inherited = bare;
  inherited.flags = ComponentRecord::kInherited;
  record.children = {bare, placed, inherited};

  // The bare record on its own checks the one-line element form at the top level.
  for (const ComponentRecord& r : {record, bare}) {
    TGmXML document;
    // Two enclosing elements put the record's node at depth 2, which matches the indent level 2
    // passed to AppendComponentXmlText below.
    document.Nodes.OpenElement("FichierZelmor");
    document.Nodes.OpenElement("Objets");
    AppendComponentXml(r, document.Nodes);
    std::string expected;
    document.AppendNodeText(expected, document.Nodes[0].Children[0].Children[0]);
    // Starting from non-empty text checks that the writer appends and does not overwrite.
    std::string text = "before\n";
    AppendComponentXmlText(r, 2, text);
    EXPECT_EQ(text, "before\n" + expected);
  }
  // A value too wide for the writer must throw ConversionError rather than produce text.
  ComponentRecord wide = WithProperty("Big", StreamValue::Integer(INT64_MAX));
  std::string text;
  EXPECT_THROW(AppendComponentXmlText(wide, 0, text), ConversionError);
}

// Objects are written without a record in between: the text must be the record's.
TEST(ComponentXml, ObjectTextIsTheTextOfItsRecord) {
  // The direct object writer must match converting to a record first, for a group, an all-default
  // unnamed child and a textured cube that has a child.
  TGLDummyCube group;
  group.Name = "Groupe";
  group.Position.SetPoint(1, 2, 3);
  group.AddNewChild<TGLDummyCube>();  // unnamed, all defaults: a one-line element
  auto& cube = group.AddNewChild<TGLCube>();
  cube.Name = "Cube";
  cube.Material.Texture.PictureFileName = "/images/brique.png";
  cube.AddNewChild<TGLSphere>().Name = "S";
  const TGLBaseSceneObject* objects[] = {&group, &group.Child(0), &group.Child(1)};
  for (const TGLBaseSceneObject* o : objects) {
    std::string expected = "x";
    AppendComponentXmlText(ObjectToRecord(*o), 1, expected);
    std::string text = "x";
    AppendObjectXmlText(*o, 1, text);
    EXPECT_EQ(text, expected);
  }
  std::string adjusted;
  // The callback gets each property's full dotted name and may replace the value before it is
  // written; here it swaps the texture's file name.
  AppendObjectXmlText(cube, 0, adjusted, [](std::string_view property, StreamValue& value) {
    if (property == "Material.Texture.Image.PictureFileName") value = StreamValue::Text("b.png");
  });
  EXPECT_NE(adjusted.find(">b.png<"), std::string::npos) << adjusted;
}

// Numbers use up to 15 significant digits with trailing zeros dropped. From 1E15 upward, and at
// 1.5E-6 and below, they use an exponent with an uppercase E and no plus sign. 0.00001 stays
// plain, and negative zero prints as 0.
TEST(ComponentXml, NumbersInGeneralFormWithFifteenDigits) {
  const std::pair<double, std::string_view> cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {100, "100"},
      {-7, "-7"},
      {999999999999999, "999999999999999"},
      {1e15, "1E15"},
      {123456789012345678.0, "1.23456789012346E17"},
      {0.1, "0.1"},
      {1.5, "1.5"},
      {-2.5, "-2.5"},
      {static_cast<double>(0.15f), "0.150000005960464"},
      {1e20, "1E20"},
      {1.5e-6, "1.5E-6"},
      {0.00001, "0.00001"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FloatToText(value), text) << value;
}

// Non-ASCII characters, CR and LF are written as decimal character references. The type attribute
// depends on the property: Texte is written as unknown, NomFichier as string.
TEST(ComponentXml, TextsAreEscapedAndTypedAsStored) {
  std::string xml = XmlOf(WithProperty("Texte", StreamValue::Text("a<b & \"c\"\r\né")));
  EXPECT_NE(xml.find("<Texte type=\"unknown\">a&lt;b &amp; &quot;c&quot;&#13;&#10;&#233;</Texte>"),
            std::string::npos)
      << xml;
  std::string file = XmlOf(WithProperty("NomFichier", StreamValue::Text("modèle.3ds")));
  EXPECT_NE(file.find("<NomFichier type=\"string\">mod&#232;le.3ds</NomFichier>"),
            std::string::npos)
      << file;
  // Decoded text never takes part in further decoding.
  EXPECT_EQ(UnescapeXmlText("&amp;lt;"), "&lt;");
  // An ampersand that starts no reference is kept as it is.
  EXPECT_EQ(UnescapeXmlText("a & b"), "a & b");
  // &#128; decodes to the same character as &#8364;, so code 128 is mapped rather than taken as a
  // code point.
  EXPECT_EQ(UnescapeXmlText("&#128;&#233;&#8364;"), "€é€");
  // Empty, unterminated and hexadecimal references are all rejected.
  EXPECT_THROW(UnescapeXmlText("&#;"), ConversionError);
  EXPECT_THROW(UnescapeXmlText("&#12"), ConversionError);
  EXPECT_THROW(UnescapeXmlText("&#x41;"), ConversionError);
}

TEST(ComponentXml, ReadingRules) {
  const std::string head = "<?xml version=\"1.0\"?>\r\n<TGLCube name=\"C\" type=\"object\">";
  const std::string tail = "</TGLCube>";
  auto property = [&](const std::string& element) {
    ComponentRecord r = RecordOf(head + element + tail);
    EXPECT_EQ(r.properties.size(), 1u);
    return r.properties.empty() ? StreamValue{} : r.properties[0].value;
  };
  EXPECT_EQ(property("<Parts type=\"set\">[gpX, gpZ]</Parts>").set,
            (std::vector<std::string>{"gpX", "gpZ"}));
  EXPECT_TRUE(property("<Parts type=\"set\">[]</Parts>").set.empty());
  EXPECT_TRUE(property("<Parts type=\"set\">[a]</Parts>").set.empty());
  // Spaces, CRLF and tabs between hex pairs are ignored.
  EXPECT_EQ(property("<B type=\"binary\">00 80\r\n3F\tFF</B>").text,
            std::string("\x00\x80\x3f\xff", 4));
  StreamValue big = property("<T type=\"shortint\">200</T>");
  EXPECT_EQ(big.kind, ValueKind::Int16);
  EXPECT_EQ(big.integer, 200);
  // Type names match regardless of case, and an identifier of NIL reads as the Nil kind.
  EXPECT_EQ(property("<V type=\"BOOLEAN\">true</V>").kind, ValueKind::True);
  EXPECT_EQ(property("<V type=\"identifier\">NIL</V>").kind, ValueKind::Nil);
  // An unknown type name falls back to String, and so does an empty element.
  EXPECT_EQ(property("<V type=\"mystery\">x</V>").kind, ValueKind::String);
  EXPECT_EQ(property("<V type=\"string\"></V>").kind, ValueKind::String);
  // Elements without a type are skipped.
  ComponentRecord r = RecordOf(head + "<Note>hello</Note><V type=\"longint\">7</V>" + tail);
  ASSERT_EQ(r.properties.size(), 1u);
  EXPECT_EQ(r.properties[0].name, "V");
  // A root element without a name attribute gives an empty name.
  EXPECT_EQ(RecordOf("<TGLCube type=\"object\"></TGLCube>").name, "");
}

// An inline type with an order gives kInline plus kChildPosition, inherited gives kInherited, and
// nested elements become children at any depth. The final check shows that writing the record read
// back gives the same text again.
TEST(ComponentXml, NestingFlagsAndOrder) {
  ComponentRecord r = RecordOf(
      "<A name=\"a\" type=\"inline\" order=\"3\">"
      "<B name=\"b\" type=\"object\"><C name=\"c\" type=\"object\"></C></B>"
      "<D name=\"d\" type=\"inherited\"><E name=\"e\" type=\"object\"></E></D></A>");
  EXPECT_EQ(r.flags, ComponentRecord::kInline | ComponentRecord::kChildPosition);
  EXPECT_EQ(r.position, 3);
  ASSERT_EQ(r.children.size(), 2u);
  EXPECT_EQ(r.children[0].children[0].name, "c");
  EXPECT_EQ(r.children[1].flags, ComponentRecord::kInherited);
  EXPECT_EQ(r.children[1].children[0].name, "e");
  EXPECT_EQ(XmlOf(r), XmlOf(RecordOf(XmlOf(r))));
}

// Each input must fail: a property after a child element, trailing characters in a number, an
// out-of-range longint, a bad float, odd-length or non-hex binary, an empty reference, a
// non-numeric order, a bad date, and empty input.
TEST(ComponentXml, FaultsAreConversionErrors) {
  const char* bad[] = {
      "<A type=\"object\"><B type=\"object\"></B><P type=\"longint\">1</P></A>",
      "<A type=\"object\"><P type=\"longint\">1x</P></A>",
      "<A type=\"object\"><P type=\"longint\">99999999999</P></A>",
      "<A type=\"object\"><P type=\"float\">abc</P></A>",
      "<A type=\"object\"><P type=\"binary\">ABC</P></A>",
      "<A type=\"object\"><P type=\"binary\">ZZ</P></A>",
      "<A type=\"object\"><P type=\"string\">&#x;</P></A>",
      "<A type=\"object\" order=\"first\"></A>",
      "<A type=\"object\"><P type=\"date\">someday</P></A>",
      "",
  };
  for (const char* xml : bad) {
    SCOPED_TRACE(xml);
    EXPECT_THROW(ComponentXmlToStream(xml), ConversionError);
  }
  StreamValue big;
  big.kind = ValueKind::Int64;
  big.integer = 1LL << 40;
  // An Int64 of 2^40 (1099511627776) cannot be written, and the document writer throws.
  EXPECT_THROW(XmlOf(WithProperty("P", big)), ConversionError);
}

}  // namespace
}  // namespace zelmor
