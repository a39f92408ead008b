#include "views/scene_viewer.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editing/editor_session.h"
#include "media/picture.h"
#include "render/render_options.h"
#include "render/renderer.h"
#include "views/camera_moves.h"
#include "views/shared_renderer.h"
#include "views/view_host.h"
#include "world/editing_state.h"
#include "world/main_scene.h"

namespace zelmor {
namespace {

// Start-up timing: a benchmark hands over a pipe in ZELMOR_FIRST_FRAME_FD (or
// ZELMOR_WORLD_FRAME_FD) and reads the monotonic time, in nanoseconds, at which the perspective
// view's first picture (its first picture showing a world) was drawn.
void ReportFrame(const char* variable, bool& reported) {
  if (reported) return;
  reported = true;
  const char* text = std::getenv(variable);
  if (!text) return;
  int fd = -1;
  const char* end = text + std::strlen(text);
  if (std::from_chars(text, end, fd).ptr != end || fd < 0) return;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::string line =
      std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + "\n";
  // A reader that went away just misses the figure.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

SceneViewer::SceneViewer(ViewHost& host, ViewKind kind, QWidget* parent)
    : QOpenGLWidget(parent), host_(host), kind_(kind) {
  setObjectName(QString::fromLatin1(Describe(kind).ViewerName.data(),
                                    static_cast<qsizetype>(Describe(kind).ViewerName.size())));
  setMouseTracking(false);
  setFocusPolicy(Qt::ClickFocus);
  // The picture stays in the framebuffer between paints: a view waiting for the perspective
  // view keeps showing it.
  setUpdateBehavior(QOpenGLWidget::PartialUpdate);
  frameTimer_.start();
}

double SceneViewer::FramesPerSecond() const {
  const qint64 elapsed = frameTimer_.elapsed();
  return elapsed > 0 ? frames_ * 1000.0 / static_cast<double>(elapsed) : 0.0;
}

void SceneViewer::ResetFrameCounter() {
  frames_ = 0;
  frameTimer_.restart();
}

void SceneViewer::KeepPictures(std::shared_ptr<PictureBuffers> buffers) {
  if (!buffers) lastPicture_.reset();
  pictureBuffers_ = std::move(buffers);
}

double SceneViewer::LastPictureAge() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - lastPictureTime_).count();
}

void SceneViewer::KeepPicture(int width, int height) {
  // The picture just drawn, from the view's own framebuffer (still bound): drawing it again
  // for a snapshot would cost a second frame. Rows stay bottom row first; the encoders take
  // them as they are.
  Picture picture = pictureBuffers_->Take(width, height, true);
  QOpenGLFunctions* gl = context()->functions();
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
  lastPicture_ = SharePicture(std::move(picture), pictureBuffers_);
  lastPictureTime_ = std::chrono::steady_clock::now();
}

void SceneViewer::initializeGL() {
  // Without the renderer the views stay empty: the user is told why, once.
  if (!host_.Renderers().Get()) host_.RendererUnavailable(host_.Renderers().Failure());
}

void SceneViewer::resizeGL(int /*width*/, int /*height*/) {
  // A new framebuffer: its content is undefined.
  pictureKept_ = false;
}

void SceneViewer::paintGL() {
  if (host_.WaitsForPerspective(*this)) {
    if (!pictureKept_) ClearToBackground();
    return;
  }
  ++frames_;
  const qreal ratio = devicePixelRatioF();
  const int width = static_cast<int>(this->width() * ratio);
  const int height = static_cast<int>(this->height() * ratio);
  RenderOptions options;
  options.backgroundColor = host_.BackgroundColor();
  // Fog only in the perspective view.
  options.fog = IsPerspective();
  options.fogStart = 100;
  options.fogEnd = 1000;
  options.showGrid = host_.GridShown();
  const MainScene& scene = host_.Session().Scene();
  options.lights = CollectLights(scene.Root());
  if (Renderer* renderer = host_.Renderers().Get()) {
    renderer->Render(scene.Root(), CameraOf(scene, kind_), width, height, options);
  } else {
    ClearToBackground();
  }
  pictureKept_ = true;
  if (pictureBuffers_ && width > 0 && height > 0) KeepPicture(width, height);
  if (IsPerspective()) {
    static bool first = false;
    static bool world = false;
    ReportFrame("ZELMOR_FIRST_FRAME_FD", first);
    if (scene.World().Count() > 0) ReportFrame("ZELMOR_WORLD_FRAME_FD", world);
  }
  host_.PictureDrawn(*this);
}

void SceneViewer::ClearToBackground() {
  const glm::vec4 colour = ColorFromBgr(host_.BackgroundColor());
  QOpenGLFunctions* gl = context()->functions();
  gl->glClearColor(colour.r, colour.g, colour.b, 1.0f);
  gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void SceneViewer::mousePressEvent(QMouseEvent* event) {
  if (!IsPerspective()) {
    host_.GLSceneViewerMouseDown(*this, *event);
    return;
  }
  if (host_.Session().State().Occupe()) return;
  ViewInput& state = host_.Session().Input();
  state.LastMouseX = static_cast<int>(event->position().x());
  state.LastMouseY = static_cast<int>(event->position().y());
}

void SceneViewer::mouseMoveEvent(QMouseEvent* event) {
  if (!IsPerspective()) {
    host_.GLSceneViewerMouseMove(*this, *event);
    return;
  }
  if (host_.Session().State().Occupe()) return;
  ViewInput& state = host_.Session().Input();
  const Qt::MouseButtons buttons = event->buttons();
  PerspectiveMouseMove(host_.Session().View().GLCamera_Perspective(), state.LastMouseX,
                       state.LastMouseY, static_cast<int>(event->position().x()),
                       static_cast<int>(event->position().y()),
                       {buttons.testFlag(Qt::LeftButton), buttons.testFlag(Qt::RightButton),
                        buttons.testFlag(Qt::MiddleButton)});
  update();
}

void SceneViewer::mouseReleaseEvent(QMouseEvent* event) {
  if (IsPerspective()) return;
  // The scene menu opens when the right button is released without a drag (the main window's
  // handlers switch its automatic pop-up), before the mouse-up handler runs.
  if (event->button() == Qt::RightButton && host_.SceneMenuAutoPopup()) {
    if (QMenu* menu = host_.SceneMenu()) menu->popup(event->globalPosition().toPoint());
  }
  host_.GLSceneViewerMouseUp(*this, *event);
}

void SceneViewer::contextMenuEvent(QContextMenuEvent* event) {
  // This platform asks for the menu at the press; the release above decides instead.
  event->accept();
}

}  // namespace zelmor
