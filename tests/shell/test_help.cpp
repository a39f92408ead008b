/*
 * Checks the user's guides that ship with the editor, and what pressing F1 does. A static test
 * reads each language file's guide name, parses each guide as XML with ReadGuide, and checks that
 * every link and picture is relative and exists. It also checks that each anchor names an id in
 * its target guide, that both guides share the same ids, and that every shipped picture is used. A
 * fixture replaces the desktop's document opener with a stub that records which windows were
 * visible and not minimised at the moment of opening. Its tests expect all windows minimised while
 * the guide opens and restored afterwards, including when the guide is missing.
 */
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/language_doc.h"
#include "shell_fixture.h"
#include "views/view_form.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::ShellTest;

// What a guide holds: its element ids and the local files and anchors it points at.
struct Guide {
  std::string Error;  // empty when the file is well-formed
  std::string Language;
  std::set<std::string> Ids;
  std::vector<std::string> Links;   // href values
  std::vector<std::string> Images;  // img src values
};

// Reads the file as a stream of XML start elements. A repeated id records only the latest
// duplicate in Error, and a parse error found at the end replaces it. A file that cannot be opened
// returns at once with its Error set.
Guide ReadGuide(const fs::path& file) {
  Guide guide;
  QFile input(QString::fromStdString(file.string()));
  if (!input.open(QIODevice::ReadOnly)) {
    guide.Error = "cannot be read";
    return guide;
  }
  QXmlStreamReader reader(&input);
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes attributes = reader.attributes();
    if (attributes.hasAttribute("id")) {
      const bool fresh = guide.Ids.insert(attributes.value("id").toString().toStdString()).second;
      if (!fresh) guide.Error = "id used twice: " + attributes.value("id").toString().toStdString();
    }
    if (reader.name() == u"html")
      guide.Language = attributes.value("lang").toString().toStdString();
    if (attributes.hasAttribute("href"))
      guide.Links.push_back(attributes.value("href").toString().toStdString());
    if (reader.name() == u"img")
      guide.Images.push_back(attributes.value("src").toString().toStdString());
  }
  if (reader.hasError())
    guide.Error =
        "line " + std::to_string(reader.lineNumber()) + ": " + reader.errorString().toStdString();
  return guide;
}

// The guide each shipped language file names, relative to the program folder.
std::map<std::string, std::string> HelpFiles() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(test::ShippedData() / "Langues")) {
    if (entry.path().extension() != ".xml") continue;
    LanguageDoc language;
    language.LoadFromFile(entry.path());
    files[entry.path().filename().string()] = language.TextAtPath("Help\\HelpFile");
  }
  return files;
}

TEST(UsersGuide, EveryLanguageNamesAWellFormedGuideWhoseLinksAndPicturesExist) {
  const std::map<std::string, std::string> files = HelpFiles();
  ASSERT_EQ(files.size(), 2u);
  std::set<std::string> guides;
  std::set<fs::path> pictures_used;
  std::map<std::string, std::set<std::string>> ids_of;
  // Both languages must name different guides. The ids of each guide are read first, so an anchor
  // into the other guide can be checked as well.
  for (const auto& [language, help_file] : files) guides.insert(help_file);
  ASSERT_EQ(guides.size(), 2u) << "each language has a guide of its own";
  for (const std::string& help_file : guides)
    ids_of[help_file] = ReadGuide(test::ShippedData() / help_file).Ids;

  for (const auto& [language, help_file] : files) {
    SCOPED_TRACE(language + " -> " + help_file);
    ASSERT_FALSE(help_file.empty());
    const fs::path file = test::ShippedData() / help_file;
    ASSERT_TRUE(fs::is_regular_file(file));
    const Guide guide = ReadGuide(file);
    ASSERT_EQ(guide.Error, "");
    EXPECT_EQ(guide.Language, language == "Français.xml" ? "fr" : "en");
    EXPECT_GE(guide.Images.size(), 4u);

    std::vector<std::string> references = guide.Links;
    references.insert(references.end(), guide.Images.begin(), guide.Images.end());
    for (const std::string& reference : references) {
      SCOPED_TRACE(reference);
      // Only relative links: the guide is read from the disk, with no network.
      const QUrl url(QString::fromStdString(reference));
      ASSERT_TRUE(url.isRelative() && !reference.starts_with("/") && !reference.starts_with("//"));
      const std::string target = url.path().toStdString();
      const std::string anchor = url.fragment().toStdString();
      // A reference that is only an anchor, such as "#intro", has an empty path and points into
      // the same guide.
      const fs::path target_file = target.empty() ? file : file.parent_path() / target;
      ASSERT_TRUE(fs::is_regular_file(target_file));
      if (std::find(guide.Images.begin(), guide.Images.end(), reference) != guide.Images.end()) {
        EXPECT_EQ(target_file.extension(), ".png");
        // Compared in canonical form, so "images/a.png" and "../Aide/images/a.png" count as one
        // picture.
        pictures_used.insert(fs::canonical(target_file));
      }
      if (!anchor.empty()) {
        // The key is the target's path relative to the data folder, with forward slashes. It
        // matches a guide only when the language file also names that guide with forward slashes.
        const std::string key = fs::relative(target_file, test::ShippedData()).generic_string();
        ASSERT_TRUE(ids_of.contains(key)) << "anchor into a file that is not a guide";
        EXPECT_TRUE(ids_of[key].contains(anchor));
      }
    }
  }

  // The two guides are translations of each other: the same sections, figures and anchors.
  EXPECT_EQ(ids_of.begin()->second, std::next(ids_of.begin())->second);
  // Every picture shipped with the guides is shown by one of them.
  for (const auto& entry : fs::directory_iterator(test::ShippedData() / "Aide" / "images"))
    EXPECT_TRUE(pictures_used.contains(fs::canonical(entry.path()))) << entry.path();
}

