/*
 * Starts the editor's main window through the ShellTest fixture, usually after writing a user
 * options file, and checks it from outside: its named widgets and toolbars, the button size chosen
 * for each screen width, the first-run language choice, the options file written at close, and the
 * view windows opening, closing and reopening. Time is driven by the fixture's Frame calls rather
 * than a real clock, except in the test that lets the window's own timer run. Scripted dialog
 * classes stand in for the user: they answer requests from a queue and record each request, and
 * two subclasses also observe or act on the window while a dialog is up. Expected texts come from
 * the shipped English language file, so the tests do not depend on the translation wording.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "persistence/world_files.h"
#include "scene/camera.h"
#include "settings/language_doc.h"
#include "shell/view_windows.h"
#include "shell_fixture.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"
#include "world/my_free_form.h"

namespace zelmor {
namespace {

using test::kNoViews;
using test::ShellTest;

// Loads the shipped English language file again on each call and returns the text at a
// backslash-separated key path, so a check can compare widget text against the translation instead
// of a hard-coded string.
std::string EnglishText(std::string_view key) {
  LanguageDoc english;
  english.LoadFromFile(test::ShippedData() / "Langues" / "English.xml");
  return english.TextAtPath(key);
}

TEST_F(ShellTest, EveryComponentIsThereUnderItsName) {
  // Small buttons off, and an empty views argument leaves the default placements, which open the
  // perspective, front and left views, as the views table near the end of this test confirms.
  WriteUserOptions("0", "");
  TFObjet& window = Start();

  // findChild searches the whole widget tree under the window, so these names may sit at any
  // depth; the streamed name tells which lookup failed.
  for (const char* name : {"PanelBarreDOutils",
                           "ToolBar3",
                           "ToolBar1",
                           "Panel1",
                           "Panel2",
                           "Panel3",
                           "Panel4",
                           "ComboBox1",
                           "Label1",
                           "Image1",
                           "PopupMenu_Objet",
                           "PopupMenu_Ouvrir",
                           "PopupMenu_Enregistrer",
                           "PopupMenu_Didacticiel",
                           "PopupMenu_Scene",
                           "mnouvrirobjet1",
                           "mnouvriranim1",
                           "mnouvrirtout1",
                           "mnEnregistrer",
                           "mnEnregistrerSous",
                           "mnEnregistrerMesh",
                           "mnEnregistrerPOV",
                           "mnExportGltf",
                           "mnEnregistrerVRML",
                           "mnEnregistrerAvi",
                           "mnEnregistrerBmps",
                           "mnCouleurFond",
                           "mnGrille"})
    EXPECT_NE(window.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;

  // ToolBar3's buttons left to right, separators included; ToolBar1 holds the other three.
  auto buttons = [&](const char* bar_name) {
    // The names are collected in the order of the bar's actions, which is the order the buttons
    // appear left to right.
    std::vector<std::string> names;
    const auto* bar = window.findChild<QToolBar*>(QString::fromLatin1(bar_name));
    for (QAction* action : bar->actions()) {
      QWidget* widget = bar->widgetForAction(action);
      // A separator is recorded as "|" so the expected lists also fix where each group of buttons
      // ends.
      names.push_back(action->isSeparator() ? "|" : widget->objectName().toStdString());
    }
    return names;
  };
  EXPECT_EQ(buttons("ToolBar3"),
            (std::vector<std::string>{
                "ToolButton_Quitter", "|", "ToolButton_Nouveau", "ToolButton_Ouvrir",
                "ToolButton_Enregistrer", "|", "ToolButton_Objet", "|", "ToolButton_Perspective",
                "ToolButton_VueFace", "ToolButton_VueGauche", "ToolButton_VueDroite",
                "ToolButton_VueDessus", "|", "ToolButton_Anim", "|", "ToolButton_Config",
                "ToolButton_Annuler", "ToolButton_Refaire"}));
  EXPECT_EQ(buttons("ToolBar1"),
            (std::vector<std::string>{"ToolButton_Didacticiel", "ToolButton_Aide",
                                      "ToolButton_APropos"}));

  // The drop-down buttons and their menus; the view and animation toggles are check buttons.
  const std::vector<std::pair<const char*, const char*>> drop_downs = {
      {"ToolButton_Ouvrir", "PopupMenu_Ouvrir"},
      {"ToolButton_Enregistrer", "PopupMenu_Enregistrer"},
      {"ToolButton_Objet", "PopupMenu_Objet"},
      {"ToolButton_Didacticiel", "PopupMenu_Didacticiel"}};
  for (const auto& [button, menu] : drop_downs) {
    const auto* tool = window.findChild<QToolButton*>(QString::fromLatin1(button));
    // ASSERT rather than EXPECT, because the next line dereferences the button.
    ASSERT_NE(tool, nullptr) << button;
    ASSERT_NE(tool->menu(), nullptr) << button;
    EXPECT_EQ(tool->menu()->objectName(), QString::fromLatin1(menu));
  }
  // These lookups are not checked for null because every one of these names was already found
  // among ToolBar3's buttons above.
  for (const char* toggle : {"ToolButton_Perspective", "ToolButton_VueFace", "ToolButton_VueGauche",
                             "ToolButton_VueDroite", "ToolButton_VueDessus", "ToolButton_Anim"})
    EXPECT_TRUE(window.findChild<QToolButton*>(QString::fromLatin1(toggle))->isCheckable())
        << toggle;
  // Tutorials and help are created disabled and stay so; help is reached through F1.
  EXPECT_FALSE(window.findChild<QToolButton*>("ToolButton_Didacticiel")->isEnabled());
  EXPECT_FALSE(window.findChild<QToolButton*>("ToolButton_Aide")->isEnabled());

  // Fixed geometry: the panel is 36 pixels high and the image is 32 by 32.
  EXPECT_EQ(window.findChild<QWidget*>("Panel1")->height(), 36);
  EXPECT_EQ(window.findChild<QWidget*>("Image1")->size(), QSize(32, 32));
  // The axis letters as drawn: each label holds pixels of its axis's colour.
  const std::vector<std::pair<char, QColor>> axes = {
      {'X', QColor(255, 0, 0)}, {'Y', QColor(0, 255, 0)}, {'Z', QColor(0, 0, 255)}};
  for (const auto& [axis, colour] : axes) {
    // The check box and label names are built from the axis letter, for example 'Y' gives
    // "CheckBox_Y" and "Label_Y".
    const auto* box = window.findChild<QCheckBox*>(QStringLiteral("CheckBox_") + QChar(axis));
    ASSERT_NE(box, nullptr) << axis;
    EXPECT_TRUE(box->isChecked()) << axis;
    auto* letter = window.findChild<QLabel*>(QStringLiteral("Label_") + QChar(axis));
    ASSERT_NE(letter, nullptr) << axis;
    EXPECT_EQ(letter->text(), QString(QChar(axis)));
    // grab renders the label into an image, so this checks the colour the letter is actually drawn
    // in, not just a palette setting.
    const QImage drawn = letter->grab().toImage();
    int near = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) {
        const QColor c = drawn.pixelColor(x, y);
        // A pixel counts when each of its channels is within 60 of the axis colour; for X, a pixel
        // of (230, 30, 20) differs by 25, 30 and 20 and counts, which tolerates antialiased edges.
        if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
            std::abs(c.blue() - colour.blue()) < 60)
          ++near;
      }
    // More than four matching pixels are needed, so a single stray pixel does not pass.
    EXPECT_GT(near, 4) << axis;
  }
  const auto* label = window.findChild<QLabel*>("Label1");
  EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(label->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_TRUE(window.findChild<QAction*>("mnGrille")->isChecked());
  // Only the combo box's direct parent is checked, which must be Panel3.
  EXPECT_EQ(window.findChild<QComboBox*>("ComboBox1")->parent()->objectName(), "Panel3");

  // The cameras as placed at start.
  const MainScene& scene = window.Session().Scene();
  // The perspective camera sits at (1, 2, 15) with scale 1; each of the other four sits 100 units
  // out on one axis with scale 0.3, the left view at +100 and the right view at -100 on x.
  const std::vector<std::tuple<const TGLCamera*, glm::vec3, float>> cameras = {
      {&scene.GLCamera_Perspective(), {1, 2, 15}, 1.0f},
      {&scene.GLCamera_VueFace(), {0, 0, 100}, 0.3f},
      {&scene.GLCamera_VueGauche(), {100, 0, 0}, 0.3f},
      {&scene.GLCamera_VueDroite(), {-100, 0, 0}, 0.3f},
      {&scene.GLCamera_VueDessus(), {0, 100, 0}, 0.3f}};
  for (const auto& [camera, position, scale] : cameras) {
    EXPECT_EQ(camera->Position.AsAffine(), position) << camera->Name;
    EXPECT_FLOAT_EQ(camera->SceneScale, scale) << camera->Name;
  }

  // The views the default placements mark open, under their names, with their toggles pressed.
  const std::vector<std::tuple<ViewKind, const char*, const char*, bool>> views = {
      {ViewKind::kPerspective, "Form_Perspective", "GLSceneViewer_Perspective", true},
      {ViewKind::kVueFace, "Form_VueFace", "GLSceneViewer_VueFace", true},
      {ViewKind::kVueDroite, "Form_VueDroite", "GLSceneViewer_VueDroite", false},
      {ViewKind::kVueGauche, "Form_VueGauche", "GLSceneViewer_VueGauche", true},
      {ViewKind::kVueDessus, "Form_VueDessus", "GLSceneViewer_VueDessus", false}};
  // A view expected closed must have no window and a released toggle; continue then skips the name
  // checks, which would dereference a null view.
  for (const auto& [kind, form, viewer, open] : views) {
    EXPECT_EQ(window.View(kind) != nullptr, open) << form;
    EXPECT_EQ(window.Controller().Views().ToggleButtonPressed(kind), open) << form;
    if (!open) continue;
    EXPECT_EQ(window.View(kind)->objectName(), QString::fromLatin1(form));
    EXPECT_NE(window.View(kind)->findChild<QWidget*>(QString::fromLatin1(viewer)), nullptr);
  }
  // The options the fixture writes name English.xml, as the close-time file in a later test shows,
  // so the title matches the English text.
  EXPECT_EQ(window.View(ViewKind::kVueFace)->windowTitle().toStdString(),
            EnglishText("Hints\\FrontView"));

  // Start-up is over: the frame loop and the views take input.
  EXPECT_FALSE(window.Controller().Shell().StartingOrClosing);
  // Neither the starting-or-closing flag nor the busy state may remain set after Start, or frames
  // and input would be held back; FirstRun is false because an options file already existed.
  EXPECT_FALSE(window.Session().State().Occupe());
  EXPECT_FALSE(window.Controller().Shell().FirstRun);
}

// Client height is always button size plus 39 (32 gives 71, 46 gives 85), and the strip is button
// size plus 2.
struct ToolbarCase {
  int screen_width;
  const char* option;   // optPetitsBoutons in the file
  int button;           // expected button size
  int client_height;    // expected client height
  const char* written;  // optPetitsBoutons written at close
};

// Cases named by what they hold, not by their bytes (which hold addresses).
void PrintTo(const ToolbarCase& c, std::ostream* out) {
  *out << c.screen_width << "px_option" << c.option;
}

// Each instantiated case runs the whole start, check and close sequence once, with its own
// ToolbarCase.
class ToolbarLayout : public ShellTest, public ::testing::WithParamInterface<ToolbarCase> {};

TEST_P(ToolbarLayout, ButtonSizeFollowsTheOptionFromEightHundredPixelsOn) {
  const ToolbarCase c = GetParam();
  WriteUserOptions(c.option, kNoViews);
  TFObjet& window = Start(c.screen_width);

  EXPECT_EQ(window.Controller().ButtonSize(), c.button);
  // The in-memory option must already hold the value that will be written at close, so the forcing
  // of small buttons happens at start and not only when the file is written.
  EXPECT_EQ(window.Session().Options.SmallButtons, std::string(c.written) == "1");
  // A strip across the top of the screen.
  EXPECT_EQ(window.pos(), QPoint(0, 0));
  EXPECT_EQ(window.width(), c.screen_width);
  EXPECT_EQ(window.height(), c.client_height);
  EXPECT_EQ(window.findChild<QWidget*>("PanelBarreDOutils")->height(), c.button + 2);
  const auto* quit = window.findChild<QToolButton*>("ToolButton_Quitter");
  EXPECT_EQ(quit->size(), QSize(c.button, c.button));
  // The icons come from the strip of that size: 21 square icons.
  ASSERT_EQ(window.Controller().ImageListBoutons().size(), 25u);
  const QList<QSize> sizes = window.Controller().ImageListBoutons()[3].availableSizes();
  ASSERT_FALSE(sizes.isEmpty());
  EXPECT_EQ(sizes.front(), QSize(c.button, c.button));
  // Every button of both toolbars lies whole inside the strip, where a click reaches it.
  QCoreApplication::processEvents();
  for (const char* bar : {"ToolBar3", "ToolBar1"})
    for (QToolButton* button :
         window.findChild<QToolBar*>(bar)->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
      // qt_toolbar_ext_button is QToolBar's overflow button, which becomes visible only when
      // buttons do not fit, so a visible one means the strip overflowed.
      if (button->objectName() == "qt_toolbar_ext_button") {
        EXPECT_FALSE(button->isVisible()) << bar << " overflows";
        continue;
      }
      EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
      // The button's origin is mapped into window coordinates; QRect::right() is left + width - 1,
      // so the last allowed column is screen_width - 1.
      const QRect at(button->mapTo(&window, QPoint(0, 0)), button->size());
      EXPECT_GE(at.left(), 0) << button->objectName().toStdString();
      EXPECT_LE(at.right(), c.screen_width - 1) << button->objectName().toStdString();
    }

  window.close();
  // Closing the window writes the options file, which is read back to check the written
  // optPetitsBoutons.
  const std::string written = test::ReadFile(OptionsFile());
  EXPECT_NE(written.find(std::string("<optPetitsBoutons>") + c.written + "</optPetitsBoutons>"),
            std::string::npos)
      << written;
}

// Below 800 pixels (799 and 640) buttons are small and the written option becomes 1 whatever was
// read; from 800 on the option is written back unchanged. In these rows large buttons appear only
// from 1024, so 800 and 860 with option 0 still get 32-pixel buttons.
INSTANTIATE_TEST_SUITE_P(
    ScreenWidths, ToolbarLayout,
    ::testing::Values(ToolbarCase{799, "0", 32, 71, "1"},
                      // Large buttons do not all fit in 800 pixels: the
                      // strip uses small ones and keeps the option.
                      ToolbarCase{800, "0", 32, 71, "0"}, ToolbarCase{800, "1", 32, 71, "1"},
                      ToolbarCase{860, "0", 32, 71, "0"}, ToolbarCase{1024, "0", 46, 85, "0"},
                      ToolbarCase{1280, "0", 46, 85, "0"}, ToolbarCase{1280, "1", 32, 71, "1"},
                      ToolbarCase{640, "0", 32, 71, "1"}));

// Records, when the language list opens, whether any view window exists yet.
class ChooserDialogs : public test::ScriptedDialogs {
 public:
  std::optional<int> Language(const LanguageRequest& request) override {
    // Visible top-level Form_ widgets are counted even before the window pointer is set, and views
    // the window reports are counted too; a view found by both loops adds two, which still fails
    // the test's check of zero.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName().startsWith("Form_") && widget->isVisible()) ++views_at_chooser;
    for (ViewKind kind : kViewKinds)
      if (window && window->View(kind)) ++views_at_chooser;
    ++chooser_openings;
    // After recording, the answer still comes from the queued script.
    return ScriptedDialogs::Language(request);
  }
  // Set by the test after the window is constructed; stays null until then, so the second loop in
  // Language is skipped before that point.
  TFObjet* window = nullptr;
  int views_at_chooser = 0;
  int chooser_openings = 0;
};

// The locale of the test's user, put back afterwards.
class SystemLanguage {
 public:
  // Each variable is saved and then unset, and LANG alone is set, so any locale lookup based on
  // these variables sees only the given language; saved_ keeps the same index order as kNames.
  explicit SystemLanguage(const char* lang) {
    for (const char* name : kNames) {
      saved_.push_back(qgetenv(name));
      qunsetenv(name);
    }
    qputenv("LANG", lang);
  }
  ~SystemLanguage() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      // qgetenv returns a null array for a variable that was not set, so such a variable is unset
      // again rather than set to empty.
      if (saved_[i].isNull())
        qunsetenv(kNames[i]);
      else
        qputenv(kNames[i], saved_[i]);
    }
  }

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<QByteArray> saved_;
};

TEST_F(ShellTest, FirstRunChoosesTheLanguageBeforeAnyViewAndWritesTheOptionsAtClose) {
  // No options file may exist beforehand; its absence is what makes this a first run.
  ASSERT_FALSE(std::filesystem::exists(OptionsFile()));
  const SystemLanguage french("fr_FR.UTF-8");
  ChooserDialogs chooser;
  // The person picks English although the system speaks French.
  chooser.Queue(0);
  TFObjet window([&] {
    ShellEnvironment environment = Environment(1280);
    environment.UserDialogs = &chooser;
    return environment;
  }());
  // FirstRun is already set after construction; the language list opens during show, which is why
  // chooser.window is set between the two.
  EXPECT_TRUE(window.Controller().Shell().FirstRun);
  chooser.window = &window;
  window.show();

  EXPECT_EQ(chooser.chooser_openings, 1);
  EXPECT_EQ(chooser.views_at_chooser, 0);
  EXPECT_TRUE(chooser.AllAnswered());
  EXPECT_TRUE(chooser.Messages().empty());
  EXPECT_TRUE(chooser.FileRequests().empty());
  // The list offers English and Français, with index 1 preselected because LANG is French.
  ASSERT_EQ(chooser.LanguageRequests().size(), 1u);
  EXPECT_EQ(chooser.LanguageRequests()[0].names, (std::vector<std::string>{"English", "Français"}));
  EXPECT_EQ(chooser.LanguageRequests()[0].selected, 1);
  // The chosen language is in use, and the default views are open after the choice.
  EXPECT_EQ(window.Session().Options.LanguageFile, "English.xml");
  EXPECT_EQ(window.findChild<QLabel*>("Label1")->text().toStdString(), EnglishText("Tips\\1"));
  EXPECT_NE(window.View(ViewKind::kPerspective), nullptr);
  EXPECT_EQ(window.View(ViewKind::kPerspective)->windowTitle().toStdString(),
            EnglishText("Hints\\PerspectiveView"));
  // Kept at once, before anything else can end the editor.
  ASSERT_TRUE(std::filesystem::exists(OptionsFile()));
  EXPECT_NE(test::ReadFile(OptionsFile()).find("<optLangage>English.xml</optLangage>"),
            std::string::npos);

  window.close();
  ASSERT_TRUE(std::filesystem::exists(OptionsFile()));
  // The document writer's layout: two spaces a level, CR LF line ends.
  const std::vector<std::string> expected_lines = {
      "<?xml version=\"1.0\"?>",
      "<Config>",
      "  <optCheminFichiers>" + (program_ / "Fichiers").string() + "</optCheminFichiers>",
      "  <optLangage>English.xml</optLangage>",
      "  <optCouleurFond>16711680</optCouleurFond>",
      "  <optPetitsBoutons>0</optPetitsBoutons>",
      "  <optAssociationFichiers>1</optAssociationFichiers>",
      "  <optSauvegardeAuto>2</optSauvegardeAuto>",
      "  <Windows>",
      "    <optWindow_Perspective>144|6|220|220|y</optWindow_Perspective>",
      "    <optWindow_VueDessus>293|246|250|250|n</optWindow_VueDessus>",
      "    <optWindow_VueDroite>145|528|250|250|n</optWindow_VueDroite>",
      "    <optWindow_VueFace>188|251|250|250|y</optWindow_VueFace>",
      "    <optWindow_VueGauche>160|541|250|250|y</optWindow_VueGauche>",
      "    <optWindow_Anim>184|38|258|368|n</optWindow_Anim>",
      "  </Windows>",
      "</Config>"};
  std::string expected;
  // Every line, the last one included, ends with CR LF.
  for (const std::string& line : expected_lines) expected += line + "\r\n";
  EXPECT_EQ(test::ReadFile(OptionsFile()), expected);
}

TEST_F(ShellTest, FirstRunListClosedWithoutChoiceTakesTheSystemsLanguage) {
  // Not the default language (French), so the system's is seen to count.
  const SystemLanguage english("en_GB.UTF-8");
  // The list is closed without a choice, so the language comes from LANG.
  dialogs_.Queue(test::ScriptedDialogs::Cancel{});
  TFObjet& window = Start();
  EXPECT_TRUE(dialogs_.AllAnswered());
  ASSERT_EQ(dialogs_.LanguageRequests().size(), 1u);
  // With English as the system language, the list preselects index 0.
  EXPECT_EQ(dialogs_.LanguageRequests()[0].selected, 0);
  EXPECT_EQ(window.Session().Options.LanguageFile, "English.xml");
  EXPECT_EQ(window.findChild<QLabel*>("Label1")->text().toStdString(), EnglishText("Tips\\1"));
  // The tutorials offered are the English ones.
  window.Controller().BuildTutorialMenu();
  QStringList tutorials;
  for (QAction* item : window.findChild<QMenu*>("PopupMenu_Didacticiel")->actions())
    tutorials << item->text();
  EXPECT_TRUE(tutorials.contains("First world")) << tutorials.join(", ").toStdString();
  // The system language counts as chosen and is written at once, without waiting for close.
  EXPECT_NE(test::ReadFile(OptionsFile()).find("<optLangage>English.xml</optLangage>"),
            std::string::npos);
}

TEST_F(ShellTest, TheOptionsAtCloseHoldTheWindowsAsTheyWereOpenOrClosed) {
  // Default placements: the front and left views start open and the top view starts closed.
  WriteUserOptions("0", "");
  TFObjet& window = Start();
  ASSERT_NE(window.View(ViewKind::kVueFace), nullptr);
  window.View(ViewKind::kVueFace)->move(300, 400);
  window.View(ViewKind::kVueFace)->resize(310, 320);
  // The left view closed by its toggle keeps where it was; the top view opened by its own.
  window.findChild<QToolButton*>("ToolButton_VueGauche")->click();
  window.findChild<QToolButton*>("ToolButton_VueDessus")->click();
  EXPECT_EQ(window.View(ViewKind::kVueGauche), nullptr);
  EXPECT_FALSE(window.Controller().Views().ToggleButtonPressed(ViewKind::kVueGauche));
  ASSERT_NE(window.View(ViewKind::kVueDessus), nullptr);
  EXPECT_TRUE(window.Controller().Views().ToggleButtonPressed(ViewKind::kVueDessus));

  window.close();
  const std::string written = test::ReadFile(OptionsFile());
  for (const char* line : {"<optWindow_VueFace>400|300|310|320|y</optWindow_VueFace>",
                           "<optWindow_VueGauche>160|541|250|250|n</optWindow_VueGauche>",
                           "<optWindow_VueDessus>293|246|250|250|y</optWindow_VueDessus>",
                           "<optWindow_Perspective>144|6|220|220|y</optWindow_Perspective>",
                           "<optLangage>English.xml</optLangage>",
                           "<optAssociationFichiers>0</optAssociationFichiers>"})
    EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
}

TEST_F(ShellTest, TipsCycleEveryTenSecondsOfTheFrameClock) {
  WriteUserOptions("0", kNoViews);
  TFObjet& window = Start();
  const auto* label = window.findChild<QLabel*>("Label1");
  // Twelve tips, numbered 1 to 12.
  ASSERT_EQ(window.Controller().Loop().TipCount(), 12);
  // The first tip is up from the showing on.
  EXPECT_EQ(window.Controller().Loop().TipNumber(), 1);
  EXPECT_EQ(label->text().toStdString(), EnglishText("Tips\\1"));

  Frame(5);
  // A tip changes only once more than ten seconds have passed since TipTime, so 10 exactly keeps
  // tip 1.
  Frame(10);  // exactly ten seconds: not yet
  EXPECT_EQ(window.Controller().Loop().TipNumber(), 1);
  Frame(10.5);
  EXPECT_EQ(window.Controller().Loop().TipNumber(), 2);
  EXPECT_EQ(label->text().toStdString(), EnglishText("Tips\\2"));
  // The switch at 10.5 records that time as the new TipTime, so the next tip needs a frame after
  // 20.5.
  EXPECT_DOUBLE_EQ(window.Controller().Loop().TipTime(), 10.5);
  EXPECT_DOUBLE_EQ(window.Controller().Loop().LastFrameTime(), 10.5);

  // Round the list: 3 .. 12, then 1 again.
  double time = 10.5;
  // Each frame comes 10.25 seconds after the previous one, so each advances exactly one tip; after
  // the loop, time is 10.5 + 10 × 10.25 = 113.
  for (int tip = 3; tip <= 12; ++tip) {
    time += 10.25;
    Frame(time);
    EXPECT_EQ(window.Controller().Loop().TipNumber(), tip);
  }
  // At 123.25 the count wraps from 12 back to 1.
  Frame(time + 10.25);
  EXPECT_EQ(window.Controller().Loop().TipNumber(), 1);
  EXPECT_EQ(label->text().toStdString(), EnglishText("Tips\\1"));

  // A busy editor shows nothing new, however long it waits.
  const int before = window.Controller().Loop().TipNumber();
  // The guard keeps the session marked busy until it goes out of scope, at the end of the test.
  BusyGuard busy(window.Session());
  window.Controller().Loop().Progress(100, time + 200);
  EXPECT_EQ(window.Controller().Loop().TipNumber(), before);
  // A call while busy also leaves the last frame time at the previous Frame, 123.25, instead of
  // 313.
  EXPECT_DOUBLE_EQ(window.Controller().Loop().LastFrameTime(), time + 10.25);
}

TEST_F(ShellTest, HeldModifierKeysShowInRedUntilReleasedThenTheNextTip) {
  WriteUserOptions("0", kNoViews);
  TFObjet& window = Start();
  const auto* label = window.findChild<QLabel*>("Label1");
  const std::string key = EnglishText("Clavier\\Key");
  const std::string down = EnglishText("Clavier\\KeyIsDown");
  // A held-key line is the Key text, then the key's name, then the KeyIsDown text.
  const std::string c_line = key + EnglishText("Clavier\\C") + down;
  const std::string shift_line = key + EnglishText("Clavier\\Shift") + down;

  QTest::keyPress(&window, Qt::Key_C);
  // The label is read after a frame has run, and by then it shows the held key in bold red.
  Frame(1);
  EXPECT_TRUE(window.Session().Input().ToucheC);
  EXPECT_EQ(label->text().toStdString(), c_line);
  EXPECT_TRUE(label->font().bold());
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));

  QTest::keyPress(&window, Qt::Key_Shift);
  Frame(2);
  EXPECT_TRUE(window.Session().Input().ToucheMaj);
  // A second held key adds its own line, in press order, separated by a newline.
  EXPECT_EQ(label->text().toStdString(), c_line + "\n" + shift_line);

  QTest::keyRelease(&window, Qt::Key_C);
  QTest::keyRelease(&window, Qt::Key_Shift);
  Frame(3);
  EXPECT_FALSE(window.Session().Input().ToucheC);
  EXPECT_FALSE(window.Session().Input().ToucheMaj);
  // Releasing every key moves on to the next tip, 2 after the first, and restores the plain font
  // and colour.
  EXPECT_EQ(window.Controller().Loop().TipNumber(), 2);
  EXPECT_EQ(label->text().toStdString(), EnglishText("Tips\\2"));
  EXPECT_FALSE(label->font().bold());
  EXPECT_NE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(ShellTest, AClosedViewReleasesItsButtonAndReopensWhereItWas) {
  WriteUserOptions("0", "");
  TFObjet& window = Start();
  TViewForm* face = window.View(ViewKind::kVueFace);
  ASSERT_NE(face, nullptr);
  face->move(320, 410);
  face->resize(230, 240);
  face->close();  // its close box
  EXPECT_EQ(window.View(ViewKind::kVueFace), nullptr);
  EXPECT_FALSE(window.Controller().Views().ToggleButtonPressed(ViewKind::kVueFace));
  // TPlacement holds the open flag, top, left, width and height: the move to x 320, y 410 and the
  // resize to 230 by 240 give {false, 410, 320, 230, 240}.
  EXPECT_EQ(window.Controller().Placement(ViewKind::kVueFace),
            (TPlacement{false, 410, 320, 230, 240}));

  window.findChild<QToolButton*>("ToolButton_VueFace")->click();
  face = window.View(ViewKind::kVueFace);
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(window.Controller().Views().ToggleButtonPressed(ViewKind::kVueFace));
  EXPECT_TRUE(window.Controller().Placement(ViewKind::kVueFace).Visible);
  // Clicking the toggle reopens the view at the stored placement, not at the default one.
  EXPECT_EQ(face->pos(), QPoint(320, 410));
  EXPECT_EQ(face->size(), QSize(230, 240));
}

TEST_F(ShellTest, TheCaptionShowsThePerspectiveFrameRateOnceASecondUntilItCloses) {
  WriteUserOptions("0", "");
  TFObjet& window = Start();
  const QString title = QString::fromStdString(EnglishText("Title"));
  EXPECT_EQ(window.windowTitle(), title);
  Frame(0.5);
  // Half a second in, the caption is still the plain title.
  EXPECT_EQ(window.windowTitle(), title);
  Frame(1.5);
  const QString rate = window.windowTitle();
  // After more than a second, the rate follows the title after ten spaces, in the form "(...
  // FPS)".
  EXPECT_TRUE(rate.startsWith(title + "          (")) << rate.toStdString();
  EXPECT_TRUE(rate.endsWith(" FPS)")) << rate.toStdString();
  EXPECT_DOUBLE_EQ(window.Controller().Loop().FpsTime(), 1.5);

  window.Controller().ToggleView(ViewKind::kPerspective);
  ASSERT_EQ(window.View(ViewKind::kPerspective), nullptr);
  // The caption is changed by hand so a rewrite would show; with the perspective closed it stays
  // as set, yet the rate step still runs, moving FpsTime to 3.
  window.setWindowTitle(rate + "*");
  Frame(3);
  EXPECT_EQ(window.windowTitle(), rate + "*");
  EXPECT_DOUBLE_EQ(window.Controller().Loop().FpsTime(), 3);
}

TEST_F(ShellTest, TheFrameLoopRunsByItselfAndDrawsThePerspectiveOnlyAfterAChange) {
  WriteUserOptions("0", "");
  window_ = std::make_unique<TFObjet>([&] {
    ShellEnvironment environment = Environment(1280);
    // The real frame timer runs, and the steady clock replaces the fixture's Frame calls.
    environment.RunFrameTimer = true;
    environment.Clock = nullptr;  // the window's own steady clock
    return environment;
  }());
  TFObjet& window = *window_;
  window.show();
  ASSERT_NE(window.View(ViewKind::kPerspective), nullptr);
  SceneViewer& viewer = window.View(ViewKind::kPerspective)->Viewer();
  // No caption step resets the frame count during the test.
  window.Controller().Loop().SetFrameRatePeriod(1e9);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window.Controller().Loop().LastFrameTime() > 0; }, 3000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.FramesDrawn() > 0; }, 3000));
  QTest::qWait(200);  // the windows' first exposures are drawn

  // At rest the frames go on without drawing: some twenty frames pass, and only a stray pointer
  // of another program on the shared display could draw one or two.
  const double first = window.Controller().Loop().LastFrameTime();
  const int drawn = viewer.FramesDrawn();
  QTest::qWait(400);
  // Over 400 ms the loop must pass more than 0.2 seconds of frames, while the viewer may draw at
  // most two more.
  EXPECT_GT(window.Controller().Loop().LastFrameTime(), first + 0.2);
  EXPECT_LE(viewer.FramesDrawn(), drawn + 2);

  // Input anywhere in the editor lets the next frame draw.
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  // The move is sent to the main window, not to the view, yet it must still lead the perspective
  // viewer to draw again.
  QApplication::sendEvent(&window, &move);
  EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.FramesDrawn() > drawn; }, 3000));
}

// Answers the first message by handing a file over, as a second start does while the message
// box of a world being read is up; notes where the files folder stood then.
class HandOverDuringMessage : public test::ScriptedDialogs {
 public:
  void Message(const std::string& text) override {
    ScriptedDialogs::Message(text);
    // std::exchange empties handed, so the file is handed over only at the first message.
    if (window && !handed.isEmpty()) {
      window->HandOver(std::exchange(handed, QString()));
      // Events run under a message box: the handed file must still wait.
      QCoreApplication::processEvents();
      // The files folder and object count are recorded at this point, while the message is up, to
      // show the first read has not yet been replaced.
      folderDuringMessage = window->Session().Options.FilesFolder;
      countDuringMessage = window->Session().Scene().World().Count();
    }
  }
  TFObjet* window = nullptr;
  QString handed;
  std::filesystem::path folderDuringMessage;
  int countDuringMessage = -1;
};

TEST_F(ShellTest, AFileHandedOverWhileAWorldIsReadOpensOnceThatReadEnds) {
  WriteUserOptions("0", test::kNoViews);
  // A world whose model is missing: its read stops at a message box.
  const std::filesystem::path first = dir_ / "un" / "monde.bjt";
  const std::filesystem::path second = dir_ / "deux" / "autre.bjt";
  std::filesystem::create_directories(first.parent_path());
  std::filesystem::create_directories(second.parent_path());
  {
    MainScene scene;
    scene.World().AddNewChild<TMyFreeForm>().NomFichier = "absent.obj";
    scene.World().AddNewChild<TGLCube>().Name = "Cube";
    const ClassRegistry classes = EditorClasses();
    SilentDialogs silent;
    MapTexts texts;
    WorldContext context{classes, silent, texts, scene.GLMaterialLibrary1, nullptr, "0.9"};
    EnregistreFichier(scene.World(), nullptr, first, context);
    scene.World().DeleteChildren();
    EnregistreFichier(scene.World(), nullptr, second, context);
  }
  HandOverDuringMessage dialogs;
  dialogs.handed = QString::fromStdString(second.string());
  window_ = std::make_unique<TFObjet>([&] {
    ShellEnvironment environment = Environment(1280);
    environment.UserDialogs = &dialogs;
    return environment;
  }());
  dialogs.window = window_.get();
  window_->show();

  // The first file is handed over; RunWhenIdle then runs its read, and the message handler hands
  // over the second during that read.
  window_->HandOver(QString::fromStdString(first.string()));
  window_->Controller().Outside().RunWhenIdle();
  // The first world was read to its end before the handed file replaced it.
  EXPECT_TRUE(dialogs.handed.isEmpty());
  // During the message the files folder had not yet become the second file's folder.
  EXPECT_NE(dialogs.folderDuringMessage, second.parent_path());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return window_->Session().Options.FilesFolder == second.parent_path(); }, 3000));
  EXPECT_EQ(window_->Session().Scene().World().Count(), 0);
}

}  // namespace
}  // namespace zelmor
