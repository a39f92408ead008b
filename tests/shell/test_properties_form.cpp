/*
 * Builds the properties dialog directly on an EditorSession holding one fresh cube and checks how
 * the dialog shows and edits that cube. The sliders show whole degrees and the spin boxes three
 * decimals, and the object takes the shown values at once, including a z typed with the opposite
 * sign. Accepting leaves one undo step; cancelling or Escape restores the world byte for byte and
 * leaves none. The dimension labels report the object's world extents.
 */
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include "editing/editor_session.h"
#include "editing/object_commands.h"
#include "editing/session_fixture.h"
#include "forms/properties_form.h"
#include "shell_fixture.h"

namespace zelmor {
namespace {

class PropertiesForm : public ::testing::Test {
 protected:
  PropertiesForm() {
    test::EditorApp();
    session.SetTexts(&texts);
  }
  // Undo history is cleared after the cube is created, so later undo counts see only the dialog's
  // own steps.
  TGLBaseSceneObject& Cube() {
    TGLBaseSceneObject& cube = NouvelObjet(session, "mo_Cube");
    session.Undo().Clear();
    return cube;
  }
  template <class T>
  static T& Find(TFProperties& dialog, const char* name) {
    // A missing widget is reported with its name, yet it is still dereferenced.
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  MapTexts texts{{{"PropertiesWindow\\PitchAngle", "Pitch"}, {"popup\\Properties", "&Properties"}}};
  EditorSession session;
};

TEST_F(PropertiesForm, OpensOnWholeDegreesAndThreeDecimals) {
  TGLBaseSceneObject& cube = Cube();
  cube.SetPitchAngle(-30);
  cube.SetTurnAngle(359.7f);
  cube.Position.SetVector({1.23456f, 0, 2, 1});
  TFProperties dialog(session, nullptr);
  // Pitch -30 shows as 330 and turn 359.7 as 359; the fraction is dropped, not rounded up.
  EXPECT_EQ(Find<QSlider>(dialog, "TrackBar1").value(), 330);
  EXPECT_EQ(Find<QSlider>(dialog, "TrackBar2").value(), 359);
  EXPECT_EQ(Find<QLabel>(dialog, "Label1").text(), QString::fromUtf8("Pitch : 330 °"));
  EXPECT_FLOAT_EQ(cube.TurnAngle(), 359);
  EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>(dialog, "FloatSpinEdit1").value(), 1.235);
  EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>(dialog, "FloatSpinEdit3").value(), -2);
  EXPECT_FLOAT_EQ(cube.Position.X(), 1.235f);  // the object takes the value shown
  Find<QDoubleSpinBox>(dialog, "FloatSpinEdit3").setValue(5);
  EXPECT_FLOAT_EQ(cube.Position.Z(), -5);  // z typed with the opposite sign
  dialog.accept();
  EXPECT_EQ(session.Undo().UndoCount(), 1u);
  session.Undo().Undo();
  // Undo restores the exact 1.23456, not the 1.235 the dialog wrote.
  EXPECT_FLOAT_EQ(cube.Position.X(), 1.23456f);
}

TEST_F(PropertiesForm, CancelPutsTheExactValuesBackAndLeavesNoStep) {
  TGLBaseSceneObject& cube = Cube();
  cube.SetPitchAngle(12.345f);
  cube.Roll(7);  // a turn beyond the three angles, dropped by the sliders
  cube.Position.SetVector({1.23456f, -0.0001f, 2.71828f, 1});
  cube.Scale.SetVector({1.0005f, 3, 0.25f, 0});
  const std::string before = test::WorldBytes(session);
  for (const bool escape : {false, true}) {
    TFProperties dialog(session, nullptr);
    // The slider is moved through many values, to check that the restore goes back to the values
    // from before the dialog opened, not to an intermediate one.
    for (int p = 0; p < 360; p += 7) Find<QSlider>(dialog, "TrackBar1").setValue(p);
    Find<QSlider>(dialog, "TrackBar3").setValue(200);
    Find<QDoubleSpinBox>(dialog, "FloatSpinEdit2").setValue(9);
    Find<QDoubleSpinBox>(dialog, "FloatSpinEdit6").setValue(4);
    EXPECT_FLOAT_EQ(cube.RollAngle(), 200);
    EXPECT_FLOAT_EQ(cube.Position.Y(), 9);
    EXPECT_NE(test::WorldBytes(session), before);
    if (escape) {
      // The zero-delay timer fires once exec's event loop is running, so the Escape press reaches
      // the open modal dialog.
      QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
      dialog.exec();
    } else {
      Find<QPushButton>(dialog, "BitBtn2").click();
    }
    EXPECT_EQ(test::WorldBytes(session), before);
    EXPECT_EQ(session.Undo().UndoCount(), 0u);
  }
}

TEST_F(PropertiesForm, DimensionsAreTheWorldExtentsOfTheObjectAsItStands) {
  TGLBaseSceneObject& cube = Cube();
  cube.Scale.SetVector({2, 1, 1, 0});
  cube.SetTurnAngle(90);
  TFProperties dialog(session, nullptr);
  // A cube scaled 2 along its own x and turned 90 degrees gives 1, 1 and 2 metres, the 2 now in
  // the third label; changing FloatSpinEdit5 updates Label14 at once.
  EXPECT_EQ(Find<QLabel>(dialog, "Label13").text(), "1.000 m");
  EXPECT_EQ(Find<QLabel>(dialog, "Label14").text(), "1.000 m");
  EXPECT_EQ(Find<QLabel>(dialog, "Label15").text(), "2.000 m");
  Find<QDoubleSpinBox>(dialog, "FloatSpinEdit5").setValue(3);
  EXPECT_EQ(Find<QLabel>(dialog, "Label14").text(), "3.000 m");
  dialog.reject();
}

}  // namespace
}  // namespace zelmor
