#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "persistence/component_xml.h"
#include "persistence/world_xml_reader.h"
#include "persistence/xml_document.h"
#include "persistence/xml_values.h"
#include "scene/class_registry.h"
#include "scene/object_streaming.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

// What the plain reader makes of a file: the document, then each child of FindNode("Objets")
// converted, or its conversion error.
struct Converted {
  std::vector<ComponentRecord> records;
  std::vector<std::string> errors;
};

Converted ThroughDocument(const std::filesystem::path& file, TGmXML& document) {
  document.LoadFromFile(file);
  Converted out;
  const TGmXmlNode* objects = document.FindNode("Objets");
  if (!objects) return out;
  for (std::size_t i = 0; i < objects->Children.Count(); ++i) {
    try {
      out.records.push_back(ComponentXmlToRecord(objects->Children[i]));
      out.errors.emplace_back();
    } catch (const ConversionError& e) {
      out.records.emplace_back();
      out.errors.emplace_back(e.what());
    }
  }
  return out;
}

Converted ThroughReader(const std::filesystem::path& file, TGmXML& document) {
  WorldXmlObjects objects = LoadWorldXml(file, document);
  if (!objects.converted) {
    // The objects stayed in the document: the caller converts them from there.
    Converted out;
    const TGmXmlNode* found = document.FindNode("Objets");
    for (std::size_t i = 0; found && i < found->Children.Count(); ++i) {
      try {
        out.records.push_back(ComponentXmlToRecord(found->Children[i]));
        out.errors.emplace_back();
      } catch (const ConversionError& e) {
        out.records.emplace_back();
        out.errors.emplace_back(e.what());
      }
    }
    return out;
  }
  Converted out;
  out.records = objects.records;
  out.errors.resize(out.records.size());
  for (const auto& [entry, error] : objects.errors) out.errors.at(entry) = error;
  return out;
}

// The elements outside the objects, as text, so both documents can be compared.
std::string OutsideObjects(TGmXML& document) {
  if (TGmXmlNode* objects = document.FindNode("Objets")) objects->Children.Clear();
  return document.XmlText();
}

// The reader that converts objects while parsing must give the same objects, the same errors
// and the same rest of the document as parsing the whole file and converting its elements,
// including on the broken files the tolerant tokenizer accepts.
TEST(WorldXmlReader, SameObjectsAndErrorsAsTheDocument) {
  const std::string head =
      "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n  <NbObjets>2</NbObjets>\r\n";
  const std::string cube =
      "<TGLCube name=\"Cube\" type=\"object\"><CubeSize type=\"float\">2.5</CubeSize>"
      "<Position.Coordinates type=\"binary\">0000803F00000040\r\n000040400000803F"
      "</Position.Coordinates><Parts type=\"set\">[gpX, gpZ]</Parts>"
      "<Items type=\"list\"><Items.item type=\"longint\">3</Items.item>"
      "<Items.item type=\"string\">a&amp;b&#233;</Items.item></Items>"
      "<Coll type=\"collection\"><Coll.item><A type=\"boolean\">True</A></Coll.item></Coll>"
      "<Untyped>x</Untyped><TGLSphere type=\"inline\" order=\"2\"></TGLSphere></TGLCube>";
  const std::vector<std::string> bodies = {
      head + "  <Objets>\r\n" + cube + cube + "  </Objets>\r\n</FichierZelmor>\r\n",
      // a tag cut by a line break, attributes repeated, a value with a line break
      head +
          "<Objets><TGLCube\r\n name=\"A\" name=\"B\" type=\"object\"><Tag type=\"long\r\nint\">"
          "1\r\n2</Tag></TGLCube></Objets></FichierZelmor>",
      // conversion errors: a bad number, odd hexadecimal, a property after a child, bad "&#"
      head +
          "<Objets><TGLCube type=\"object\"><Tag type=\"longint\">x</Tag></TGLCube>"
          "<TGLCube type=\"object\"><P type=\"binary\">ABC</P></TGLCube>"
          "<TGLCube type=\"object\"><TGLCube type=\"object\"></TGLCube><Tag type=\"longint\">1"
          "</Tag></TGLCube><TGLCube type=\"object\" order=\"z\"></TGLCube>"
          "<TGLCube type=\"object\"><S type=\"string\">&#;</S></TGLCube></Objets>"
          "<Animations>1</Animations></FichierZelmor>",
      // a missing closing tag inside an object: later objects nest inside it
      head +
          "<Objets><TGLCube type=\"object\"><Tag type=\"longint\">1</Tag><TGLCube type=\"object\">"
          "</Objets><TGLSphere type=\"object\"></TGLSphere></Objets></FichierZelmor>",
      // Objets left open: the rest of the file sits inside it
      head + "<Objets><TGLCube type=\"object\"></TGLCube><Animations>1</Animations>",
      // surplus closing tags, text around elements, a second Objets, the root named Objets
      head +
          "</a>text<Objets>v<TGLCube type=\"object\">z</TGLCube></Objets></x></y>"
          "<Objets><TGLSphere type=\"object\"></TGLSphere></Objets>",
      "<Objets><NbObjets>1</NbObjets><TGLCube type=\"object\"></TGLCube></Objets>",
      "<Root></Root><Objets><TGLCube type=\"object\"></TGLCube></Objets>",
      "<Root><MaterialLibrary><Objets>1</Objets></MaterialLibrary><Objets><TGLCube "
      "type=\"object\"></TGLCube></Objets></Root>",
      // not UTF-8: read as Windows-1252
      head +
          "<Objets><TGLCube name=\"Caf\xE9\" type=\"object\"></TGLCube></Objets></FichierZelmor>",
      "",
  };
  test::TempDir dir;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(i);
    const auto file = dir / ("w" + std::to_string(i) + ".bjt");
    test::WriteFile(file, bodies[i]);
    TGmXML plain;
    TGmXML fast;
    const Converted expected = ThroughDocument(file, plain);
    const Converted actual = ThroughReader(file, fast);
    if (i == 0) {
      EXPECT_EQ(expected.records.size(), 2u);
    }
    if (i == 2) {
      EXPECT_EQ(std::count(expected.errors.begin(), expected.errors.end(), ""), 0);
    }
    EXPECT_EQ(actual.errors, expected.errors);
    EXPECT_EQ(actual.records, expected.records);
    EXPECT_EQ(OutsideObjects(fast), OutsideObjects(plain));
  }
}

