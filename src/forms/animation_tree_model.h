#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>

#include <array>
#include <vector>

#include "editing/change_events.h"
#include "editing/editor_session.h"

namespace zelmor {

// The animation window's tree as a view of the animation model: one row per animation, one child
// row per frame ("0", "1", ...). It reads names and sounds from the model when asked and follows
// the session's change events; only the number of frames per animation is kept, so that rows
// are inserted and removed in step with the views.
class AnimationTreeModel : public QAbstractItemModel, public ChangeListener {
  Q_OBJECT

 public:
  explicit AnimationTreeModel(EditorSession& session, QObject* parent = nullptr);
  ~AnimationTreeModel() override;

  // The four node images (animation, frame, animation with sound, sound frame).
  void SetImages(std::array<QIcon, 4> images);
  // The node image index of a node, 0 to 3.
  int ImageIndex(const QModelIndex& index) const;
  AnimationNode NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(AnimationNode node) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

  // ChangeListener.
  void AnimationsChanged() override;
  void AnimationInserted(int index) override;
  void AnimationRemoved(int index) override;
  void AnimationMoved(int from, int to) override;
  void AnimationEdited(int index) override;
  void FrameInserted(int animation, int frame) override;
  void FrameRemoved(int animation, int frame) override;

 private:
  struct Row {
    int frames = 0;
    // The name as typed in the tree: kept while the model's name is its first characters.
    QString typed;
  };
  const TObjAnimation* Animation(int row) const;

  EditorSession& session_;
  std::vector<Row> rows_;
  std::array<QIcon, 4> images_;
};

}  // namespace zelmor
