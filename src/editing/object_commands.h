#pragma once

#include <string>
#include <string_view>

namespace zelmor {

class Dialogs;
class EditorSession;
class ReadProgress;
class TGLBaseSceneObject;

// The add-object menu's primitive items: the class and base name an item name stands for.
struct PrimitiveKind {
  std::string_view item;       // "mo_Cube"
  std::string_view className;  // "TGLCube"
  std::string_view baseName;   // "Cube"
};
// The eight primitives in the menu's order.
const PrimitiveKind (&Primitives())[8];

// A new primitive under the editing context, uniquely named, the only selected object; one
// undo step. An unknown item makes a box named like a box.
TGLBaseSceneObject& NouvelObjet(EditorSession& session, std::string_view item);

// Imports the objects of a world file into a new group "Objet" under the world (nothing
// selected afterwards); one undo step. A file that cannot be read adds nothing: its message is
// shown. `title` is the dialog's title (the item's caption without "&").
void ImporterObjet(EditorSession& session, Dialogs& dialogs, const std::string& title,
                   ReadProgress* progress = nullptr);
// Imports a model file as a new model "File" under the editing context, selected; one undo step.
// A file that cannot be loaded adds nothing: the loader's message is shown.
void ImporterFichier(EditorSession& session, Dialogs& dialogs, const std::string& title);

}  // namespace zelmor