// Read with classes, the elements become objects without records: the same objects, the same
// rejections (skipped objects) and the same conversion errors, which win over a rejection met
// earlier in the same element.
TEST(WorldXmlReader, ObjectsMadeDirectlyAreThoseOfTheRecords) {
  const ClassRegistry classes = ClassRegistry::SceneClasses();
  const std::string head =
      "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n  <NbObjets>9</NbObjets>\r\n<Objets>";
  const std::string position =
      "<Position.Coordinates type=\"binary\">0000803F00000040000040400000803F"
      "</Position.Coordinates>";
  const std::string objects[] = {
      // properties out of table order, a child with its own child, a name and a tag
      "<TGLDummyCube name=\"G\" type=\"object\"><CubeSize type=\"float\">2.5</CubeSize>" +
          position + "<Tag type=\"smallint\">300</Tag><TGLCube name=\"C\" type=\"object\">" +
          position + "<TGLSphere type=\"object\"><Visible type=\"boolean\">False</Visible>" +
          "</TGLSphere></TGLCube><TGLCube type=\"inline\" order=\"1\"></TGLCube></TGLDummyCube>",
      // rejected: unknown property, unknown class, a value of the wrong kind, a bad child
      "<TGLCube type=\"object\"><Nope type=\"longint\">1</Nope></TGLCube>",
      "<TGLNothing type=\"object\"></TGLNothing>",
      "<TGLCube type=\"object\"><Tag type=\"string\">x</Tag></TGLCube>",
      "<TGLCube type=\"object\"><TGLNothing type=\"object\"></TGLNothing></TGLCube>",
      "<TGLCube type=\"object\"><Position.Coordinates type=\"binary\">00</Position.Coordinates>"
      "</TGLCube>",
      // rejected first, then a conversion error: the error is what counts
      "<TGLCube type=\"object\"><Nope type=\"longint\">1</Nope><Tag type=\"longint\">z</Tag>"
      "</TGLCube>",
      "<TGLNothing type=\"object\"><TGLCube type=\"object\"></TGLCube><Tag type=\"longint\">1"
      "</Tag></TGLNothing>",
      // texts decoded, a name that is not ASCII
      "<TGLCube name=\"Caf&#233;\" type=\"object\"><Material.Texture.Image.PictureFileName "
      "type=\"unknown\">a&amp;b&#233;.png</Material.Texture.Image.PictureFileName></TGLCube>",
  };
  std::string body = head;
  for (const auto& o : objects) body += o;
  body += "</Objets></FichierZelmor>";
  test::TempDir dir;
  const auto file = dir / "w.bjt";
  test::WriteFile(file, body);

  TGmXML plain;
  const Converted expected = ThroughDocument(file, plain);
  TGmXML fast;
  WorldXmlObjects actual = LoadWorldXml(file, fast, &classes);
  ASSERT_TRUE(actual.converted);
  ASSERT_EQ(actual.objects.size(), std::size(objects));
  ASSERT_EQ(expected.records.size(), std::size(objects));
  std::size_t made = 0;
  for (std::size_t i = 0; i < std::size(objects); ++i) {
    SCOPED_TRACE(i);
    const std::string* error = actual.ErrorOf(i);
    EXPECT_EQ(error ? *error : "", expected.errors[i]);
    if (!expected.errors[i].empty()) {
      EXPECT_EQ(actual.objects[i], nullptr);
      continue;
    }
    ObjectPtr reference;
    try {
      reference = ObjectFromRecord(expected.records[i], classes, "test");
    } catch (const FileError&) {
    }
    ASSERT_EQ(actual.objects[i] != nullptr, reference != nullptr);
    if (!reference) continue;
    ++made;
    EXPECT_EQ(ObjectToRecord(*actual.objects[i]), ObjectToRecord(*reference));
  }
  EXPECT_EQ(made, 2u);
  EXPECT_EQ(std::count(expected.errors.begin(), expected.errors.end(), ""), 7);
}

}  // namespace
}  // namespace zelmor
