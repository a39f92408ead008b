/*
 * Feeds 4000 randomly mutated XML texts to TGmXML from a fixed seed, so every run sees the same
 * inputs and a failure repeats. Each round edits one seed document one to six times, parses it,
 * writes it out and requires a second parse of that output to write identical text; the lookups,
 * appending and DecodeTextFile paths need only not crash.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "persistence/text_encoding.h"
#include "persistence/xml_document.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

// Mutated documents from a fixed seed: the parser must never crash or hang, and what it makes of
// any input must write and read back to the same text.
TEST(XmlFuzz, MutatedDocumentsParseAndRoundTrip) {
  const std::filesystem::path data = std::filesystem::path(ZELMOR_TEST_DATA) / "xml";
  const std::vector<std::string> seeds = {
      test::ReadFile(data / "options_example.xml"),
      test::ReadFile(data / "world_example.xml"),
      test::ReadFile(data / "language_cp1252.xml"),
      "<TGLDummyCube name=\"Target\" type=\"object\" order=\"2\"><Parts type=\"set\">[gpX, gpZ]"
      "</Parts><Items type=\"list\"><Items.item type=\"longint\">5</Items.item></Items>"
      "</TGLDummyCube>",
  };
  // Fragments spliced in by the insert edit: markup tokens, every line-ending form, a backslash, a
  // NUL byte and lone bytes above 0x7F.
  const std::vector<std::string> pieces = {"<",
                                           ">",
                                           "</",
                                           "<?",
                                           "\"",
                                           "=",
                                           " ",
                                           "\r\n",
                                           "\n",
                                           "\r",
                                           "\\",
                                           "|",
                                           "<a>",
                                           "</a>",
                                           "<b x=\"1\">",
                                           "&amp;",
                                           std::string(1, '\0'),
                                           "\xE9",
                                           "\xC3"};
  std::mt19937 random(20240314);
  // Returns a value in [0, bound - 1], or 0 when bound is 0; callers pass size() + 1 so an empty
  // text still gets position 0.
  const auto pick = [&](std::size_t bound) {
    return bound == 0 ? std::size_t{0}
                      : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
  };

  for (int round = 0; round < 4000; ++round) {
    std::string text = seeds[pick(seeds.size())];
    const std::size_t mutations = 1 + pick(6);
    for (std::size_t m = 0; m < mutations; ++m) {
      // Five edits: truncate to a prefix, overwrite one byte, insert a fragment, erase up to 8
      // bytes (std::string clamps a count running past the end) or copy a span of up to 39 bytes
      // to another place.
      switch (pick(5)) {
        case 0:
          text.resize(pick(text.size() + 1));
          break;
        case 1:
          if (!text.empty()) text[pick(text.size())] = static_cast<char>(pick(256));
          break;
        case 2:
          text.insert(pick(text.size() + 1), pieces[pick(pieces.size())]);
          break;
        case 3:
          if (!text.empty()) text.erase(pick(text.size()), 1 + pick(8));
          break;
        default: {
          const std::size_t from = pick(text.size() + 1);
          // from may equal size(), and then substr yields an empty string.
          text.insert(pick(text.size() + 1), text.substr(from, pick(40)));
        }
      }
    }

    TGmXML document;
    document.LoadFromText(text);
    // The input itself need not survive; only the parser's own output must be a fixed point of
    // reading and writing.
    const std::string written = document.XmlText();
    TGmXML reread;
    reread.LoadFromText(written);
    ASSERT_EQ(reread.XmlText(), written) << "input: " << text;

    // The lookups and the file reader's path over the same bytes.
    (void)document.TextAtPath("Windows\\optWindow_Anim");
    (void)document.FindNode("Objets");
    if (TGmXmlNode* root = document.Nodes.FirstNode()) {
      std::string part;
      document.AppendNodeText(part, *root);
      document.Nodes.CurrentNode = root;
      document.Nodes.AppendText(text);
    }
    TGmXML decoded;
    decoded.LoadFromText(DecodeTextFile(text));
  }
}

}  // namespace
}  // namespace zelmor
