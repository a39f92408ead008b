#include "shell/object_chooser.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "editing/editor_session.h"

namespace zelmor {

namespace {}  // namespace

ObjectChooserModel::ObjectChooserModel(EditorSession& session) : session_(session) {
  session_.Events().Subscribe(*this);
}

ObjectChooserModel::~ObjectChooserModel() {
  session_.Events().Unsubscribe(*this);
}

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
  if (const TGLBaseSceneObject* context = session_.State().GroupeCourant()) {
    rows_.reserve(context->Children().size());
    for (const auto& child : context->Children()) rows_.push_back(child.get());
  }
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const TGLBaseSceneObject* a, const TGLBaseSceneObject* b) {
                     return LessNoCase(a->Name, b->Name);
                   });
  rowOf_.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) rowOf_[rows_[i]] = static_cast<int>(i);
  endResetModel();
}

}  // namespace zelmor
