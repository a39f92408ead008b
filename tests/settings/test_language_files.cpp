/*
 * Checks the language files shipped with the program, in the data/Langues folder found from
 * ZELMOR_TEST_DATA. kKeys lists the keys the tests hold the shipped files to. Each file must be
 * valid UTF-8 and give a non-empty, single-line text without ampersands for every key. The window
 * tables may only use listed keys, and the tip and tutorial counts must match their numbered
 * entries. Both files must hold exactly the same leaf paths, nothing outside kKeys but the
 * numbered Tips and Help entries, and be the only two that ListLanguages reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "base/file_names.h"
#include "base/text.h"
#include "persistence/text_encoding.h"
#include "persistence/xml_document.h"
#include "settings/language_doc.h"
#include "settings/language_texts.h"
#include "settings/window_texts.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

// Goes up two parent_path steps from ZELMOR_TEST_DATA, then down into data/Langues.
const std::filesystem::path kLanguages =
    std::filesystem::path(ZELMOR_TEST_DATA).parent_path().parent_path() / "data" / "Langues";

// Every key the editor looks up, by section.
constexpr std::string_view kKeys[] = {
    "Title",
    "LanguageName",
    "LanguageCode",
    "Divers\\ChooseLanguage",
    "Hints\\About",
    "Hints\\AddObject",
    "Hints\\Animations",
    "Hints\\BigButtons",
    "Hints\\Cancel",
    "Hints\\Choose",
    "Hints\\ChooseBackColor",
    "Hints\\Exit",
    "Hints\\ExportAsAVI",
    "Hints\\ExportAsBMP",
    "Hints\\ExportAsMesh",
    "Hints\\ExportAsPOV",
    "Hints\\ExportAsGltf",
    "Hints\\ExportAsHtml",
    "Hints\\ExportAsVRML",
    "Hints\\FileAssociation",
    "Hints\\FilesDir",
    "Hints\\FrontView",
    "Hints\\Help",
    "Hints\\Language",
    "Hints\\LeftView",
    "Hints\\Modify",
    "Hints\\New",
    "Hints\\OK",
    "Hints\\Open",
    "Hints\\OpenAnimation",
    "Hints\\OpenEither",
    "Hints\\OpenObject",
    "Hints\\PerspectiveView",
    "Hints\\PovAnimation",
    "Hints\\PovStillScene",
    "Hints\\PressEscapeToStopRecord",
    "Hints\\RecordFinish",
    "Hints\\RightView",
    "Hints\\Save",
    "Hints\\SaveAs",
    "Hints\\Setting",
    "Hints\\ShowHideGrid",
    "Hints\\SmallButtons",
    "Hints\\TopView",
    "Hints\\Tutorials",
    "MenuObjet\\Cube",
    "MenuObjet\\Sphere",
    "MenuObjet\\Cylindre",
    "MenuObjet\\Cone",
    "MenuObjet\\Tore",
    "MenuObjet\\Dodecahedre",
    "MenuObjet\\Octahedron",
    "MenuObjet\\Teapot",
    "MenuObjet\\ImportObject",
    "MenuObjet\\ImportFile",
    "popup\\Undo",
    "popup\\Redo",
    "popup\\Properties",
    "popup\\ObjectColor",
    "popup\\ObjectTexture",
    "popup\\TransparentTexture",
    "popup\\Transparency",
    "popup\\ToreMinorRadius",
    "popup\\Copy",
    "popup\\Paste",
    "popup\\Delete",
    "popup\\Rename",
    "popup\\Group",
    "popup\\Ungroup",
    "popup\\UngroupAll",
    "popup\\JoinGroup",
    "popup\\SeparateFromGroup",
    "popup\\SelectAll",
    "popup\\ScaleAll",
    "popup\\ScaleAllText",
    "PropertiesWindow\\PitchAngle",
    "PropertiesWindow\\TurnAngle",
    "PropertiesWindow\\RollAngle",
    "PropertiesWindow\\ResetRotations",
    "PropertiesWindow\\PositionX",
    "PropertiesWindow\\PositionY",
    "PropertiesWindow\\PositionZ",
    "PropertiesWindow\\ScaleX",
    "PropertiesWindow\\ScaleY",
    "PropertiesWindow\\ScaleZ",
    "PropertiesWindow\\DimX",
    "PropertiesWindow\\DimY",
    "PropertiesWindow\\DimZ",
    "Animations\\AddFrame",
    "Animations\\Animation",
    "Animations\\Cancel",
    "Animations\\ChooseNextAnimation",
    "Animations\\ChooseSound",
    "Animations\\Close",
    "Animations\\CollapseAll",
    "Animations\\Delete",
    "Animations\\DeleteAll",
    "Animations\\DeleteAnimation",
    "Animations\\DeleteFrame",
    "Animations\\DeleteSound",
    "Animations\\ExpandAll",
    "Animations\\Frame",
    "Animations\\FramesLength",
    "Animations\\Loop",
    "Animations\\NewAnimation",
    "Animations\\OK",
    "Animations\\Read",
    "Animations\\ReplaceSound",
    "Animations\\SoundFiles",
    "Animations\\Speed",
    "Animations\\Stop",
    "Animations\\UpdateFrame",
    "Undo\\Move",
    "Undo\\Rotate",
    "Undo\\Scale",
    "Undo\\DeleteSound",
    "Undo\\DeleteAll",
    "Undo\\RenameAnimation",
    "Undo\\MoveFrame",
    "Undo\\MoveAnimation",
    "Boites\\Objects",
    "Boites\\Animations",
    "Boites\\All",
    "Divers\\SaveChanges",
    "Divers\\Recover",
    "Divers\\NoOpenGL",
    "Divers\\NoTutorialPlayer",
    "Divers\\ReplaceFile",
    "Divers\\ExportLeftOut",
    "Page\\Language",
    "Page\\Pages",
    "Page\\Play",
    "Page\\Pause",
    "Page\\Speed",
    "Page\\Time",
    "Page\\Animation",
    "Page\\Mute",
    "Page\\Unmute",
    "Page\\Home",
    "Page\\MadeWith",
    "Page\\NoWebGL",
    "Page\\Loading",
    "Page\\Failed",
    "Divers\\UngroupWouldDistort",
    "Divers\\DeleteSelectedObject",
    "Divers\\EditNewName",
    "Divers\\RenameObject",
    "Divers\\IDontFindTheFile",
    "Divers\\MustBeInSameDir",
    "Divers\\NoFileAssociationFor",
    "Divers\\Open",
    "Divers\\File",
    "Divers\\Objects",
    "Divers\\Animations",
    "Divers\\End",
    "Clavier\\Key",
    "Clavier\\KeyIsDown",
    "Clavier\\C",
    "Clavier\\Ctrl",
    "Clavier\\Shift",
    "Clavier\\Alt",
    "Help\\Count",
    "Help\\HelpFile",
    "Help\\DidacticielDir",
    "Tips\\Count",
};

// Every leaf path of a document, numbered entries included.
void CollectLeaves(const TGmXmlNode& node, const std::string& prefix, std::set<std::string>& out) {
  // Child paths are joined with a backslash, as TextAtPath expects. Children of the node passed in
  // get no prefix, so for the root they give paths such as "Title".
  for (std::size_t i = 0; i < node.Children.Count(); ++i) {
    const TGmXmlNode& child = node.Children[i];
    const std::string path = prefix.empty() ? child.Name : prefix + "\\" + child.Name;
    // Only leaves are recorded, so a section such as Hints is never taken for a key.
    if (child.IsLeaf()) {
      out.insert(path);
    } else {
      CollectLeaves(child, path, out);
    }
  }
}

// Runs once per shipped file name given by the instantiation below.
class ShippedLanguage : public testing::TestWithParam<std::string_view> {};

TEST_P(ShippedLanguage, HoldsEveryKeyWithAText) {
  const std::filesystem::path file = kLanguages / std::string(GetParam());
  // The raw bytes are checked before parsing, so an encoding fault cannot be hidden by the reader.
  EXPECT_TRUE(IsValidUtf8(test::ReadFile(file)));
  LanguageDoc doc;
  doc.LoadFromFile(file);
  for (const std::string_view key : kKeys) {
    const std::string text = doc.TextAtPath(key);
    EXPECT_FALSE(text.empty()) << key;
    // Lines of the file run together on reading, and nothing is decoded.
    EXPECT_EQ(text.find_first_of("\r\n\t"), std::string::npos) << key;
    EXPECT_EQ(text.find('&'), std::string::npos) << key;
  }

  // The window tables only name keys of the list.
  for (const auto table : {MainWindowTexts(), AnimationWindowTexts()}) {
    // Each widget's key must be in kKeys, so the per-file check above covers every text the
    // windows show.
    for (const WidgetText& text : table) {
      EXPECT_NE(std::find(std::begin(kKeys), std::end(kKeys), text.Key), std::end(kKeys))
          << text.ObjectName;
    }
  }
  // Each option window's caption key must have text in this file, whether or not kKeys lists it.
  for (const OptionWindow window : kOptionWindows) {
    EXPECT_FALSE(doc.TextAtPath(WindowCaptionKey(window)).empty());
  }

  // At least ten tips are needed. Tips\Count must read exactly as its parsed value prints, so " 7
  // " or "-3" would fail. Every tip from 1 to the count must have text, and the one after must not
  // exist.
  const int tips = CountAtPath(doc, "Tips\\Count");
  EXPECT_GE(tips, 10);
  EXPECT_EQ(doc.TextAtPath("Tips\\Count"), std::to_string(tips));
  for (int i = 1; i <= tips; ++i) EXPECT_FALSE(TipText(doc, i).empty()) << i;
  EXPECT_EQ(TipText(doc, tips + 1), "");

  // Help\Count follows the same rule. Each numbered Help entry, HelpFile and DidacticielDir must
  // be accepted by PathInFolder against the folder "/p".
  const int tutorials = CountAtPath(doc, "Help\\Count");
  EXPECT_EQ(doc.TextAtPath("Help\\Count"), std::to_string(tutorials));
  for (int i = 1; i <= tutorials; ++i) {
    EXPECT_TRUE(PathInFolder("/p", doc.TextAtPath("Help\\" + std::to_string(i))));
  }
  EXPECT_TRUE(PathInFolder("/p", doc.TextAtPath("Help\\HelpFile")));
  EXPECT_TRUE(PathInFolder("/p", doc.TextAtPath("Help\\DidacticielDir")));
}

// Both shipped files must pass every check above.
INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguage, testing::Values("Français.xml", "English.xml"));

TEST(ShippedLanguages, BothHoldTheSameKeysAndAreListed) {
  std::set<std::string> french, english;
  LanguageDoc doc;
  doc.LoadFromFile(kLanguages / "Français.xml");
  // FirstNode of the parsed document is the root, whose leaves give the key paths.
  CollectLeaves(*doc.Document().Nodes.FirstNode(), "", french);
  doc.LoadFromFile(kLanguages / "English.xml");
  CollectLeaves(*doc.Document().Nodes.FirstNode(), "", english);
  EXPECT_EQ(french, english);
  // Nothing but the listed keys and the numbered entries.
  for (const std::string& path : french) {
    // A numbered entry sits under Tips or Help and ends in a digit, so "Tips\Count" counts only
    // because kKeys lists it.
    const bool numbered = (path.starts_with("Tips\\") || path.starts_with("Help\\")) &&
                          std::isdigit(static_cast<unsigned char>(path.back()));
    const bool listed = std::find(std::begin(kKeys), std::end(kKeys), path) != std::end(kKeys);
    EXPECT_TRUE(numbered || listed) << path;
  }

  // The shipped folder must list exactly these two files, English first.
  const std::vector<LanguageEntry> entries = ListLanguages(kLanguages);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].DisplayName, "English");
  EXPECT_EQ(entries[1].DisplayName, "Français");
}

}  // namespace
}  // namespace zelmor
