#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "world/texts.h"

namespace zelmor {

// The text with every '&' removed: a menu caption made into a dialog title.
std::string StripAmpersands(std::string_view text);

// An open or save dialog filter: "label (pattern)|pattern".
std::string FilterText(std::string_view label, std::string_view pattern);
// The same with the label taken from the texts: FilterText(texts, "Boites\\Objects", "*.bjt").
std::string FilterText(const Texts& texts, std::string_view key, std::string_view pattern);

// The integer at a count key ("Tips\Count", "Help\Count"); 0 when it is missing, not an integer
// or negative.
int CountAtPath(const Texts& texts, std::string_view key);
// "Tips\n".
std::string TipText(const Texts& texts, int number);

// The composite texts. Numbers are written with '.' whatever the locale, and the texts are never
// used as format strings.

// Configuration dialog: "Hints\Language" + " :   " + the file name without its extension.
std::string LanguageLabelText(const Texts& texts, std::string_view language_file);
// Animation window, status panel 0: "Animations\Speed" + " : " + speed with two decimals.
std::string SpeedStatusText(const Texts& texts, double speed);
// Animation window, status panel 1: "Animations\Animation : a  " CR "Animations\Frame : f".
std::string AnimationStatusText(const Texts& texts, int animation, int frame);

struct HeldKeys {
  bool C = false;
  bool Ctrl = false;
  bool Shift = false;
  bool Alt = false;
  bool Any() const { return C || Ctrl || Shift || Alt; }
};
// Tips line while modifier keys are held: one line per held key in the order C, Ctrl, Shift,
// Alt, each "Clavier\Key" + the key's name + "Clavier\KeyIsDown", joined by CR.
std::string HeldKeysText(const Texts& texts, const HeldKeys& keys);

// Main window caption: "Title" + "          (" + rate without decimals + " FPS)".
std::string FpsCaption(const Texts& texts, double frames_per_second);

// A model file that cannot be found: "Divers\IDontFindTheFile" + " : " + file + CR CR +
// "Divers\MustBeInSameDir".
std::string MissingModelText(const Texts& texts, std::string_view file_name);
// A texture picture missing while a world is read: "Divers\IDontFindTheFile" + CR + file.
std::string MissingImageText(const Texts& texts, std::string_view file_name);

}  // namespace zelmor
