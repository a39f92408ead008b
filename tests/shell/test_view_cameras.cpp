#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <numbers>

#include "scene/camera.h"
#include "shell/view_windows.h"
#include "shell_fixture.h"
#include "views/camera_moves.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"
#include "world/main_scene.h"

namespace zelmor {
namespace {

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

// Angle of the camera about the vertical axis (from +Z towards +X) and angle between the up
// axis and the camera's offset from the target at the origin.
float Azimuth(const glm::vec3& p) {
  return std::atan2(p.x, p.z);
}
float FromUp(const glm::vec3& p) {
  return std::acos(p.y / glm::length(p));
}

MouseButtons Left() {
  return {true, false, false};
}
MouseButtons Right() {
  return {false, true, false};
}
MouseButtons Middle() {
  return {false, false, true};
}

struct DragFixture : ::testing::Test {
  // The perspective camera at its start place (1, 2, 15), looking at Target at the origin.
  MainScene scene;
  TGLCamera& camera = scene.GLCamera_Perspective();
  glm::vec3 start = camera.Position.AsAffine();
  int last_x = 100;
  int last_y = 100;

  void Drag(int x, int y, MouseButtons buttons) {
    PerspectiveMouseMove(camera, last_x, last_y, x, y, buttons);
  }
  glm::vec3 Now() const { return camera.Position.AsAffine(); }
};

TEST_F(DragFixture, LeftDragOrbitsTheTargetTurningByTheMoveLeftAndPitchingByTheMoveUp) {
  ASSERT_EQ(start, glm::vec3(1, 2, 15));
  // 10 pixels right: a turn of -10 degrees about the up axis, height and distance kept.
  Drag(110, 100, Left());
  EXPECT_NEAR(Azimuth(Now()) - Azimuth(start), -10 * kDegree, 1e-4f);
  EXPECT_NEAR(Now().y, start.y, 1e-4f);
  EXPECT_NEAR(glm::length(Now()), glm::length(start), 1e-4f);
  EXPECT_EQ(last_x, 110);
  EXPECT_EQ(last_y, 100);
  // The camera keeps looking at the target.
  EXPECT_NEAR(glm::dot(glm::normalize(camera.Direction.AsAffine()), -glm::normalize(Now())), 1.0f,
              1e-4f);

  // 10 pixels up: a pitch of +10 degrees, towards the up axis, azimuth and distance kept.
  const glm::vec3 turned = Now();
  Drag(110, 90, Left());
  EXPECT_NEAR(FromUp(Now()), FromUp(turned) - 10 * kDegree, 1e-4f);
  EXPECT_NEAR(Azimuth(Now()), Azimuth(turned), 1e-4f);
  EXPECT_NEAR(glm::length(Now()), glm::length(start), 1e-4f);
}

TEST_F(DragFixture, PitchStopsShortOfTheTopAndTheBottom) {
  Drag(100, -900, Left());  // 1000 pixels up: over the top
  EXPECT_NEAR(FromUp(Now()), 0.025f, 1e-4f);
  EXPECT_NEAR(glm::length(Now()), glm::length(start), 1e-3f);
  Drag(100, 2000, Left());  // far down: under the bottom
  EXPECT_NEAR(FromUp(Now()), std::numbers::pi_v<float> - 0.025f, 1e-4f);
  EXPECT_NEAR(glm::length(Now()), glm::length(start), 1e-3f);
}

TEST_F(DragFixture, RightDragMovesAlongTheLineThroughTheOriginMiddleDragOnlyTheHeight) {
  struct Case {
    int dx_pixels, dy_pixels;  // mouse move, right and down positive
    MouseButtons buttons;
    glm::vec3 factor;  // per coordinate
  };
  const float up10 = 0.9f;
  const Case cases[] = {
      {0, -10, Right(), glm::vec3(up10)},         // 10 up: closer by 0.9
      {0, 10, Right(), glm::vec3(1 / up10)},      // 10 down: away by 1 / 0.9
      {10, 0, Right(), glm::vec3(up10)},          // 10 right: closer by 0.9
      {-10, -10, Right(), glm::vec3(1)},          // up and left: unchanged
      {0, -10, Middle(), glm::vec3(1, up10, 1)},  // middle: the height only
      {0, 10, Middle(), glm::vec3(1, 1 / up10, 1)},
      {0, -10, MouseButtons{}, glm::vec3(1)},                        // no button: nothing
      {0, -10, MouseButtons{true, true, true}, glm::vec3(1, 1, 1)},  // left wins: orbit
  };
  for (const Case& c : cases) {
    camera.Position.SetPoint(start);
    last_x = 100;
    last_y = 100;
    Drag(100 + c.dx_pixels, 100 + c.dy_pixels, c.buttons);
    const glm::vec3 now = Now();
    if (c.buttons.Left) {
      EXPECT_NEAR(glm::length(now), glm::length(start), 1e-4f);
      EXPECT_NE(now, start);
      continue;
    }
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(now[i], start[i] * c.factor[i], 1e-4f)
          << "move " << c.dx_pixels << "," << c.dy_pixels << " axis " << i;
    const bool any = c.buttons.Right || c.buttons.Middle;
    EXPECT_EQ(last_y, any ? 100 + c.dy_pixels : 100);
  }
  // An exponent of zero gives exactly 1.
  EXPECT_EQ(PerspectiveZoomFactor(10, 10), 1.0f);
}

TEST(OrthographicZoom, FiftyPixelsUpEnlargesByTenPercent) {
  MainScene scene;
  TGLCamera& camera = scene.GLCamera_VueFace();
  ASSERT_EQ(camera.FocalLength, 50.0f);
  // The views pass the move divided by 5: 50 pixels up is dy = 10.
  ZoomOrthographic(camera, 0, 50 / 5.0f);
  EXPECT_NEAR(camera.FocalLength, 55.0f, 1e-4f);
  ZoomOrthographic(camera, 0, -50 / 5.0f);
  EXPECT_NEAR(camera.FocalLength, 50.0f, 1e-4f);
  ZoomOrthographic(camera, -50 / 5.0f, 0);  // 50 pixels right: also larger
  EXPECT_NEAR(camera.FocalLength, 55.0f, 1e-4f);
}

// Mouse events sent straight to a viewer, as the window system would deliver them.
void Send(QWidget& viewer, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(at), QPointF(viewer.mapToGlobal(at)), button, held, modifiers);
  QCoreApplication::sendEvent(&viewer, &event);
}

void Drag(QWidget& viewer, QPoint from, QPoint to, Qt::MouseButton button,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  Send(viewer, QEvent::MouseButtonPress, from, button, button, modifiers);
  Send(viewer, QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
  Send(viewer, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

class ViewerDrags : public test::ShellTest {
 protected:
  TFObjet& StartViews() {
    WriteUserOptions("0", "");  // default placements: perspective, front and left open
    TFObjet& window = Start();
    EXPECT_FALSE(window.Session().State().Occupe());
    return window;
  }
};

TEST_F(ViewerDrags, PerspectiveViewerOrbitsAndZoomsItsOwnCameraOnly) {
  TFObjet& window = StartViews();
  ASSERT_NE(window.View(ViewKind::kPerspective), nullptr);
  SceneViewer& viewer = window.View(ViewKind::kPerspective)->Viewer();
  TGLCamera& camera = window.Session().View().GLCamera_Perspective();
  const glm::vec3 start = camera.Position.AsAffine();
  const float face_focal = window.Session().View().GLCamera_VueFace().FocalLength;

  Drag(viewer, {50, 60}, {50, 50}, Qt::RightButton);
  EXPECT_NEAR(glm::length(camera.Position.AsAffine()), 0.9f * glm::length(start), 1e-4f);

  camera.Position.SetPoint(start);
  Drag(viewer, {50, 50}, {60, 50}, Qt::LeftButton);
  EXPECT_NEAR(Azimuth(camera.Position.AsAffine()) - Azimuth(start), -10 * kDegree, 1e-4f);

  // Nothing moves while the editor is busy.
  const glm::vec3 before = camera.Position.AsAffine();
  BusyGuard busy(window.Session());
  Drag(viewer, {50, 60}, {50, 10}, Qt::RightButton);
  EXPECT_EQ(camera.Position.AsAffine(), before);
  EXPECT_EQ(window.Session().View().GLCamera_VueFace().FocalLength, face_focal);
}

TEST_F(ViewerDrags, OrthographicRightDragZoomsUnlessShiftIsHeld) {
  TFObjet& window = StartViews();
  ASSERT_NE(window.View(ViewKind::kVueFace), nullptr);
  SceneViewer& viewer = window.View(ViewKind::kVueFace)->Viewer();
  TGLCamera& face = window.Session().View().GLCamera_VueFace();
  const glm::vec3 perspective = window.Session().View().GLCamera_Perspective().Position.AsAffine();
  const glm::vec3 face_position = face.Position.AsAffine();

  Drag(viewer, {100, 150}, {100, 100}, Qt::RightButton);
  EXPECT_NEAR(face.FocalLength, 55.0f, 1e-4f);
  // A right drag never ends in the scene menu.
  EXPECT_FALSE(window.Controller().Views().SceneMenuAutoPopup());

  Drag(viewer, {100, 150}, {100, 100}, Qt::RightButton, Qt::ShiftModifier);
  EXPECT_NEAR(face.FocalLength, 55.0f, 1e-4f);
  Drag(viewer, {100, 150}, {100, 100}, Qt::LeftButton);
  EXPECT_NEAR(face.FocalLength, 55.0f, 1e-4f);

  BusyGuard busy(window.Session());
  Drag(viewer, {100, 150}, {100, 100}, Qt::RightButton);
  EXPECT_NEAR(face.FocalLength, 55.0f, 1e-4f);

  // Only the front camera's focal length changed.
  EXPECT_EQ(face.Position.AsAffine(), face_position);
  EXPECT_EQ(window.Session().View().GLCamera_Perspective().Position.AsAffine(), perspective);
  EXPECT_EQ(window.Session().View().GLCamera_VueGauche().FocalLength, 50.0f);
}

TEST_F(ViewerDrags, PanWithCKeepsTheGrabbedPointUnderTheMouse) {
  TFObjet& window = StartViews();
  ASSERT_NE(window.View(ViewKind::kVueGauche), nullptr);
  SceneViewer& viewer = window.View(ViewKind::kVueGauche)->Viewer();
  TGLCamera& camera = window.Session().View().GLCamera_VueGauche();
  const auto under = [&](QPoint at) {
    return camera.ScreenToWorld(static_cast<float>(at.x()), static_cast<float>(at.y()), 0.0f,
                                static_cast<float>(viewer.width()),
                                static_cast<float>(viewer.height()));
  };
  window.Session().Input().ToucheC = true;
  // Each drag grabs the point under the mouse at the press; it stays under the mouse through
  // every one of many moves.
  const std::pair<QPoint, QPoint> drags[] = {{{80, 90}, {150, 110}}, {{150, 110}, {60, 40}}};
  for (const auto& [from, to] : drags) {
    const glm::vec3 grabbed = under(from);
    Send(viewer, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 20; ++step) {
      const QPoint at = from + (to - from) * step / 20;
      Send(viewer, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
      const glm::vec3 now = under(at);
      for (int i = 0; i < 3; ++i) ASSERT_NEAR(now[i], grabbed[i], 1e-3f) << "axis " << i;
    }
    Send(viewer, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  EXPECT_NE(camera.Position.AsAffine(), glm::vec3(100, 0, 0));
  // The view looks along -X still: the camera moved in the picture's plane only.
  EXPECT_FLOAT_EQ(camera.Position.AsAffine().x, 100.0f);
}

}  // namespace
}  // namespace zelmor
