/*
 * Tests the tolerant XML tree TGmXML with its node list and nodes, and the text helpers NextToken
 * and ReplaceAll. A tree comes either from parsing text, a file or a stream, which accepts broken
 * markup by nesting unclosed tags and ignoring surplus closings, or from OpenElement and
 * CloseElement calls around the CurrentNode insertion point. AppendText splices parsed markup in
 * at that point. XmlText writes a declaration and CR LF lines indented two spaces per level, with
 * values and tags left unescaped. Lookups go by backslash paths below the first root or by
 * pre-order search, and saving goes through a temporary file so a failed save leaves the target as
 * it was.
 */
#include "persistence/xml_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "persistence/xml_text_utils.h"
#include "persistence/xml_values.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

// The reference files sit in the xml subfolder of the ZELMOR_TEST_DATA folder.
const std::filesystem::path kData = std::filesystem::path(ZELMOR_TEST_DATA) / "xml";

// Compact form of a tree: Name[attr=value,...]{value}(children) for each element.
void Dump(const TGmXmlNode& node, std::string& out) {
  out += node.Name;
  // Attributes are printed only when there are some and a value only when it is non-empty, so a
  // bare name means neither.
  if (node.Attributes.Count() > 0) {
    out += '[';
    for (std::size_t i = 0; i < node.Attributes.Count(); ++i) {
      if (i > 0) out += ',';
      out += node.Attributes.Name(i) + "=" + node.Attributes.Value(i);
    }
    out += ']';
  }
  if (!node.Value.empty()) out += "{" + node.Value + "}";
  // Parentheses appear only for non-leaf nodes, so an element with no children shows no "()".
  if (!node.IsLeaf()) {
    out += '(';
    for (std::size_t i = 0; i < node.Children.Count(); ++i) {
      if (i > 0) out += ' ';
      Dump(node.Children[i], out);
    }
    out += ')';
  }
}

// Top-level nodes are joined with " | ", which makes several roots visible in one string.
std::string Dump(const TGmXML& document) {
  std::string out;
  for (std::size_t i = 0; i < document.Nodes.Count(); ++i) {
    if (i > 0) out += " | ";
    Dump(document.Nodes[i], out);
  }
  return out;
}

// Each call parses into a fresh document, so no case can leak into the next.
std::string Parsed(std::string_view text) {
  TGmXML document;
  document.LoadFromText(text);
  return Dump(document);
}

