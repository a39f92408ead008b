#pragma once

#include <span>
#include <string_view>

#include "settings/options.h"

namespace zelmor {

// Which text of a widget a language key sets.
enum class TextRole { kHint, kCaption };

// One text of a window: the widget's object name, the language key and what it sets.
struct WidgetText {
  std::string_view ObjectName;
  std::string_view Key;
  TextRole Role;
};

// The texts the main window takes on each language change, besides its title ("Title"): the
// toolbar hints, then the captions of the open, save, scene and add-object menus.
std::span<const WidgetText> MainWindowTexts();
// The animation window's hints and menu captions; its own caption is "Hints\Animations".
std::span<const WidgetText> AnimationWindowTexts();
// The caption key of a floating window: "Hints\FrontView" for the front view.
std::string_view WindowCaptionKey(OptionWindow window);

}  // namespace zelmor
