/*
 * Maps the session's animation list onto a two-level Qt tree. Each index's internal id tells the
 * levels apart: 0 for an animation row, and the animation's row plus one for a frame row, so
 * parent() and NodeOf() recover the animation without pointers. rows_ keeps only each animation's
 * frame count and typed name; names and sounds are read from the session on every data() call. The
 * change handlers keep rows_ in step by wrapping each edit in the matching begin/end reset,
 * insert, remove or move calls, and the constructor subscribes before it takes its first snapshot.
 */
#include "forms/animation_tree_model.h"

#include <algorithm>

#include "animation/animation_names.h"
#include "editing/animation_commands.h"
#include "platform/qt_text.h"

namespace zelmor {

namespace {

// Frame rows carry their animation's row + 1; animation rows carry 0.
constexpr quintptr kAnimationRow = 0;

}  // namespace

AnimationTreeModel::AnimationTreeModel(EditorSession& session, QObject* parent)
    : QAbstractItemModel(parent), session_(session) {
  session_.Events().Subscribe(*this);
  AnimationsChanged();
}

AnimationTreeModel::~AnimationTreeModel() {
  session_.Events().Unsubscribe(*this);
}

void AnimationTreeModel::SetImages(std::array<QIcon, 4> images) {
  images_ = std::move(images);
  // Guarded because an empty tree would give index(-1, 0); with 3 animations the range is
  // top-level rows 0 to 2.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, 0));
}

const TObjAnimation* AnimationTreeModel::Animation(int row) const {
  const TObjAnimations& model = session_.Animations();
  // Rows and the model agree outside of an insertion or removal; a row the model lacks shows
  // nothing rather than pointing nowhere.
  return model.ValidAnimation(row) ? &model.Animations[static_cast<std::size_t>(row)] : nullptr;
}

// An invalid index gives the default node and an animation row gives frame -1; a frame row with id
// 3 gives animation 2, with its own row as the frame.
AnimationNode AnimationTreeModel::NodeOf(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  if (index.internalId() == kAnimationRow) return {index.row(), -1};
  return {static_cast<int>(index.internalId() - 1), index.row()};
}

// Checked against rows_, not the session model, so a node the tree has not been told about gets an
// invalid index, as does a frame past the stored count.
QModelIndex AnimationTreeModel::IndexOf(AnimationNode node) const {
  if (node.Animation < 0 || node.Animation >= static_cast<int>(rows_.size())) return {};
  const QModelIndex animation = index(node.Animation, 0);
  if (!node.IsFrame()) return animation;
  return node.Frame < rows_[static_cast<std::size_t>(node.Animation)].frames
             ? index(node.Frame, 0, animation)
             : QModelIndex();
}

// Only column 0 exists. Children are made only under animation rows, bounded by that row's stored
// frame count; frame 4 of animation 0 gets id 1.
QModelIndex AnimationTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid())
    return row < static_cast<int>(rows_.size()) ? createIndex(row, 0, kAnimationRow)
                                                : QModelIndex();
  if (parent.internalId() != kAnimationRow) return {};
  if (row >= rows_[static_cast<std::size_t>(parent.row())].frames) return {};
  return createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1);
}

// Reverses the id encoding: id 1 means the parent is top-level row 0.
QModelIndex AnimationTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kAnimationRow) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kAnimationRow);
}

int AnimationTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(rows_.size());
  if (parent.internalId() != kAnimationRow || parent.column() != 0) return 0;
  return rows_[static_cast<std::size_t>(parent.row())].frames;
}

int AnimationTreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

// 0 is a plain animation, 2 an animation whose NumFrameSon is 0 or more, 1 a plain frame, 3 the
// frame numbered NumFrameSon; a row the session lacks falls back to 0 or 1.
int AnimationTreeModel::ImageIndex(const QModelIndex& index) const {
  const AnimationNode node = NodeOf(index);
  const TObjAnimation* a = Animation(node.Animation);
  if (!a) return node.IsFrame() ? 1 : 0;
  if (!node.IsFrame()) return a->NumFrameSon >= 0 ? 2 : 0;
  return node.Frame == a->NumFrameSon ? 3 : 1;
}

QVariant AnimationTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const AnimationNode node = NodeOf(index);
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    if (node.IsFrame()) return QString::number(node.Frame);
    const TObjAnimation* a = Animation(node.Animation);
    if (!a) return {};
    // The typed text is shown only while the model's name still equals its first kMaxAnimationName
    // characters; a name changed by other means shows the model's version.
    const QString& typed = rows_[static_cast<std::size_t>(node.Animation)].typed;
    if (!typed.isEmpty() && FirstCharacters(typed.toStdString(), kMaxAnimationName) == a->Nom)
      return typed;
    return Q(a->Nom);
  }
  if (role == Qt::DecorationRole) return images_[static_cast<std::size_t>(ImageIndex(index))];
  return {};
}

