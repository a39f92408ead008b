/*
 * Finds the form, control or menu item that a tutorial player request names, and reports where it
 * is on the screen. LocateTarget first checks the code and, for the two percentage codes, the
 * range of the percentages. It then looks the form up among the top-level windows and searches the
 * form's own objects for the named component, ignoring case in both lookups. Points are computed
 * in wider types and kept only when they fit in 32 bits. The result pairs a state (missing,
 * hidden, disabled or found) with the point, when there is one.
 */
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
  // A child's own name is checked before deciding whether to enter it, so a separate window can
  // itself be found by name while its children cannot.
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

// Cuts toward zero, then rejects what leaves the 32-bit range: 2147483647.9 gives 2147483647, and
// 2147483648.0 gives none. NaN fails both comparisons and gives none too.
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

// A found target: disabled when it is, with its point either way.
TargetAnswer Found(bool enabled, std::optional<TutorialAnswer> point) {
  // Without a point the state stays at its default, missing, even for a target that was found.
  if (!point) return {};
  return {enabled ? kTargetFound : kTargetDisabled, point};
}

bool PercentagesInRange(const TTutorialMessage& request) {
  return request.PercentX >= -kMaxPercent && request.PercentX <= kMaxPercent &&
         request.PercentY >= -kMaxPercent && request.PercentY <= kMaxPercent;
}

// The control of codes 20 and 21: the component, or the form itself when the two names are the
// same exactly.
QWidget* Control(QWidget& form, const TTutorialMessage& request) {
  // This name test is exact and case-sensitive, unlike FindComponent; a component that is not a
  // widget, such as an action, gives null.
  return request.Name2 == request.Name1
             ? &form
             : qobject_cast<QWidget*>(FindComponent(form, request.Name2));
}

TargetAnswer MenuItemIndex(QMenu* menu, std::string_view item) {
  if (!menu) return {};
  const QAction* action = FindItem(*menu, item);
  if (!action) return {};
  // x is 0 and y carries the index; a hidden item still reports its index, with the hidden state.
  const TutorialAnswer index{0, VisibleIndex(menu->actions(), action)};
  if (!action->isVisible()) return {kTargetHidden, index};
  return Found(action->isEnabled(), index);
}

// The submenu of code 23: a menu item that has one, or the submenu named itself.
QMenu* Submenu(QWidget& form, std::string_view name) {
  QObject* found = FindComponent(form, name);
  if (auto* action = qobject_cast<QAction*>(found)) return action->menu();
  auto* menu = qobject_cast<QMenu*>(found);
  // A menu counts only when its menu action has been added to at least one widget, as it is once
  // the menu hangs from another menu or a bar.
  return menu && menu->menuAction() && !menu->menuAction()->associatedObjects().isEmpty() ? menu
                                                                                          : nullptr;
}

// Codes 24 and 25. A pop-up menu that is not on show counts as missing: it is not up yet.
TargetAnswer PopupItemPoint(QWidget& form, const TTutorialMessage& request, std::int32_t percentX,
                            std::int32_t percentY) {
  auto* menu = qobject_cast<QMenu*>(FindComponent(form, request.Name2));
  if (!menu || !menu->isVisible()) return {};
  QAction* action = FindItem(*menu, request.Name3);
  if (!action) return {};
  if (!action->isVisible()) return {kTargetHidden, std::nullopt};
  const QRect item = menu->actionGeometry(action);
  // An item with an empty geometry has no place to point at and answers as hidden.
  if (item.isEmpty()) return {kTargetHidden, std::nullopt};
  const QPoint topLeft = menu->mapToGlobal(item.topLeft());
  const ScreenRect rect{topLeft.x(), topLeft.y(), topLeft.x() + item.width(),
                        topLeft.y() + item.height()};
  return Found(action->isEnabled(), Answer(PointAtPercent(rect, percentX, percentY)));
}

TargetAnswer LocateControl(QWidget& form, const TTutorialMessage& request, bool atPercent) {
  QWidget* control = Control(form, request);
  if (!control) return {};
  // Only a widget on show has a place on the screen.
  if (!control->isVisible()) return {kTargetHidden, std::nullopt};
  const ScreenRect rect = ClientRectOnScreen(*control);
  return Found(control->isEnabled(),
               Answer(atPercent ? PointAtPercent(rect, request.PercentX, request.PercentY)
                                : CentreOf(rect)));
}

}  // namespace

QWidget* FindForm(std::string_view name) {
  QWidget* hidden = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // Pop-up menus are top-level widgets too and are skipped; the first shown match wins, else the
    // first hidden one.
    if (qobject_cast<QMenu*>(widget) || !SameName(widget->objectName(), name)) continue;
    if (widget->isVisible()) return widget;
    if (!hidden) hidden = widget;
  }
  return hidden;
}