// The tree is built from Open and CloseElement calls alone and must equal the reference file byte
// for byte.
TEST(XmlDocument, BuildsTheOptionsExampleByteForByte) {
  TGmXML document;
  document.Nodes.Clear();
  document.Nodes.OpenElement("Config");
  document.Nodes.OpenElement("optLangage").SetTextValue("Français.xml");
  document.Nodes.CloseElement();
  document.Nodes.OpenElement("Windows");
  document.Nodes.OpenElement("optWindow_Anim").SetTextValue("184|38|258|368|n");
  document.Nodes.CloseElement();
  document.Nodes.CloseElement();
  document.Nodes.CloseElement();
  // Three CloseElement calls for three open elements bring the insertion point back to none.
  EXPECT_EQ(document.Nodes.CurrentNode, nullptr);

  const std::string expected = test::ReadFile(kData / "options_example.xml");
  EXPECT_EQ(document.XmlText(), expected);

  test::TempDir dir;
  // After saving, the folder must hold exactly one entry, the target, so no temporary file is left
  // behind.
  document.SaveToFile(dir / "ConfigZelmor.xml");
  EXPECT_EQ(test::ReadFile(dir / "ConfigZelmor.xml"), expected);
  // Nothing but the target is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(XmlDocument, BuildsTheWorldFileShapeByteForByte) {
  // The calls the world writer makes, with component XML added through AppendText.
  TGmXML document;
  auto& nodes = document.Nodes;
  nodes.OpenElement("FichierZelmor");
  nodes.OpenElement("Version").SetTextValue("0.9 - 14/03/2024");
  nodes.CloseElement();
  nodes.OpenElement("NbObjets").SetIntegerValue(1);
  nodes.CloseElement();
  nodes.OpenElement("MaterialLibrary");
  // AppendText parses the component text into child nodes under MaterialLibrary, so the writer
  // indents them like built nodes.
  nodes.AppendText(
      "<TGLMaterialLibrary name=\"GLMaterialLibrary1\" type=\"object\">\r\n"
      "<TexturePaths type=\"string\">.</TexturePaths>\r\n</TGLMaterialLibrary>\r\n");
  nodes.CloseElement();
  nodes.OpenElement("Objets");
  TGmXmlNode* objets = nodes.CurrentNode;
  nodes.AppendText(
      "<TMyFreeForm name=\"File\" type=\"object\">"
      "<Position.Coordinates type=\"binary\">0000803F00000040000040400000803F"
      "</Position.Coordinates><NomFichier type=\"string\">teapot.3ds</NomFichier></TMyFreeForm>");
  // A balanced appended text leaves the insertion point on Objets, so the next CloseElement closes
  // Objets itself.
  EXPECT_EQ(nodes.CurrentNode, objets);
  nodes.CloseElement();
  nodes.CloseElement();

  const std::string expected = test::ReadFile(kData / "world_example.xml");
  EXPECT_EQ(document.XmlText(), expected);

  // Reading it back and writing again gives the same bytes.
  TGmXML reread;
  reread.LoadFromFile(kData / "world_example.xml");
  EXPECT_EQ(reread.XmlText(), expected);
  // Paths start below the first root, so "NbObjets" alone reaches the element under FichierZelmor.
  EXPECT_EQ(reread.NodeAtPath("NbObjets")->IntegerValue(), 1);

  // An object element cut out the way the world reader does it keeps its indentation.
  std::string object_text(TGmXmlNodeList::DeclarationText());
  object_text += "\r\n";
  // AppendNodeText adds one node's text after what is already in the string, indented for the
  // node's depth: FichierZelmor is level 0 and Objets level 1, so the object at level 2 gets four
  // spaces and its children six.
  reread.AppendNodeText(object_text, reread.FindNode("Objets")->Children[0]);
  EXPECT_EQ(object_text,
            "<?xml version=\"1.0\"?>\r\n"
            "    <TMyFreeForm name=\"File\" type=\"object\">\r\n"
            "      <Position.Coordinates type=\"binary\">0000803F00000040000040400000803F"
            "</Position.Coordinates>\r\n"
            "      <NomFichier type=\"string\">teapot.3ds</NomFichier>\r\n"
            "    </TMyFreeForm>\r\n");
}

TEST(XmlDocument, TolerantParsing) {
  struct Case {
    const char* input;
    const char* tree;
  };
  // Values keep their spaces and entities as written. Only text between an opening tag and its
  // closing tag becomes a value, so text before a child, outside the root, or in an element left
  // open at the end is dropped.
  const std::vector<Case> cases = {
      {"<Config><a>1</a></Config>", "Config(a{1})"},
      {"<Config>\r\n  <a>1</a>\r\n</Config>\r\n", "Config(a{1})"},
      {"<a> x </a>", "a{ x }"},
      {"<?xml version=\"1.0\"?>\r\n\r\n<a>x</a>", "a{x}"},
      {"<a>x&amp;y > &</a>", "a{x&amp;y > &}"},
      // A missing closing tag nests what follows; a surplus one at top level does nothing.
      {"<a><b>1</a><c>2</c>", "a(b{1} c{2})"},
      {"<a>1</a></a></x><b>2</b>", "a{1} | b{2}"},
      // Closing tag names are not compared.
      {"<a><b>1</x><c>2</y></z>", "a(b{1} c{2})"},
      // Text is kept only between an opening and a closing tag.
      {"lead<a>1<b>2</b>3</a>trail", "a(b{2})"},
      {"<a>1", "a"},
      // Truncated text and stray '<'.
      {"<Config><a>1</a", "Config(a{1})"},
      {"<a>1</a><", "a{1}"},
      {"<a>x < y</a>", "a( y</a)"},
      {"<a>1</a><b", "a{1} | b"},
      {"<", ""},
      {"", ""},
      {"</", ""},
      {"just text", ""},
      // Self-closing tags, comments and empty tags open elements.
      {"<r><a/><b>1</b></r>", "r(a/(b{1}))"},
      {"<!-- note --><a>1</a>", "!-- note --(a{1})"},
      {"<>x</>", "{x}"},
      // Only CR LF pairs go; a lone LF or CR stays in the value.
      {"<a>1\n2</a><b>3\r4</b><c>5\r\n6</c>", "a{1\n2} | b{3\r4} | c{56}"},
      {"<a\r\n b=\"1\">v</a>", "a[b=1]{v}"},
      {"<a>1<\r\n/a><b>2</b><\r\n?x?>", "a{1} | b{2}"},
      {"<a>\r\n</a><b>x</b><\r\n", "a | b{x}"},
  };
  // The input is printed on failure, since the expected trees alone do not show which case broke.
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.input), c.tree) << "input: " << c.input;
}

