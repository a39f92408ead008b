#pragma once

#include <QTreeView>
#include <QWidget>

#include <functional>
#include <memory>

#include "editing/change_events.h"
#include "editing/editor_session.h"
#include "forms/animation_window_host.h"

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace zelmor {

class AnimationTreeModel;

// The tree of the animation window: drops go to the window, which moves the dragged node.
class AnimationTree : public QTreeView {
  Q_OBJECT

 public:
  explicit AnimationTree(QWidget* parent);
  // Whether a drag over the tree is accepted (not while playing).
  std::function<bool()> AcceptsDrag;
  // A drop at a point of the viewport.
  std::function<void(QPoint)> Dropped;
  // The rectangle of a node's image and text, in viewport coordinates.
  QRect NodeRect(const QModelIndex& index) const;
  bool Editing() const { return state() == EditingState; }
  // Expands every top-level node with one layout of the rows, not one per node.
  void ExpandTopLevel();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // The right button only opens the pop-up menu: it neither selects the node under it (which
  // would move the world to its frame) nor edits its name.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The animation window: the animations as a tree, the play and stop buttons, the frame buttons,
// the speed bar and the tree's pop-up menu. Created with the main window and kept for the whole
// run; shown and hidden by the main window's animation button.
class TForm_Anim : public QWidget, public ChangeListener {
  Q_OBJECT

 public:
  explicit TForm_Anim(AnimationWindowHost& host);
  ~TForm_Anim() override;

  void ApplyLanguage();
  // PlaceAnim := the window's place and size.
  void StorePlacement();
  // Stops playback, shows every node and selects the first one (the world stays as it is).
  void Rebuild();
  // The position panels of the status bar.
  void ShowPosition();
  // Selects the n-th animation node (playback moved to another animation).
  void SelectAnimationNode(int n);
  // After a playback tick: the tree follows the playing animation.
  void FollowPlayback(int previousAnimation);
  bool Playing() const;
  // The tree (or its name editor) has the keyboard: keys there are the tree's.
  bool TreeHasFocus() const;
  void SetButtonSize(int size);
  AnimationTreeModel& TreeModel() { return *model_; }
  QTreeView& TreeView1() { return *tree_; }
  // Runs the command of a pop-up item as if the menu had been prepared at the current node.
  void PreparePopup(QPoint at);
  // Drops the current node at a point of the tree's viewport.
  void DropAt(QPoint at);

  // ChangeListener.
  void AnimationsChanged() override;
  void AnimationInserted(int) override { Changing(); }
  void AnimationRemoved(int) override { Changing(); }
  void AnimationMoved(int, int) override { Changing(); }
  void FrameInserted(int, int) override { Changing(); }
  void FrameRemoved(int, int) override { Changing(); }
  void FrameEdited(int, int) override { ShowPosition(); }
  void ActuelChanged() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  // Playback started or stopped (or a play or stop that changed nothing): the buttons and the
  // tree show it.
  void ShowPlayback(bool changed);
  QToolButton* AddButton(const char* name, int image, bool checkable);
  QAction* AddItem(const char* name, std::function<void()> command);
  void ApplyImages();
  // Every animation node expanded. Not QTreeView::expandAll: that keeps a persistent index per
  // node, frames included, which every later row change updates and whose release is quadratic
  // (the window took minutes to close on 100 x 1,000 frames).
  void ExpandAnimations() { tree_->ExpandTopLevel(); }
  void SpeedChanged(int position);
  // The position panels change at every frame of playback: sized once for their widest text,
  // a new text repaints them without laying the status bar out again.
  void SizePositionPanels();
  QString PositionText(int animation, int frame) const;
  static QString TimeText(double seconds);
  void TreeSelectionChanged(const QModelIndex& current);
  // The tree's rows are changing: selections the view makes meanwhile are not the user's.
  void Changing();
  // The tree's selection and expansion follow the session's current node.
  void FollowCursor();
  std::string Text(const char* key) const;

  AnimationWindowHost& host_;
  EditorSession& session_;
  std::unique_ptr<AnimationTreeModel> model_;
  AnimationTree* tree_ = nullptr;
  QToolBar* toolBar3_ = nullptr;
  QWidget* panelBarreDOutils_ = nullptr;
  QToolButton* lecture_ = nullptr;
  QToolButton* stop_ = nullptr;
  QToolButton* ajouteFrame_ = nullptr;
  QToolButton* metAJourFrame_ = nullptr;
  std::vector<std::pair<QToolButton*, int>> buttonImages_;
  QSlider* trackBar1_ = nullptr;
  QStatusBar* statusBar1_ = nullptr;
  QLabel* panel0_ = nullptr;
  QLabel* panel1_ = nullptr;
  QLabel* time_ = nullptr;
  QMenu* popup_ = nullptr;
  int following_ = 0;
  bool changing_ = false;
  bool rebuildPending_ = false;
};

}  // namespace zelmor
