#pragma once

#include <QElapsedTimer>
#include <QOpenGLWidget>

#include "views/view_kind.h"

namespace zelmor {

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

 protected:
  void initializeGL() override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  ViewHost& host_;
  ViewKind kind_;
  int frames_ = 0;
  QElapsedTimer frameTimer_;
};

}  // namespace zelmor
