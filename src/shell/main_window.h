#pragma once

#include <QWidget>

#include <memory>

#include "editing/editor_session.h"
#include "shell/main_controller.h"
#include "shell/main_strip.h"
#include "shell/shell_environment.h"

namespace zelmor {

// The main window: a strip across the top of the screen with the toolbars, the object chooser,
// the axis boxes and the tips line. It owns the session, the strip and the controller that runs
// the editor, and hands the window's events to them.
class TFObjet : public QWidget {
 public:
  explicit TFObjet(ShellEnvironment environment);
  ~TFObjet() override;

  // Everything the editor edits.
  EditorSession& Session() { return *session_; }
  MainController& Controller() { return *controller_; }
  // The open view window of a kind, or null.
  TViewForm* View(ViewKind kind) { return controller_->View(kind); }
  void HandOver(const QString& file) { controller_->HandOver(file); }
  void Terminate() { controller_->Terminate(); }
  bool Terminated() const { return controller_->Terminated(); }
  // The save menu's recordings of the perspective view.
  void mnEnregistrerAviClick() { controller_->mnEnregistrerAviClick(); }
  void mnEnregistrerBmpsClick() { controller_->mnEnregistrerBmpsClick(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // First of all: every other part refers into it.
  std::unique_ptr<EditorSession> session_;
  std::unique_ptr<MainStrip> strip_;
  std::unique_ptr<MainController> controller_;
  bool shown_ = false;
};

}  // namespace zelmor