QObject* FindComponent(QWidget& form, std::string_view name) {
  // An empty name would match every unnamed object, so it finds nothing.
  if (name.empty()) return nullptr;
  return Search(form, name);
}

ScreenRect ClientRectOnScreen(const QWidget& widget) {
  const QPoint topLeft = widget.mapToGlobal(QPoint(0, 0));
  // Mapping (width, height) gives the corner just past the last pixel.
  const QPoint bottomRight = widget.mapToGlobal(QPoint(widget.width(), widget.height()));
  return {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
}

std::optional<QPoint> CentreOf(const ScreenRect& rect) {
  // The sum is halved in integers, toward zero, before the range check: left -3 and right 0 give
  // -1.
  const auto x = ToInt32(static_cast<double>((rect.Left + rect.Right) / 2));
  const auto y = ToInt32(static_cast<double>((rect.Top + rect.Bottom) / 2));
  if (!x || !y) return std::nullopt;
  return QPoint(*x, *y);
}

std::optional<QPoint> PointAtPercent(const ScreenRect& rect, std::int32_t percentX,
                                     std::int32_t percentY) {
  // In 64 bits: a wide rectangle times a large percentage leaves the 32-bit range.
  const std::int64_t productX = static_cast<std::int64_t>(rect.Right - rect.Left) * percentX;
  const std::int64_t productY = static_cast<std::int64_t>(rect.Bottom - rect.Top) * percentY;
  // Example: left 100, width 200 and percentX -25 give product -5000, then 100 - 50 = 50; percentX
  // 150 gives 400.
  const auto x = ToInt32(static_cast<double>(rect.Left) + static_cast<double>(productX) / 100.0);
  const auto y = ToInt32(static_cast<double>(rect.Top) + static_cast<double>(productY) / 100.0);
  if (!x || !y) return std::nullopt;
  return QPoint(*x, *y);
}

int VisibleIndex(const QList<QAction*>& items, const QAction* item) {
  int hidden = 0;
  // Example: for items A (hidden), B, C, item C is at position 2 with 1 hidden before it, giving
  // 1. The item's own visibility does not count.
  for (qsizetype position = 0; position < items.size(); ++position) {
    if (items[position] == item) return static_cast<int>(position) - hidden;
    if (!items[position]->isVisible()) ++hidden;
  }
  return -1;
}

TargetAnswer LocateTarget(const TTutorialMessage& request) {
  // Code and percentages are checked before any window is searched, so a bad request costs no
  // lookup.
  switch (request.Code) {
    case kCodeFormCorner:
    case kCodeFormWindow:
    case kCodeControl:
    case kCodeMenuItem:
    case kCodeSubmenuItem:
    case kCodePopupItem:
      break;
    case kCodeControlPoint:
    case kCodePopupItemPoint:
      // Tutorial files never ask for more; anything else is a fault of the request.
      if (!PercentagesInRange(request)) return {};
      break;
    default:
      return {};
  }
  QWidget* form = FindForm(request.Name1);
  if (!form) return {};
  switch (request.Code) {
    case kCodeFormCorner: {
      if (!form->isVisible()) return {kTargetHidden, std::nullopt};
      const ScreenRect rect = ClientRectOnScreen(*form);
      return Found(form->isEnabled(), TutorialAnswer{static_cast<std::int32_t>(rect.Left),
                                                     static_cast<std::int32_t>(rect.Top)});
    }
    case kCodeFormWindow:
      // The window id of a shown form; X11 ids fit in 32 bits.
      if (!form->isVisible()) return {kTargetHidden, std::nullopt};
      // The id goes in x, cast to 32 bits, and y is 0.
      return Found(form->isEnabled(), TutorialAnswer{static_cast<std::int32_t>(form->winId()), 0});
    case kCodeControl:
      return LocateControl(*form, request, false);
    case kCodeControlPoint:
      return LocateControl(*form, request, true);
    case kCodeMenuItem:
      return MenuItemIndex(qobject_cast<QMenu*>(FindComponent(*form, request.Name2)),
                           request.Name3);
    case kCodeSubmenuItem:
      return MenuItemIndex(Submenu(*form, request.Name2), request.Name3);
    case kCodePopupItem:
      // 50 and 50 point at the item's middle through the same percentage path as code 25.
      return PopupItemPoint(*form, request, 50, 50);
    case kCodePopupItemPoint:
      return PopupItemPoint(*form, request, request.PercentX, request.PercentY);
    default:
      return {};
  }
}

// The state is dropped: a hidden or missing target gives none, while a disabled one still gives
// its point.
std::optional<TutorialAnswer> AnswerPlayerRequest(const TTutorialMessage& request) {
  return LocateTarget(request).Point;
}

}  // namespace zelmor