TEST(XmlDocument, ParsesOpeningTags) {
  struct Case {
    const char* tag;
    const char* tree;
  };
  // Attribute values are trimmed of spaces, repeats are kept in order, an unclosed quote runs to
  // the tag's end, and single quotes stay in the value. A tag with no attributes keeps its whole
  // text as the name, trailing space included, as "Windows " shows.
  const std::vector<Case> cases = {
      {"<TGLDummyCube name=\"Target\" type=\"object\" order=\"2\">",
       "TGLDummyCube[name=Target,type=object,order=2]"},
      {"<Windows >", "Windows "},
      {"<a  x = \" 1 \"   y=\"\">", "a[x=1,y=]"},
      {"<a x=\"1\" x=\"2\">", "a[x=1,x=2]"},
      {"<a x=1 y=\"2\">", "a[x=2]"},
      {"<a x=\"1>", "a[x=1]"},
      {"<a x=\"p=q\">", "a[x=p=q]"},
      {"<a=b>", "a=b"},
      {"<a b c>", "a b c"},
      {"<a x='1'>", "a[x='1']"},
  };
  for (const Case& c : cases) {
    TGmXmlNode node;
    node.ParseTag(c.tag);
    std::string out;
    Dump(node, out);
    EXPECT_EQ(out, c.tree) << "tag: " << c.tag;
  }
  TGmXmlNode node;
  node.ParseTag("<TGLDummyCube name=\"Target\" type=\"object\" order=\"2\" order=\"3\">");
  // With repeated attributes AttributeValue gives the last one, and an empty string for a missing
  // one.
  EXPECT_EQ(node.AttributeValue("order"), "3");
  EXPECT_EQ(node.AttributeValue("missing"), "");
  // OpenTagText rebuilds the tag with every attribute, duplicates included, and CloseTagText uses
  // the name alone.
  EXPECT_EQ(node.OpenTagText(),
            "<TGLDummyCube name=\"Target\" type=\"object\" order=\"2\" order=\"3\">");
  EXPECT_EQ(node.CloseTagText(), "</TGLDummyCube>");
}

