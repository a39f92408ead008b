#pragma once

#include "world/dialogs.h"

class QWidget;
class QString;

namespace zelmor {

// The real dialogs: message boxes, file, folder, colour and input dialogs of the toolkit, and
// small slider, number, duration and list dialogs of our own. Each is made for one use.
class QtDialogs final : public Dialogs {
 public:
  // Dialogs are centred on the parent (not owned, may be null).
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  // The title of message boxes: the program's title in the user's language.
  static void SetTitle(const QString& title);

  void SetParent(QWidget* parent) { parent_ = parent; }

  void Message(const std::string& text) override;
  bool YesNo(const std::string& text) override;
  std::optional<bool> YesNoCancel(const std::string& text) override;
  std::optional<std::filesystem::path> OpenFile(const FileDialogRequest& request) override;
  std::optional<std::filesystem::path> SaveFile(const FileDialogRequest& request) override;
  std::optional<std::filesystem::path> Folder(const std::string& title,
                                              const std::filesystem::path& initial) override;
  std::optional<Rgba8> Colour(const Rgba8& initial) override;
  std::optional<std::filesystem::path> PictureFile(const FileDialogRequest& request) override;
  std::optional<std::string> InputText(const std::string& title, const std::string& prompt,
                                       const std::string& initial) override;
  std::optional<int> Slider(const SliderRequest& request) override;
  std::optional<double> Number(const NumberRequest& request) override;
  std::optional<int> Duration(const std::string& caption, int initial) override;
  std::optional<int> NextAnimation(const NextAnimationRequest& request) override;

 private:
  QWidget* parent_;
};

// "Objects (*.bjt)|*.bjt|All|*.bjt;*.anm" as the toolkit's filter:
// "Objects (*.bjt);;All (*.bjt *.anm)".
QString QtFilter(const std::string& filter);

}  // namespace zelmor
