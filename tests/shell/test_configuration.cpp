/*
 * These tests drive the editor's shell through its settings dialog, about box, progress window and
 * keyboard, and check the effects on session options, on files on disk and on the world. Each test
 * writes user options, then calls Start for the main window and reads its Session and Controller.
 * Questions, file choices and colours are answered from the scripted dialogs in the order they
 * were queued, and AllAnswered, Asked and Messages confirm what was used. Modal dialogs are
 * reached through WithModalDialog. Frames are advanced with Frame or Loop().Progress at times
 * counted from now_.
 */
#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editing/session_writes.h"
#include "forms/about_box.h"
#include "forms/configuration_dialog.h"
#include "forms/progress_window.h"
#include "settings/file_association.h"
#include "settings/options_state.h"
#include "shell_fixture.h"

namespace zelmor {
namespace {

using test::kNoViews;
using test::ShellTest;

// Runs `act` on the modal dialog that `open` shows, then closes it with its default button.
void WithModalDialog(const std::function<void()>& open, const std::function<void(QWidget&)>& act) {
  // Stays false unless the callback runs while open() is still inside the dialog's event loop, so
  // a call that shows no modal dialog fails the check below.
  bool seen = false;
  // A zero-delay timer fires from the event loop that the modal dialog runs, so the lambda sees
  // the dialog once it is shown and before open() returns.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    // A failed ASSERT returns only from this lambda; seen then stays false, so the outer EXPECT
    // fails too.
    ASSERT_NE(dialog, nullptr);
    seen = true;
    act(*dialog);
    // Clicking the default button ends the dialog, which lets open() return.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->isDefault()) button->click();
  });
  open();
  EXPECT_TRUE(seen);
}

class ConfigurationTest : public ShellTest {
 protected:
  // The desktop entry and the MIME package are looked for under dir_/data.
  std::filesystem::path DataHome() const { return dir_ / "data"; }
  // Looks the tool button up by its object name on the main window.
  QToolButton& Button(const char* name) { return *window_->findChild<QToolButton*>(name); }
};

TEST_F(ConfigurationTest, ButtonSizeSwitchesAtOnceAndAMissingFolderIsIgnored) {
  WriteUserOptions("1", kNoViews);
  TFObjet& window = Start();
  const std::filesystem::path files = window.Session().Options.FilesFolder;
  // Small buttons are 32 pixels high at start; the checks inside the dialog compare against this.
  ASSERT_EQ(Button("ToolButton_Quitter").height(), 32);

  WithModalDialog([&] { Button("ToolButton_Config").click(); },
                  [&](QWidget& dialog) {
                    EXPECT_EQ(dialog.objectName(), "FConfiguration");
                    EXPECT_EQ(dialog.windowTitle(), "Settings");
                    EXPECT_EQ(dialog.findChild<QLabel*>("LabelLangue")->text(),
                              "Language :   English");
                    EXPECT_EQ(dialog.findChild<QLineEdit*>("EditCheminFichiers")->text(),
                              QString::fromStdString(files.string()));
                    // Small buttons show the second item; the first switches to 46 pixels.
                    auto* big = dialog.findChild<QRadioButton*>("RadioGroup1_0");
                    EXPECT_TRUE(dialog.findChild<QRadioButton*>("RadioGroup1_1")->isChecked());
                    // The choice applies at once, before the dialog closes: the option flips, the
                    // tool button grows to 46 and the window becomes 85 high.
                    big->click();
                    EXPECT_FALSE(window.Session().Options.SmallButtons);
                    EXPECT_EQ(Button("ToolButton_Quitter").height(), 46);
                    EXPECT_EQ(window.height(), 85);
                    // A folder that does not exist is typed here; the check after the dialog shows
                    // the files folder is unchanged.
                    dialog.findChild<QLineEdit*>("EditCheminFichiers")
                        ->setText(QString::fromStdString((dir_ / "missing").string()));
                  });
  EXPECT_EQ(window.Session().Options.FilesFolder, files);
  EXPECT_FALSE(window.Session().State().Occupe());

  // A typed folder that exists is the new files folder once the dialog closes.
  std::filesystem::create_directories(dir_ / "worlds");
  WithModalDialog([&] { Button("ToolButton_Config").click(); },
                  [&](QWidget& dialog) {
                    // The big-button choice from the first opening is still checked, so it was
                    // kept.
                    EXPECT_TRUE(dialog.findChild<QRadioButton*>("RadioGroup1_0")->isChecked());
                    dialog.findChild<QLineEdit*>("EditCheminFichiers")
                        ->setText(QString::fromStdString((dir_ / "worlds").string()));
                  });
  EXPECT_EQ(window.Session().Options.FilesFolder, dir_ / "worlds");
}

