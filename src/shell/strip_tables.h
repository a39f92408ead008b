#pragma once

#include <span>

namespace zelmor {

class MainController;

// What a button or menu item of the strip runs.
using StripCommand = void (*)(MainController&);

// The drop-down menus of the strip's buttons.
enum class StripMenu { kNone, kOuvrir, kEnregistrer, kObjet, kDidacticiel };

// A button of a toolbar: its Qt object name (null: a separator), its image in the strip's
// bitmap, its drop-down menu and its command. A drop-down button without a command pops its
// menu up at the pointer; a button without either does nothing (help goes through F1).
struct ButtonRow {
  const char* name = nullptr;
  int image = -1;
  StripMenu menu = StripMenu::kNone;
  StripCommand command = nullptr;
  bool checkable = false;
  // Disabled from the start (the tutorials button until its menu has items).
  bool disabled = false;
};

// An item of a drop-down menu (null name: a separator).
struct ItemRow {
  const char* name = nullptr;
  StripCommand command = nullptr;
};

// The toolbar on the left of the strip (ToolBar3) and the one on the right (ToolBar1).
std::span<const ButtonRow> MainToolbarRows();
std::span<const ButtonRow> HelpToolbarRows();
// The open menu, the save menu, and the items of the object menu after the primitives.
std::span<const ItemRow> OpenMenuRows();
std::span<const ItemRow> SaveMenuRows();
std::span<const ItemRow> ImportMenuRows();

}  // namespace zelmor