TEST(XmlDocument, PathLookups) {
  TGmXML document;
  // On an empty document the lookups give empty text or null.
  EXPECT_EQ(document.TextAtPath("Hints\\Save"), "");
  EXPECT_EQ(document.NodeAtPath("Hints"), nullptr);
  EXPECT_EQ(document.FindNode("Hints"), nullptr);

  document.LoadFromText(
      "<Langue><Hints><Save>Save the world</Save><Open>Open</Open></Hints>"
      "<Windows ><x>1</x></Windows ><Save>top</Save><hints><Save>lower</Save></hints></Langue>"
      "<Other><Hints><Save>second root</Save></Hints></Other>");
  // Path parts are compared exactly and case-sensitively, so "hints" and "Hints" are different
  // elements. Paths start below the first root, so "Langue\\Hints\\Save" fails and the second root
  // is never searched.
  EXPECT_EQ(document.TextAtPath("Hints\\Save"), "Save the world");
  EXPECT_EQ(document.TextAtPath("Save"), "top");
  EXPECT_EQ(document.TextAtPath("hints\\Save"), "lower");
  EXPECT_EQ(document.NodeAtPath("Hints")->Name, "Hints");
  // Empty parts from a leading, doubled or trailing backslash match nothing, and "Windows\\x"
  // misses because the element's name keeps its trailing space.
  for (const char* missing : {"Hints\\Close", "Menus\\Save", "Langue\\Hints\\Save", "\\Hints",
                              "Hints\\\\Save", "Hints\\", "", "Windows\\x", "HINTS\\Save"}) {
    EXPECT_EQ(document.NodeAtPath(missing), nullptr) << missing;
    EXPECT_EQ(document.TextAtPath(missing), "") << missing;
  }
  EXPECT_EQ(document.TextAtPath("Windows \\x"), "1");

  // Pre-order: the deeper Save inside Hints comes before the later top-level one.
  EXPECT_EQ(document.FindNode("Save")->Value, "Save the world");
  // FindNode also tests the first root itself but never a later root, so "Other" is not found.
  EXPECT_EQ(document.FindNode("Langue"), document.Nodes.FirstNode());
  EXPECT_EQ(document.FindNode("Other"), nullptr);
  EXPECT_EQ(document.Nodes.FirstNode()->Children.ChildByName("hints")->Children[0].Value, "lower");
  EXPECT_EQ(document.Nodes.FirstNode()->Children.ChildByName("HINTS"), nullptr);
}

TEST(XmlDocument, WritesValuesUnescapedAndLeavesOutValuesOfParents) {
  TGmXML document;
  // OpenElement also takes a whole opening tag and parses its attributes from it.
  TGmXmlNode& root = document.Nodes.OpenElement("<r kind=\"a&b\">");
  // An element with children is written without its value, so this text never reaches the output.
  root.SetTextValue("not written");
  document.Nodes.OpenElement("v").SetTextValue("1 < 2 & 3 > \"x\"");
  document.Nodes.CloseElement();
  document.Nodes.OpenElement("amp").SetTextValue("&amp; & > x");
  document.Nodes.CloseElement();
  document.Nodes.OpenElement("empty");
  document.Nodes.CloseElement();
  document.Nodes.CloseElement();
  const std::string text = document.XmlText();
  // Nothing is escaped on writing: "<", "&" and quotes go out exactly as stored, and an empty
  // element is written with both tags.
  EXPECT_EQ(text,
            "<?xml version=\"1.0\"?>\r\n<r kind=\"a&b\">\r\n  <v>1 < 2 & 3 > \"x\"</v>\r\n"
            "  <amp>&amp; & > x</amp>\r\n  <empty></empty>\r\n</r>\r\n");
  // A value reads back as written as long as it holds no '<'.
  TGmXML reread;
  // The line holding '<' is removed before reading back, since that '<' would start a tag.
  reread.LoadFromText(ReplaceAll(text, "  <v>1 < 2 & 3 > \"x\"</v>\r\n", ""));
  EXPECT_EQ(reread.TextAtPath("amp"), "&amp; & > x");
  EXPECT_EQ(reread.TextAtPath("empty"), "");
  EXPECT_EQ(reread.Nodes.FirstNode()->AttributeValue("kind"), "a&b");

  // An empty document writes nothing, not even the declaration.
  EXPECT_EQ(TGmXML().XmlText(), "");
}