TEST_F(ConfigurationTest, TheAssociationIsRenewedAtStartOnlyWhileOnAndRemovedOnlyOnYes) {
  WriteUserOptions("0", kNoViews);  // association off
  TFObjet& window = Start();
  EXPECT_FALSE(std::filesystem::exists(DesktopEntryFile(DataHome())));

  {
    // Built directly instead of shown modally, so each click acts on it at once without
    // WithModalDialog.
    TFConfiguration dialog(window.Controller(), &window);
    auto* box = dialog.findChild<QCheckBox*>("CheckBoxAssociation");
    EXPECT_FALSE(box->isChecked());
    // Checking the box writes the registration straight away.
    box->click();
    EXPECT_TRUE(window.Session().Options.FileAssociation);
    ASSERT_TRUE(std::filesystem::exists(DesktopEntryFile(DataHome())));
    // The Exec line holds the editor's executable, passed through DesktopExecArgument, followed by
    // %f for the opened file.
    EXPECT_NE(
        test::ReadFile(DesktopEntryFile(DataHome()))
            .find("Exec=" +
                  DesktopExecArgument(
                      window.Controller().FileTypesOfEditor().Registration().Executable.string()) +
                  " %f"),
        std::string::npos);

    // Declining the removal leaves the box checked and the files in place.
    dialogs_.Queue(false);
    // With false queued, the removal question is answered no.
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(window.Session().Options.FileAssociation);
    EXPECT_TRUE(std::filesystem::exists(MimePackageFile(DataHome())));
    // With yes queued, the next click removes both the MIME package and the desktop entry.
    dialogs_.Queue(true);
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(std::filesystem::exists(MimePackageFile(DataHome())));
    EXPECT_FALSE(std::filesystem::exists(DesktopEntryFile(DataHome())));
    EXPECT_TRUE(dialogs_.AllAnswered());
  }

  // The next start with the option on writes the registration before anything is shown.
  window_.reset();
  WriteUserOptions("0", kNoViews);
  {
    std::string options = test::ReadFile(OptionsFile());
    // 25 is the length of "<optAssociationFichiers>0": 24 characters for the tag and 1 for the
    // digit, so only the value changes.
    options.replace(options.find("<optAssociationFichiers>0"), 25, "<optAssociationFichiers>1");
    test::WriteFile(OptionsFile(), options);
  }
  Start();
  EXPECT_TRUE(std::filesystem::exists(DesktopEntryFile(DataHome())));
  EXPECT_TRUE(std::filesystem::exists(MimePackageFile(DataHome())));
}

