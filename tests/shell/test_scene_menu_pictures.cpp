/*
 * Drives the editor's shell through named menu actions and checks that the two texture items of
 * the scene pop-up take a picture file only when it holds a real picture. The four cases run in
 * order on the same cube, so each expectation builds on the case before it; a rejected file adds
 * one message and keeps the earlier texture name.
 */
#include <QAction>
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "editing/editor_session.h"
#include "editing/session_writes.h"
#include "shell_fixture.h"

namespace zelmor {
namespace {

class ScenePictures : public test::ShellTest {
 protected:
  // An ASSERT inside this void helper returns only from the helper, so the calling test carries on
  // after a missing action; processEvents lets the work queued by the trigger finish before checks
  // run.
  void Trigger(TFObjet& window, const char* action) {
    auto* item = window.findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(item, nullptr) << action;
    item->trigger();
    QCoreApplication::processEvents();
  }
};

// The texture items check the picture with the editor's own picture reader: real pictures are
// taken, a file that is no picture is told and changes nothing.
TEST_F(ScenePictures, TextureItemsTakeRealPicturesOnly) {
  WriteUserOptions("0", "");
  TFObjet& window = Start();
  Trigger(window, "mo_Cube");
  const auto& cube =
      dynamic_cast<const TGLCustomSceneObject&>(Write(window.Session()).World().Child(0));
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString((dir_ / "red.bmp").string())));
  ASSERT_TRUE(picture.save(QString::fromStdString((dir_ / "red.jpg").string())));
  test::WriteFile(dir_ / "text.bmp", "BM but no picture at all");
  test::WriteFile(dir_ / "empty.jpg", "");
  struct Case {
    const char* file;
    const char* item;
    bool taken;
  } cases[] = {{"red.bmp", "popup_ObjectTexture", true},
               {"text.bmp", "popup_ObjectTexture", false},
               {"red.jpg", "popup_TransparentTexture", true},
               {"empty.jpg", "popup_TransparentTexture", false}};
  // current holds the expected texture name and moves to a case's file only when it is taken, e.g.
  // after red.bmp is taken, text.bmp must leave the name at red.bmp.
  std::string current = cube.Material.Texture.PictureFileName;
  std::size_t messages = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dialogs_.Queue(dir_ / c.file);
    Trigger(window, c.item);
    if (c.taken)
      current = (dir_ / c.file).string();
    else
      ++messages;
    EXPECT_EQ(cube.Material.Texture.PictureFileName, current);
    EXPECT_EQ(dialogs_.Messages().size(), messages);
  }
  // Every queued path was asked for, one file request per case.
  EXPECT_TRUE(dialogs_.AllAnswered());
}

}  // namespace
}  // namespace zelmor
