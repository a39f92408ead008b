// The editor on a display whose OpenGL is too old for the views: Mesa's software renderer made
// to offer OpenGL 2.1 only, before the application exists.
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include "shell_fixture.h"
#include "views/view_form.h"

namespace zelmor {
namespace {

const bool kOldOpenGL = [] {
  ::setenv("MESA_GL_VERSION_OVERRIDE", "2.1", 1);
  ::setenv("MESA_GLSL_VERSION_OVERRIDE", "120", 1);
  return true;
}();

using OldOpenGL = test::ShellTest;

// The views stay empty, and the user is told why once, not once per view or per frame.
TEST_F(OldOpenGL, TheUserIsToldWhyOnce) {
  ASSERT_TRUE(kOldOpenGL);
  WriteUserOptions("0", "");  // perspective, front and left views open
  TFObjet& window = Start();
  for (ViewKind kind : {ViewKind::kPerspective, ViewKind::kVueFace, ViewKind::kVueGauche}) {
    ASSERT_NE(window.View(kind), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.View(kind)));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_.Messages().empty(); }, 5000));
  for (double time = 0.1; time < 1; time += 0.1) Frame(time);
  window.Controller().ToggleView(ViewKind::kVueDessus);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.View(ViewKind::kVueDessus)));
  QTest::qWait(100);
  const std::vector<std::string> messages = dialogs_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind(window.Controller().Language().TextAtPath("Divers\\NoOpenGL"), 0), 0u)
      << messages[0];
  EXPECT_NE(messages[0].find("2.1"), std::string::npos) << messages[0];
}

}  // namespace
}  // namespace zelmor
