#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>
#include <string_view>

#include "platform/tutorial_protocol.h"

class QAction;
class QObject;
class QWidget;

namespace zelmor {

// Where the tutorial player's requests point: the editor's forms, controls and menu items by
// their object names, on the screen as they are at the moment of the request.

// A rectangle as the player's answers measure it: right and bottom are the corners just past
// the last pixel (left + width, top + height).
struct ScreenRect {
  long long Left = 0;
  long long Top = 0;
  long long Right = 0;
  long long Bottom = 0;
};

// The form of that name among the application's windows (case ignored); a shown one is
// preferred to a hidden one of the same name. Null when there is none.
QWidget* FindForm(std::string_view name);
// The component of that name of the form (case ignored): its widgets, menus and actions, not
// those of other windows that it parents (dialogs). Null when there is none.
QObject* FindComponent(QWidget& form, std::string_view name);

// The widget's client area on the screen.
ScreenRect ClientRectOnScreen(const QWidget& widget);
// ((left + right) / 2, (top + bottom) / 2), each halved toward zero.
std::optional<QPoint> CentreOf(const ScreenRect& rect);
// left + (right - left) * percentX / 100 and the same downwards, the product in integers, the
// division in floating point and the result cut toward zero. None when it leaves the range of
// the answer.
std::optional<QPoint> PointAtPercent(const ScreenRect& rect, std::int32_t percentX,
                                     std::int32_t percentY);
// The item's position among the menu's items less the hidden items before it; -1 when the item
// is not in the list.
int VisibleIndex(const QList<QAction*>& items, const QAction* item);

// The largest percentage a request may name, either way: tutorial files hold no more.
inline constexpr std::int32_t kMaxPercent = 1000;

// What a request of the player found and, when it has one, its answer.
struct TargetAnswer {
  TargetState State = kTargetMissing;
  std::optional<TutorialAnswer> Point;
};
// Codes 1, 2, 20 to 25: missing for another code, unknown names, a component of the wrong kind,
// percentages beyond kMaxPercent, or a pop-up menu not on show; hidden for a form, control or
// item not on show (menu items keep their index); disabled, with the point, for one that is on
// show but disabled.
TargetAnswer LocateTarget(const TTutorialMessage& request);
// The point of LocateTarget alone: the answer given to a request without a sequence number.
std::optional<TutorialAnswer> AnswerPlayerRequest(const TTutorialMessage& request);

}  // namespace zelmor
