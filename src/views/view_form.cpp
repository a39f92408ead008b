#include "views/view_form.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "platform/window_placement.h"
#include "settings/window_texts.h"
#include "views/scene_viewer.h"
#include "views/view_host.h"
#include "world/texts.h"

namespace zelmor {

TViewForm::TViewForm(ViewHost& host, ViewKind kind)
    : QWidget(nullptr, Qt::Window), host_(host), kind_(kind) {
  const std::string_view name = Describe(kind).FormName;
  setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  viewer_ = new SceneViewer(host, kind, this);
  layout->addWidget(viewer_);
  FormCreate();
}

TViewForm::~TViewForm() = default;

void TViewForm::FormCreate() {
  ApplyCaption();
  const TPlacement& place = host_.Placement(kind_);
  // The record holds the outer size; the frame is the window manager's and unknown until shown,
  // so the client area takes it.
  move(place.Left, place.Top);
  resize(place.Width, place.Height);
  host_.SetToggleButton(kind_, true);
}

void TViewForm::ApplyCaption() {
  setWindowTitle(QString::fromStdString(
      host_.Language().TextAtPath(WindowCaptionKey(Describe(kind_).Window))));
}

void TViewForm::MemorisePlacement() {
  TPlacement& place = host_.Placement(kind_);
  place.Visible = host_.ToggleButtonPressed(kind_);
  StoreWindowGeometry(*this, place);
}

void TViewForm::closeEvent(QCloseEvent* event) {
  // The placement is taken as the window stands: a maximised one gives its normal geometry
  // (restoring it first would not shrink it before the window manager answers).
  host_.SetToggleButton(kind_, false);
  MemorisePlacement();
  event->accept();
}

void TViewForm::resizeEvent(QResizeEvent* event) {
  // The recorder's frame size follows the perspective viewer (recording comes later).
  QWidget::resizeEvent(event);
}

}  // namespace zelmor
