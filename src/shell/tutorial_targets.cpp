#include "shell/tutorial_targets.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <cmath>
#include <limits>

namespace zelmor {
namespace {

bool SameName(const QString& objectName, std::string_view name) {
  return objectName.compare(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                            Qt::CaseInsensitive) == 0;
}

// Depth first through the form's own objects. Windows it parents (dialogs, the progress window)
// are forms of their own and are not entered; menus are entered, they belong to the form.
QObject* Search(const QObject& parent, std::string_view name) {
  for (QObject* child : parent.children()) {
    if (SameName(child->objectName(), name)) return child;
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget)) continue;
    if (QObject* found = Search(*child, name)) return found;
  }
  return nullptr;
}

QAction* FindItem(const QMenu& menu, std::string_view name) {
  for (QAction* action : menu.actions())
    if (SameName(action->objectName(), name)) return action;
  return nullptr;
}

std::optional<std::int32_t> ToInt32(double value) {
  const double cut = std::trunc(value);
  if (!(cut >= std::numeric_limits<std::int32_t>::min() &&
        cut <= std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::int32_t>(cut);
}

std::optional<TutorialAnswer> Answer(const std::optional<QPoint>& point) {
  if (!point) return std::nullopt;
  return TutorialAnswer{point->x(), point->y()};
}

// The control of codes 20 and 21: the component, or the form itself when the two names are the
// same exactly. Only a widget on show has a place on the screen.
QWidget* Control(QWidget& form, const TTutorialMessage& request) {
  QWidget* control = request.Name2 == request.Name1
                         ? &form
                         : qobject_cast<QWidget*>(FindComponent(form, request.Name2));
  return control && control->isVisible() ? control : nullptr;
}

std::optional<TutorialAnswer> MenuItemIndex(QMenu* menu, std::string_view item) {
  if (!menu) return std::nullopt;
  const QAction* action = FindItem(*menu, item);
  if (!action) return std::nullopt;
  return TutorialAnswer{0, VisibleIndex(menu->actions(), action)};
}

// The submenu of code 23: a menu item that has one, or the submenu named itself.
QMenu* Submenu(QWidget& form, std::string_view name) {
  QObject* found = FindComponent(form, name);
  if (auto* action = qobject_cast<QAction*>(found)) return action->menu();
  auto* menu = qobject_cast<QMenu*>(found);
  return menu && menu->menuAction() && !menu->menuAction()->associatedObjects().isEmpty() ? menu
                                                                                          : nullptr;
}

std::optional<TutorialAnswer> PopupItemPoint(QWidget& form, const TTutorialMessage& request,
                                             std::int32_t percentX, std::int32_t percentY) {
  auto* menu = qobject_cast<QMenu*>(FindComponent(form, request.Name2));
  if (!menu || !menu->isVisible()) return std::nullopt;
  QAction* action = FindItem(*menu, request.Name3);
  if (!action || !action->isVisible()) return std::nullopt;
  const QRect item = menu->actionGeometry(action);
  if (item.isEmpty()) return std::nullopt;
  const QPoint topLeft = menu->mapToGlobal(item.topLeft());
  const ScreenRect rect{topLeft.x(), topLeft.y(), topLeft.x() + item.width(),
                        topLeft.y() + item.height()};
  return Answer(PointAtPercent(rect, percentX, percentY));
}

}  // namespace

QWidget* FindForm(std::string_view name) {
  QWidget* hidden = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu*>(widget) || !SameName(widget->objectName(), name)) continue;
    if (widget->isVisible()) return widget;
    if (!hidden) hidden = widget;
  }
  return hidden;
}

QObject* FindComponent(QWidget& form, std::string_view name) {
  if (name.empty()) return nullptr;
  return Search(form, name);
}

ScreenRect ClientRectOnScreen(const QWidget& widget) {
  const QPoint topLeft = widget.mapToGlobal(QPoint(0, 0));
  const QPoint bottomRight = widget.mapToGlobal(QPoint(widget.width(), widget.height()));
  return {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
}

std::optional<QPoint> CentreOf(const ScreenRect& rect) {
  const auto x = ToInt32(static_cast<double>((rect.Left + rect.Right) / 2));
  const auto y = ToInt32(static_cast<double>((rect.Top + rect.Bottom) / 2));
  if (!x || !y) return std::nullopt;
  return QPoint(*x, *y);
}

std::optional<QPoint> PointAtPercent(const ScreenRect& rect, std::int32_t percentX,
                                     std::int32_t percentY) {
  const long long productX = (rect.Right - rect.Left) * percentX;
  const long long productY = (rect.Bottom - rect.Top) * percentY;
  const auto x = ToInt32(static_cast<double>(rect.Left) + static_cast<double>(productX) / 100.0);
  const auto y = ToInt32(static_cast<double>(rect.Top) + static_cast<double>(productY) / 100.0);
  if (!x || !y) return std::nullopt;
  return QPoint(*x, *y);
}

int VisibleIndex(const QList<QAction*>& items, const QAction* item) {
  int hidden = 0;
  for (qsizetype position = 0; position < items.size(); ++position) {
    if (items[position] == item) return static_cast<int>(position) - hidden;
    if (!items[position]->isVisible()) ++hidden;
  }
  return -1;
}

std::optional<TutorialAnswer> AnswerPlayerRequest(const TTutorialMessage& request) {
  switch (request.Code) {
    case kCodeFormCorner:
    case kCodeFormWindow:
    case kCodeControl:
    case kCodeControlPoint:
    case kCodeMenuItem:
    case kCodeSubmenuItem:
    case kCodePopupItem:
    case kCodePopupItemPoint:
      break;
    default:
      return std::nullopt;
  }
  QWidget* form = FindForm(request.Name1);
  if (!form) return std::nullopt;
  switch (request.Code) {
    case kCodeFormCorner: {
      if (!form->isVisible()) return std::nullopt;
      const ScreenRect rect = ClientRectOnScreen(*form);
      return TutorialAnswer{static_cast<std::int32_t>(rect.Left),
                            static_cast<std::int32_t>(rect.Top)};
    }
    case kCodeFormWindow:
      // The window id of a shown form; X11 ids fit in 32 bits.
      if (!form->isVisible()) return std::nullopt;
      return TutorialAnswer{static_cast<std::int32_t>(form->winId()), 0};
    case kCodeControl: {
      QWidget* control = Control(*form, request);
      if (!control) return std::nullopt;
      return Answer(CentreOf(ClientRectOnScreen(*control)));
    }
    case kCodeControlPoint: {
      QWidget* control = Control(*form, request);
      if (!control) return std::nullopt;
      return Answer(
          PointAtPercent(ClientRectOnScreen(*control), request.PercentX, request.PercentY));
    }
    case kCodeMenuItem:
      return MenuItemIndex(qobject_cast<QMenu*>(FindComponent(*form, request.Name2)),
                           request.Name3);
    case kCodeSubmenuItem:
      return MenuItemIndex(Submenu(*form, request.Name2), request.Name3);
    case kCodePopupItem:
      return PopupItemPoint(*form, request, 50, 50);
    case kCodePopupItemPoint:
      return PopupItemPoint(*form, request, request.PercentX, request.PercentY);
    default:
      return std::nullopt;
  }
}

}  // namespace zelmor