TEST(XmlDocument, NumberValues) {
  TGmXmlNode node;
  node.SetIntegerValue(-42);
  EXPECT_EQ(node.Value, "-42");
  EXPECT_EQ(node.IntegerValue(), -42);
  node.SetBooleanValue(true);
  // Booleans are written as 1 and 0, and on reading any nonzero integer, such as 2, counts as
  // true.
  EXPECT_EQ(node.Value, "1");
  node.SetBooleanValue(false);
  EXPECT_EQ(node.Value, "0");
  node.SetTextValue("2");
  EXPECT_TRUE(node.BooleanValue());

  struct FloatCase {
    double value;
    const char* text;
  };
  // Floats are written with at most 15 significant digits and no trailing zeros, switching to a
  // capital-E exponent at 1e15 and for the smallest values shown. 0.1f is widened to double first,
  // so its 15-digit form shows the float's error.
  for (const FloatCase& c : std::vector<FloatCase>{{0, "0"},
                                                   {0.1, "0.1"},
                                                   {1.5, "1.5"},
                                                   {-0.25, "-0.25"},
                                                   {100, "100"},
                                                   {1.0 / 3, "0.333333333333333"},
                                                   {2.0 / 3, "0.666666666666667"},
                                                   {123456789012345.0, "123456789012345"},
                                                   {1e15, "1E15"},
                                                   {1e20, "1E20"},
                                                   {0.00001, "0.00001"},
                                                   {1.5e-6, "1.5E-6"},
                                                   {0.1f, "0.100000001490116"}}) {
    node.SetFloatValue(c.value);
    EXPECT_EQ(node.Value, c.text);
    // Reading back must agree to a relative 1e-14, which the 15-digit rounding allows; for 0 the
    // tolerance is exactly 0.
    EXPECT_NEAR(node.FloatValue(), c.value, std::abs(c.value) * 1e-14);
  }
  // Integer reading accepts spaces around the number and a leading plus sign.
  node.SetTextValue(" 12 ");
  EXPECT_EQ(node.IntegerValue(), 12);
  node.SetTextValue("+7");
  EXPECT_EQ(node.IntegerValue(), 7);

  // IntegerValue and BooleanValue both throw ConversionError on empty, non-numeric, fractional,
  // hexadecimal or out-of-range text, and on a space after the sign.
  for (const char* bad : {"", "abc", "1.5", "12abc", "- 1", "99999999999999999999", "0x10"}) {
    node.SetTextValue(bad);
    EXPECT_THROW(node.IntegerValue(), ConversionError) << bad;
    EXPECT_THROW(node.BooleanValue(), ConversionError) << bad;
  }
  // FloatValue rejects a comma separator, inf, nan, overflow past double range and trailing
  // characters.
  for (const char* bad : {"", "1,5", "abc", "inf", "nan", "1e999", "1.5x"}) {
    node.SetTextValue(bad);
    EXPECT_THROW(node.FloatValue(), ConversionError) << bad;
  }
}

TEST(XmlDocument, BuildingAndAppending) {
  TGmXML document;
  // With no insertion point, CloseElement changes nothing.
  document.Nodes.CloseElement();  // none stays none
  EXPECT_EQ(document.Nodes.CurrentNode, nullptr);

  TGmXmlNode& root = document.Nodes.OpenElement("root");
  EXPECT_EQ(root.Parent(), nullptr);
  // The first element opened becomes a root: no parent and level 0.
  EXPECT_EQ(root.Level(), 0u);
  TGmXmlNode& group = document.Nodes.OpenElement("<group id=\"g\">");
  EXPECT_EQ(group.Parent(), &root);
  EXPECT_EQ(group.Level(), 1u);
  // Lone CR and LF go as well as CR LF pairs; a balanced text leaves the insertion point alone.
  document.Nodes.AppendText("<a>1\r2\n3</a>\r\n<b><c>x</c></b>");
  EXPECT_EQ(document.Nodes.CurrentNode, &group);
  // Appended elements get parent links and levels like built ones: c sits under b under group, so
  // it is at level 3.
  EXPECT_EQ(group.Children[1].Children[0].Level(), 3u);
  // An unbalanced text leaves the insertion point inside it.
  document.Nodes.AppendText("<open>");
  EXPECT_EQ(document.Nodes.CurrentNode->Name, "open");
  // Three closings undo "open", group and root in turn, which brings the insertion point back to
  // none.
  document.Nodes.CloseElement();
  document.Nodes.CloseElement();
  document.Nodes.CloseElement();
  EXPECT_EQ(document.Nodes.CurrentNode, nullptr);
  EXPECT_EQ(Dump(document), "root(group[id=g](a{123} b(c{x}) open))");

  // A node's own list starts with the node as insertion point.
  TGmXmlNode& b = group.Children[1];
  b.Children.OpenElement("d").SetTextValue("y");
  EXPECT_EQ(b.Children[1].Parent(), &b);

  // Loading text starts from an empty tree.
  document.LoadFromText("<other></other>");
  EXPECT_EQ(Dump(document), "other");
  // Clear empties the list and also resets the insertion point.
  document.Nodes.Clear();
  EXPECT_EQ(document.Nodes.Count(), 0u);
  EXPECT_EQ(document.Nodes.FirstNode(), nullptr);
  EXPECT_EQ(document.Nodes.CurrentNode, nullptr);
}

