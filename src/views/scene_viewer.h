#pragma once

#include <QElapsedTimer>
#include <QOpenGLWidget>

#include <chrono>
#include <memory>

#include "views/view_kind.h"

namespace zelmor {

struct Picture;
class PictureBuffers;
class ViewHost;

// One view's picture: the shared renderer draws the scene through the view's camera. The
// perspective viewer moves its camera itself; the orthographic ones hand their mouse events to
// the main window.
class SceneViewer : public QOpenGLWidget {
 public:
  SceneViewer(ViewHost& host, ViewKind kind, QWidget* parent);

  ViewKind Kind() const { return kind_; }
  bool IsPerspective() const { return kind_ == ViewKind::kPerspective; }

  // Frames drawn per second since the last reset (the caption's frame rate).
  double FramesPerSecond() const;
  void ResetFrameCounter();
  int FramesDrawn() const { return frames_; }

  // While a recording runs: each picture drawn is read back, right after drawing, into a buffer
  // of `buffers` and kept as the view's last picture. Null stops the read-back and forgets the
  // picture.
  void KeepPictures(std::shared_ptr<PictureBuffers> buffers);
  // The last picture kept (RGBA, bottom row first), null before the first, and the seconds since
  // it was drawn.
  const std::shared_ptr<const Picture>& LastPicture() const { return lastPicture_; }
  double LastPictureAge() const;

 protected:
  void initializeGL() override;
  void resizeGL(int width, int height) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  ViewHost& host_;
  ViewKind kind_;
  void KeepPicture(int width, int height);
  void ClearToBackground();

  int frames_ = 0;
  // The framebuffer holds a picture drawn since it was made.
  bool pictureKept_ = false;
  QElapsedTimer frameTimer_;
  std::shared_ptr<PictureBuffers> pictureBuffers_;
  std::shared_ptr<const Picture> lastPicture_;
  std::chrono::steady_clock::time_point lastPictureTime_;
};

}  // namespace zelmor