// The guide opens with the editor's windows out of the way: a stub stands for the desktop's
// program and looks at the windows while it "shows" the guide.
class HelpTest : public ShellTest {
 protected:
  struct Opening {
    fs::path Document;
    std::vector<std::string> ShownWindows;
    std::vector<std::string> NotMinimised;
  };

  void SetUp() override {
    ShellTest::SetUp();
    // Copies the shipped guides next to the program under test, where the editor looks them up.
    fs::copy(test::ShippedData() / "Aide", program_ / "Aide", fs::copy_options::recursive);
  }

  void WriteOptions(const std::string& language) {
    fs::create_directories(OptionsFile().parent_path());
    test::WriteFile(OptionsFile(), "<?xml version=\"1.0\"?>\n<Config>\n<optLangage>" + language +
                                       "</optLangage>\n<optPetitsBoutons>0</optPetitsBoutons>\n"
                                       "<optAssociationFichiers>0</optAssociationFichiers>\n"
                                       "</Config>\n");
  }

  TFObjet& StartWithOpener() {
    ShellEnvironment environment = Environment(1280);
    // The stub records the visible top-level windows by object name, and which of them were not
    // minimised, at the moment the editor asks for the guide. It returns true as if the desktop
    // had opened it.
    environment.OpenDocument = [this](const fs::path& document) {
      Opening opening{document, {}, {}};
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        opening.ShownWindows.push_back(window->objectName().toStdString());
        if (!window->isMinimized())
          opening.NotMinimised.push_back(window->objectName().toStdString());
      }
      openings_.push_back(opening);
      return true;
    };
    window_ = std::make_unique<TFObjet>(std::move(environment));
    window_->show();
    return *window_;
  }

  std::vector<QWidget*> ShownWindows() const {
    std::vector<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) shown.push_back(window);
    // Sorted by pointer, so two lists of the same windows compare equal whatever order
    // topLevelWidgets returned them in.
    std::sort(shown.begin(), shown.end());
    return shown;
  }

  std::vector<Opening> openings_;
};

TEST_F(HelpTest, F1OpensTheGuideOfTheLanguageWithEveryWindowMinimisedThenRestoresThem) {
  for (const auto& [language, guide] : std::vector<std::pair<std::string, std::string>>{
           {"English.xml", "Aide/Zelmor-en.html"}, {"Français.xml", "Aide/Zelmor.html"}}) {
    SCOPED_TRACE(language);
    openings_.clear();
    WriteOptions(language);
    TFObjet& window = StartWithOpener();
    // The default placements open three views; one of them is maximised.
    window.View(ViewKind::kVueFace)->showMaximized();
    const std::vector<QWidget*> before = ShownWindows();
    ASSERT_EQ(before.size(), 4u);

    QTest::keyPress(&window, Qt::Key_F1);
    // Three frames while the key may still count as held. Only one opening is expected, so a held
    // F1 must not open the guide again.
    Frame(now_ + 1);
    // Still held on the next frames: the guide was opened for this one press only.
    Frame(now_ + 1);
    Frame(now_ + 1);

    ASSERT_EQ(openings_.size(), 1u);
    EXPECT_EQ(openings_[0].Document, program_ / guide);
    EXPECT_EQ(openings_[0].ShownWindows.size(), 4u);
    // Every window was minimised when the guide opened. Afterwards the same windows are shown
    // again, and the maximised front view is still maximised.
    EXPECT_EQ(openings_[0].NotMinimised, std::vector<std::string>{});
    EXPECT_EQ(ShownWindows(), before);
    for (QWidget* shown : before)
      EXPECT_FALSE(shown->isMinimized()) << shown->objectName().toStdString();
    EXPECT_TRUE(window.View(ViewKind::kVueFace)->isMaximized());
    EXPECT_FALSE(window.View(ViewKind::kPerspective)->isMaximized());
    // Ends this start so that the next language begins with a fresh window.
    TearDown();
  }
}

TEST_F(HelpTest, AMissingGuideOpensNothingAndTheWindowsComeBack) {
  WriteOptions("English.xml");
  fs::remove_all(program_ / "Aide");
  TFObjet& window = StartWithOpener();
  const std::vector<QWidget*> before = ShownWindows();

  QTest::keyPress(&window, Qt::Key_F1);
  Frame(1);

  // With the Aide folder removed the opener is never called, yet the windows must still come back
  // unminimised.
  EXPECT_TRUE(openings_.empty());
  EXPECT_EQ(ShownWindows(), before);
  for (QWidget* shown : before) EXPECT_FALSE(shown->isMinimized());
}

}  // namespace
}  // namespace zelmor