TEST(XmlDocument, DeepNestingNeedsNoRecursion) {
  // Unclosed tags nest: a hostile file can make a very deep tree.
  std::string text;
  // Each of the 100000 unclosed <a> tags nests inside the previous one, so z ends up at level
  // 100000.
  for (int i = 0; i < 100000; ++i) text += "<a>";
  text += "<z>end</z>";
  TGmXML document;
  document.LoadFromText(text);
  EXPECT_EQ(document.FindNode("z")->Value, "end");
  EXPECT_EQ(document.FindNode("z")->Level(), 100000u);
  std::string path;
  // Only 99999 "a" parts are needed because the path starts below the first <a>, which is the
  // root.
  for (int i = 0; i < 99999; ++i) path += "a\\";
  EXPECT_EQ(document.TextAtPath(path + "z"), "end");

  TGmXML smaller;
  // Taking the last 6000 characters keeps the 10 of <z>end</z> and 5990 before them: a stray "a>",
  // dropped as text outside any element, then 1996 whole <a> tags. Writing and re-reading that
  // tree must give the same text.
  smaller.LoadFromText(text.substr(text.size() - 3 * 2000));
  const std::string written = smaller.XmlText();
  TGmXML reread;
  reread.LoadFromText(written);
  EXPECT_EQ(reread.XmlText(), written);
  // Both documents are destroyed here without recursion.
}