TEST_F(ConfigurationTest, ChoosingAnotherLanguageRenamesEveryTextOfTheDialog) {
  WriteUserOptions("0", kNoViews);
  TFObjet& window = Start();
  TFConfiguration dialog(window.Controller(), &window);
  // In the middle of the screen.
  const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
  // One pixel of slack allows for rounding when the dialog's size is odd.
  EXPECT_LE(std::abs(dialog.geometry().center().x() - middle.x()), 1);
  EXPECT_LE(std::abs(dialog.geometry().center().y() - middle.y()), 1);
  // The queued path answers the language file chooser that the button opens.
  dialogs_.Queue(program_ / "Langues" / "Français.xml");
  dialog.findChild<QPushButton*>("ButtonLangue")->click();
  // Only the file name is kept in the options, not the full path.
  EXPECT_EQ(window.Session().Options.LanguageFile, "Français.xml");
  EXPECT_EQ(dialog.findChild<QLabel*>("LabelLangue")->text(), "Langue :   Français");
  // Captions are compared against the language's TextAtPath keys, so the test holds whatever the
  // French file says; the NE check confirms the title actually changed.
  EXPECT_EQ(dialog.windowTitle().toStdString(),
            window.Controller().Language().TextAtPath("Hints\\Setting"));
  EXPECT_NE(dialog.windowTitle(), "Settings");
  EXPECT_EQ(dialog.findChild<QPushButton*>("ButtonOK")->text().toStdString(),
            window.Controller().Language().TextAtPath("Hints\\OK"));
  EXPECT_EQ(dialog.findChild<QRadioButton*>("RadioGroup1_1")->text().toStdString(),
            window.Controller().Language().TextAtPath("Hints\\SmallButtons"));
  // The association's caption is whole, inside the dialog, in this language too.
  const auto* association = dialog.findChild<QCheckBox*>("CheckBoxAssociation");
  // A width of at least the size hint means the caption is not clipped, and the right edge stays
  // within the dialog.
  EXPECT_GE(association->width(), association->sizeHint().width());
  EXPECT_LE(association->geometry().right(), dialog.width());

  // The folder chooser opens at a typed folder that exists; cancelling puts the files folder
  // back into the edit box.
  std::filesystem::create_directories(dir_ / "typed");
  const QString files = QString::fromStdString(window.Session().Options.FilesFolder.string());
  auto* edit = dialog.findChild<QLineEdit*>("EditCheminFichiers");
  edit->setText(QString::fromStdString((dir_ / "typed").string()));
  dialogs_.Queue(test::ScriptedDialogs::Cancel{});
  dialog.findChild<QPushButton*>("ButtonCheminFichiers")->click();
  EXPECT_EQ(edit->text(), files);
  // The chooser opened at the typed folder, not at the files folder.
  EXPECT_EQ(dialogs_.InitialTexts().back(), (dir_ / "typed").string());
}

