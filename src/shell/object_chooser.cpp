/*
 * Keeps the object chooser's rows as the editing context's direct children in case-folded name
 * order, with a map back from each object to its row. The change events it subscribes to only mark
 * the list stale, and Refresh rebuilds both the rows and the map inside one model reset, and only
 * when stale. WorldReset empties the list at once instead, since the objects it points to no
 * longer exist.
 */
#include "shell/object_chooser.h"

#include <algorithm>
#include <string>

#include "base/text.h"
#include "editing/editor_session.h"

namespace zelmor {

// Subscribed for its whole life and unsubscribed in the destructor, so the session must outlive
// the model.
ObjectChooserModel::ObjectChooserModel(EditorSession& session) : session_(session) {
  session_.Events().Subscribe(*this);
}

ObjectChooserModel::~ObjectChooserModel() {
  session_.Events().Unsubscribe(*this);
}

// A flat list: an item, as a valid parent, has no children.
int ObjectChooserModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ObjectChooserModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole)
    return QString::fromStdString(rows_[static_cast<std::size_t>(index.row())]->Name);
  return {};
}

TGLBaseSceneObject* ObjectChooserModel::ObjectAt(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)]
                                                          : nullptr;
}

int ObjectChooserModel::RowOf(const TGLBaseSceneObject* object) const {
  auto it = rowOf_.find(object);
  return it == rowOf_.end() ? -1 : it->second;
}

void ObjectChooserModel::Refresh() {
  if (!stale_) return;
  stale_ = false;
  beginResetModel();
  rows_.clear();
  rowOf_.clear();
  // With no editing context the reset still runs and leaves the list empty.
  if (const TGLBaseSceneObject* context = session_.State().GroupeCourant()) {
    // Each name folded once: comparing folded names byte by byte is the order of LessNoCase,
    // at a fraction of the cost of folding at every comparison.
    struct Keyed {
      std::string key;
      TGLBaseSceneObject* object;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(context->Children().size());
    for (const auto& child : context->Children())
      keyed.push_back({AsciiLowered(child->Name), child.get()});
    // Stable, so children whose folded names match, such as "Box" and "box", keep the context's
    // own order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    rows_.reserve(keyed.size());
    for (const Keyed& k : keyed) rows_.push_back(k.object);
  }
  rowOf_.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) rowOf_[rows_[i]] = static_cast<int>(i);
  endResetModel();
}

void ObjectChooserModel::WorldReset() {
  stale_ = true;
  // The objects listed are gone: nothing is listed until the next refresh.
  if (rows_.empty()) return;
  beginResetModel();
  rows_.clear();
  rowOf_.clear();
  endResetModel();
}

}  // namespace zelmor
