#pragma once

#include <QWidget>

#include "views/view_kind.h"

namespace zelmor {

class SceneViewer;
class ViewHost;

// A floating view window: one viewer filling it, its caption from the language, its placement
// from the main window's record. Closing it stores the normal placement and releases the
// toolbar toggle; the window is then hidden, and the main window frees it.
class TViewForm : public QWidget {
 public:
  TViewForm(ViewHost& host, ViewKind kind);
  ~TViewForm() override;

  ViewKind Kind() const { return kind_; }
  SceneViewer& Viewer() { return *viewer_; }

  // Caption from the language ("Hints\FrontView").
  void ApplyCaption();
  // The record takes the toggle's state and the window's normal geometry.
  void MemorisePlacement();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormCreate();

  ViewHost& host_;
  ViewKind kind_;
  SceneViewer* viewer_;  // owned by the window
};

}  // namespace zelmor