TEST_F(ConfigurationTest, AboutBoxShowsTheTitleAndVersionAndItsLinksOpenMailAndSite) {
  WriteUserOptions("0", kNoViews);
  TFObjet& window = Start();
  TAboutBox box(&window, "Zelmor & co", window.Controller().Shell().VersionText);
  std::vector<QUrl> opened;
  // Replacing OpenUrl records the links instead of launching a mail client or browser.
  box.OpenUrl = [&](const QUrl& url) { opened.push_back(url); };
  box.show();
  EXPECT_EQ(box.windowTitle(), "A propos");
  EXPECT_EQ(box.findChild<QLabel*>("ProductName")->text(), "Zelmor & co");
  EXPECT_EQ(box.findChild<QLabel*>("LabelVersion")->text().toStdString(),
            window.Controller().Shell().VersionText);
  EXPECT_EQ(box.findChild<QLabel*>("LabelAnnee")->text(), "2004");

  auto* mail = box.findChild<QLabel*>("LabelEMail");
  // Local, scene and global positions are all (2,2), inside the label; sending the event directly
  // triggers hover styling without moving the real mouse.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(mail, &enter);
  EXPECT_EQ(mail->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_TRUE(mail->font().underline());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(mail, &leave);
  EXPECT_FALSE(mail->font().underline());

  QTest::mouseClick(mail, Qt::LeftButton);
  QTest::mouseClick(box.findChild<QLabel*>("LabelSiteWeb"), Qt::LeftButton);
  // Each click opens one URL, mail first and site second.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].scheme(), "mailto");
  EXPECT_EQ(opened[0].path(), mail->text());
  const QUrlQuery query(opened[0]);
  // FullyDecoded returns the literal '&' of the product name, which the query must carry encoded
  // so it is not split into another item.
  EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Zelmor & co");
  EXPECT_TRUE(query.hasQueryItem("body"));
  EXPECT_EQ(opened[1].toString(), box.findChild<QLabel*>("LabelSiteWeb")->text());
}

// Keys typed into a dialog are the dialog's: Delete and Ctrl+A held while it is open, with frames
// running, leave the world behind it as it was (a delete would ask, and nothing is scripted).
TEST_F(ConfigurationTest, KeysTypedIntoADialogNeverReachTheWorld) {
  WriteUserOptions("0", kNoViews);
  TFObjet& window = Start();
  // After two creations, exactly one object is selected, as the assert checks.
  window.Controller().NouvelObjet("mo_Cube");
  window.Controller().NouvelObjet("mo_Sphere");
  ASSERT_EQ(Write(window.Session()).Selected().Size(), 1u);
  for (const char* button : {"ToolButton_Config", "ToolButton_APropos"}) {
    WithModalDialog([&] { Button(button).click(); },
                    [&](QWidget& dialog) {
                      // The keys go to the dialog while frames run, because a frame loop that
                      // polls held keys could otherwise act on the world behind it.
                      QTest::keyPress(&dialog, Qt::Key_Delete);
                      QTest::keyPress(&dialog, Qt::Key_Control);
                      QTest::keyPress(&dialog, Qt::Key_A, Qt::ControlModifier);
                      for (int frame = 1; frame <= 5; ++frame) {
                        // Five frames with a step of 0.02, at now_ + 0.02 through now_ + 0.10.
                        window.Controller().Loop().Progress(0.02, now_ + frame * 0.02);
                        // Waiting lets Qt deliver pending events between frames.
                        QTest::qWait(20);
                      }
                      QTest::keyRelease(&dialog, Qt::Key_A, Qt::ControlModifier);
                      QTest::keyRelease(&dialog, Qt::Key_Control);
                      QTest::keyRelease(&dialog, Qt::Key_Delete);
                    });
    EXPECT_EQ(Write(window.Session()).World().Count(), 2) << button;
    EXPECT_EQ(Write(window.Session()).Selected().Size(), 1u) << button;
  }
  // A delete would have raised its question, and none was asked.
  EXPECT_TRUE(dialogs_.Asked().empty());
  // The same key typed into the editor itself deletes the selection.
  dialogs_.Queue(true);
  QTest::keyPress(&window, Qt::Key_Delete);
  // The held Delete acts only when a frame runs.
  Frame(now_ + 0.02);
  QTest::keyRelease(&window, Qt::Key_Delete);
  EXPECT_EQ(Write(window.Session()).World().Count(), 1);
}

// A shortcut tapped between two passes of the frame loop, pressed and released before the next
// poll, still acts once; a key held over many passes acts as before.
TEST_F(ConfigurationTest, ShortcutsTappedBetweenTwoPollsCountOnce) {
  WriteUserOptions("0", kNoViews);
  TFObjet& window = Start();
  window.Controller().NouvelObjet("mo_Cube");
  window.Controller().NouvelObjet("mo_Sphere");
  // An initial frame sets the starting time for the taps.
  Frame(0.02);
  // Press and release both happen before any frame, so the key is never down during a poll; the
  // two frames afterwards must still see the tap.
  auto tap = [&](Qt::Key key, bool ctrl) {
    if (ctrl) QTest::keyPress(&window, Qt::Key_Control);
    QTest::keyPress(&window, key, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QTest::keyRelease(&window, key, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    if (ctrl) QTest::keyRelease(&window, Qt::Key_Control);
    Frame(now_ + 0.02);
    Frame(now_ + 0.02);
  };
  tap(Qt::Key_A, true);
  EXPECT_EQ(Write(window.Session()).Selected().Size(), 2u);
  // Copying and pasting the two selected objects gives four.
  tap(Qt::Key_C, true);
  tap(Qt::Key_V, true);
  EXPECT_EQ(Write(window.Session()).World().Count(), 4);
  dialogs_.Queue(true);  // delete the selection?
  // Delete, confirmed yes, removes the two selected objects, leaving two.
  tap(Qt::Key_Delete, false);
  EXPECT_EQ(Write(window.Session()).World().Count(), 2);
  EXPECT_TRUE(dialogs_.AllAnswered());
}

// Settings reach the options file as they change, not only at a clean close: after a crash
// the next start still knows them.
TEST_F(ConfigurationTest, ASettingIsWrittenWhenItChangesWithoutAClose) {
  WriteUserOptions("0", kNoViews);
  TFObjet& window = Start();
  // The colour chooser's answer; 0x563412 packs red 0x12 in the low byte, green 0x34 in the middle
  // and blue 0x56 in the high byte.
  dialogs_.Queue(Rgba8{0x12, 0x34, 0x56, 255});
  window.Controller().mnCouleurFondClick();
  ASSERT_EQ(window.Session().Options.BackgroundColor, 0x563412u);
  // Polls for up to 5000 ms, so the file may be written after the click returns.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // The options file is read back as a fresh start would read it.
        LoadedOptions read = LoadOptions(OptionsFile().parent_path(), program_, dir_.path());
        return read.State.BackgroundColor == 0x563412u;
      },
      5000));
  // The window is still open, so no close was needed for the write.
  EXPECT_TRUE(window.isVisible());
}