// Only animation names can be edited. The typed text is stored before the rename, so that data()
// can show it in full.
bool AnimationTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const AnimationNode node = NodeOf(index);
  if (role != Qt::EditRole || node.IsFrame() || !Animation(node.Animation)) return false;
  const QString text = value.toString();
  rows_[static_cast<std::size_t>(node.Animation)].typed = text;
  // Renaming works on the current node, which the edited node is.
  session_.SetActuel(node);
  RenommeAnimation(session_, text.toStdString());
  emit dataChanged(index, index);
  return true;
}

// The invalid root index still accepts drops, so drops on the empty area of the view are allowed.
Qt::ItemFlags AnimationTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f =
      Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  // Frames are leaves: the view lays their rows out without asking for children.
  f |= index.internalId() == kAnimationRow ? Qt::ItemIsEditable : Qt::ItemNeverHasChildren;
  return f;
}

// A full reset drops every typed name and takes each frame count afresh.
void AnimationTreeModel::AnimationsChanged() {
  beginResetModel();
  rows_.clear();
  for (const TObjAnimation& a : session_.Animations().Animations)
    rows_.push_back({static_cast<int>(a.Frames.size()), {}});
  endResetModel();
}

// A row the session cannot find starts with no frames.
void AnimationTreeModel::AnimationInserted(int i) {
  const TObjAnimation* a = Animation(i);
  beginInsertRows({}, i, i);
  rows_.insert(rows_.begin() + i, Row{a ? static_cast<int>(a->Frames.size()) : 0, {}});
  endInsertRows();
}

void AnimationTreeModel::AnimationRemoved(int i) {
  if (i < 0 || i >= static_cast<int>(rows_.size())) return;
  beginRemoveRows({}, i, i);
  rows_.erase(rows_.begin() + i);
  endRemoveRows();
}

void AnimationTreeModel::AnimationMoved(int from, int to) {
  const int count = static_cast<int>(rows_.size());
  if (from == to || from < 0 || to < 0 || from >= count || to >= count) return;
  // Qt wants the row the moved row goes before, in the old order, so a move down adds one: moving
  // 1 to 3 passes 4, and moving 3 to 1 passes 1.
  beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
  const auto at = [&](int k) { return rows_.begin() + k; };
  // For rows A B C D E, moving 1 to 3 rotates B C D into C D B, giving A C D B E; moving 3 to 1
  // rotates them into D B C.
  if (from < to)
    std::rotate(at(from), at(from + 1), at(to + 1));
  else
    std::rotate(at(to), at(from), at(from + 1));
  endMoveRows();
}

// Refreshes the animation row and all its frame rows, because which frame shows the sound image
// depends on the animation.
void AnimationTreeModel::AnimationEdited(int i) {
  if (i < 0 || i >= static_cast<int>(rows_.size())) return;
  const QModelIndex animation = index(i, 0);
  emit dataChanged(animation, animation);
  // The sound frame's image may have moved.
  const int frames = rows_[static_cast<std::size_t>(i)].frames;
  if (frames > 0) emit dataChanged(index(0, 0, animation), index(frames - 1, 0, animation));
}

// Frame labels are row numbers, so the rows after the new one must repaint: inserting at 1 with 4
// frames now refreshes rows 2 to 3.
void AnimationTreeModel::FrameInserted(int a, int f) {
  if (a < 0 || a >= static_cast<int>(rows_.size())) return;
  beginInsertRows(index(a, 0), f, f);
  ++rows_[static_cast<std::size_t>(a)].frames;
  endInsertRows();
  // The frames after it show new numbers.
  const int frames = rows_[static_cast<std::size_t>(a)].frames;
  if (f + 1 < frames)
    emit dataChanged(index(f + 1, 0, index(a, 0)), index(frames - 1, 0, index(a, 0)));
}

void AnimationTreeModel::FrameRemoved(int a, int f) {
  if (a < 0 || a >= static_cast<int>(rows_.size())) return;
  Row& row = rows_[static_cast<std::size_t>(a)];
  if (f < 0 || f >= row.frames) return;
  beginRemoveRows(index(a, 0), f, f);
  --row.frames;
  endRemoveRows();
  // Removing frame 1 of 4 leaves 3 frames and refreshes rows 1 to 2.
  if (f < row.frames)
    emit dataChanged(index(f, 0, index(a, 0)), index(row.frames - 1, 0, index(a, 0)));
}

}  // namespace zelmor