TEST(XmlDocument, LoadsFiles) {
  test::TempDir dir;
  TGmXML document;
  document.LoadFromFile(kData / "options_example.xml");
  EXPECT_EQ(document.TextAtPath("optLangage"), "Français.xml");
  EXPECT_EQ(document.TextAtPath("Windows\\optWindow_Anim"), "184|38|258|368|n");

  // A 0-byte file keeps the tree.
  test::WriteFile(dir / "empty.xml", "");
  document.LoadFromFile(dir / "empty.xml");
  EXPECT_EQ(document.TextAtPath("optLangage"), "Français.xml");
  // Only a declaration: an empty document.
  test::WriteFile(dir / "declaration.xml", "<?xml version=\"1.0\"?>\r\n");
  document.LoadFromFile(dir / "declaration.xml");
  EXPECT_EQ(document.Nodes.Count(), 0u);

  // Windows-1252 bytes are decoded; every line break goes, lone LF included.
  document.LoadFromFile(kData / "language_cp1252.xml");
  EXPECT_EQ(document.TextAtPath("Hints\\Save"), "Enregistrer le modèle € été");
  // UTF-8 with a byte order mark; a value over two lines runs together.
  test::WriteFile(dir / "bom.xml", "\xEF\xBB\xBF<r>\n<a>été\r\nici</a></r>");
  document.LoadFromFile(dir / "bom.xml");
  EXPECT_EQ(document.TextAtPath("a"), "étéici");

  std::istringstream stream("<r><a>from a stream</a></r>");
  // LoadFromStream replaces the tree like LoadFromFile does.
  document.LoadFromStream(stream);
  EXPECT_EQ(document.TextAtPath("a"), "from a stream");
  std::istringstream empty_stream("");
  // An empty stream, like a 0-byte file, leaves the previous tree in place.
  document.LoadFromStream(empty_stream);
  EXPECT_EQ(document.TextAtPath("a"), "from a stream");

  // A missing file and a folder both throw FileError, which names the path and gives a non-empty
  // fault, and the loaded tree stays as it was.
  for (const std::filesystem::path& bad : {dir / "missing.xml", dir.path()}) {
    try {
      document.LoadFromFile(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const FileError& error) {
      EXPECT_EQ(error.file(), bad.string());
      EXPECT_FALSE(error.fault().empty());
    }
    EXPECT_EQ(document.TextAtPath("a"), "from a stream");
  }
}

TEST(XmlDocument, SavesThroughATemporaryFile) {
  test::TempDir dir;
  TGmXML document;
  document.LoadFromText("<r><a>new</a></r>");

  test::WriteFile(dir / "world.bjt", "old");
  // An existing target file is replaced by the new text.
  document.SaveToFile(dir / "world.bjt");
  EXPECT_EQ(test::ReadFile(dir / "world.bjt"), document.XmlText());

  // A target that cannot be replaced stays as it was, and no temporary file is left.
  std::filesystem::create_directory(dir / "busy.bjt");
  test::WriteFile(dir / "busy.bjt" / "inside", "keep");
  // A folder in the target's place makes the save fail, and the folder's contents stay.
  EXPECT_THROW(document.SaveToFile(dir / "busy.bjt"), FileError);
  EXPECT_EQ(test::ReadFile(dir / "busy.bjt" / "inside"), "keep");
  // A target in a folder that does not exist also fails with FileError.
  EXPECT_THROW(document.SaveToFile(dir / "no folder" / "x.bjt"), FileError);
  // Only world.bjt and busy.bjt remain, so neither failed save left a temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

  std::ostringstream stream;
  document.SaveToStream(stream);
  // SaveToStream writes the same form as the files: declaration, CR LF lines, two spaces per
  // level.
  EXPECT_EQ(stream.str(), "<?xml version=\"1.0\"?>\r\n<r>\r\n  <a>new</a>\r\n</r>\r\n");
}

TEST(XmlTextUtils, NextTokenCutsPipeJoinedValues) {
  std::string text = "184|38|258|368|n";
  EXPECT_EQ(NextToken("|", text), "184");
  EXPECT_EQ(text, "|38|258|368|n");  // the delimiter that ended the token stays
  std::vector<std::string> rest;
  // The loop ends on the first empty token, which NextToken returns once the text is used up.
  for (std::string token = NextToken("|", text); !token.empty(); token = NextToken("|", text)) {
    rest.push_back(token);
  }
  EXPECT_EQ(rest, (std::vector<std::string>{"38", "258", "368", "n"}));
  EXPECT_EQ(text, "");

  text = "||a|||b|";  // empty fields are skipped
  EXPECT_EQ(NextToken("|", text), "a");
  EXPECT_EQ(NextToken("|", text), "b");
  EXPECT_EQ(NextToken("|", text), "");
  // Any character of the delimiter string ends a token, and the delimiter itself is not consumed.
  text = "a b;c";
  EXPECT_EQ(NextToken(" ;", text), "a");
  EXPECT_EQ(NextToken(" ;", text), "b");
  EXPECT_EQ(text, ";c");
}

TEST(XmlTextUtils, ReplaceAllRescansAfterEachReplacement) {
  EXPECT_EQ(ReplaceAll("a\r\nb\r\n", "\r\n", ""), "ab");
  // A replacement's result can join the text before it and be replaced again, so "aab" becomes
  // "ab" and then "b". Text inserted by a replacement is not searched again, so "&" becomes
  // "&amp;" only once.
  EXPECT_EQ(ReplaceAll("aab", "ab", "b"), "b");
  EXPECT_EQ(ReplaceAll("x, y, z", ", ", "|"), "x|y|z");
  // An empty pattern leaves the text unchanged.
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("a&b", "&", "&amp;"), "a&amp;b");
  EXPECT_EQ(ReplaceAll("", "a", "b"), "");
}

}  // namespace
}  // namespace zelmor