TEST_F(ConfigurationTest, TheProgressWindowStaysOnTopWhileAWorldReadsAndGoesAfter) {
  // The progress window is tested on its own first, without the editor.
  TFPBar bar;
  bar.Show("Opening", 30);
  EXPECT_TRUE(bar.isVisible());
  EXPECT_TRUE(bar.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(bar.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(bar.Label1()->text(), "Opening");
  EXPECT_TRUE(bar.Label1()->font().bold());
  EXPECT_EQ(bar.ProgressBar1()->value(), 30);
  // A second Show updates the same window in place.
  bar.Show("End", 100);
  EXPECT_EQ(bar.ProgressBar1()->value(), 100);
  bar.Close();
  EXPECT_FALSE(bar.isVisible());

  // A world opened by the editor leaves no progress window behind, also when the read fails.
  WriteUserOptions("0", kNoViews);
  TFObjet& window = Start();
  // Looks for any visible top-level widget named FPBar.
  auto no_progress_window = [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "FPBar" && top->isVisible()) return false;
    return true;
  };
  const std::filesystem::path good = dir_ / "monde.bjt";
  // A minimal world file with zero objects.
  test::WriteFile(good,
                  "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n  <Version>x</Version>\r\n"
                  "  <NbObjets>0</NbObjets>\r\n  <Objets>\r\n  </Objets>\r\n</FichierZelmor>\r\n");
  // HandOver passes a path as if a file were opened from outside; RunWhenIdle runs the deferred
  // open now.
  window.HandOver(QString::fromStdString(good.string()));
  window.Controller().Outside().RunWhenIdle();
  EXPECT_TRUE(no_progress_window());
  // The streamed message is evaluated only on failure, when Messages is non-empty, so indexing it
  // is only done then.
  EXPECT_TRUE(dialogs_.Messages().empty()) << dialogs_.Messages()[0];
  // Opening a world sets the files folder to the world's folder.
  EXPECT_EQ(window.Session().Options.FilesFolder, dir_.path());

  const std::filesystem::path bad = dir_ / "abime.bjt";
  // A file with no version and no objects, which the read rejects.
  test::WriteFile(bad, "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n</FichierZelmor>\r\n");
  window.HandOver(QString::fromStdString(bad.string()));
  window.Controller().Outside().RunWhenIdle();
  EXPECT_TRUE(no_progress_window());
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  // The single error message names the damaged file.
  EXPECT_NE(dialogs_.Messages()[0].find("abime.bjt"), std::string::npos);
}

}  // namespace
}  // namespace zelmor
