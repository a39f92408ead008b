#pragma once

#include <QAbstractListModel>

#include <unordered_map>
#include <vector>

#include "editing/change_events.h"

namespace zelmor {

class EditorSession;

// The object chooser's items: the direct children of the editing context, sorted by name without
// regard to case. Sorted once per change of the tree, not per item; placement changes leave it.
class ObjectChooserModel : public QAbstractListModel, public ChangeListener {
 public:
  explicit ObjectChooserModel(EditorSession& session);
  ~ObjectChooserModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  TGLBaseSceneObject* ObjectAt(int row) const;
  // The object's row, -1 when it is not listed.
  int RowOf(const TGLBaseSceneObject* object) const;
  // Lists the context's children again when the tree changed since the last time.
  void Refresh();
  bool Stale() const { return stale_; }

  void ObjectsAdded(ObjectSpan) override { stale_ = true; }
  void ObjectsRemoved(ObjectSpan) override { stale_ = true; }
  void ObjectRenamed(TGLBaseSceneObject&, const std::string&) override { stale_ = true; }
  void ObjectReparented(TGLBaseSceneObject&) override { stale_ = true; }
  void EditingContextChanged() override { stale_ = true; }
  void WorldReset() override;

 private:
  EditorSession& session_;
  std::vector<TGLBaseSceneObject*> rows_;
  std::unordered_map<const TGLBaseSceneObject*, int> rowOf_;
  bool stale_ = true;
};

}  // namespace zelmor
