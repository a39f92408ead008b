#pragma once

namespace zelmor {

class Dialogs;
class FileTypes;
class Texts;
struct OptionsState;

// What the configuration dialog needs of the editor that opens it.
class ConfigurationHost {
 public:
  virtual ~ConfigurationHost() = default;
  // The options every change of the dialog goes into.
  virtual OptionsState& Options() = 0;
  virtual const Texts& Language() const = 0;
  virtual Dialogs& UserDialogs() = 0;
  // The language chooser: the editor's texts follow the choice.
  virtual void ChooseLanguage() = 0;
  // The button size changed: the toolbars are laid out again.
  virtual void LayoutToolbar() = 0;
  // The desktop's registration of .bjt and .anm files with this executable.
  virtual FileTypes& FileTypesOfEditor() = 0;
};

}  // namespace zelmor
