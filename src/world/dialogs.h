#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelmor {

// An 8-bit colour as colour dialogs show it.
struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// What an open, save or picture dialog starts with. The filter is "Description|*.a;*.b" pairs
// joined by "|"; the title is already stripped of "&".
struct FileDialogRequest {
  std::string title;
  std::string filter;
  std::filesystem::path initialFolder;
  std::string defaultExtension;  // ".bjt"; empty for none
};

// The slider dialog: the dialog calls `changed` with the position when it opens and after every
// move, and shows the text it returns as its label.
struct SliderRequest {
  std::string caption;
  int position = 0;  // 0..100
  std::function<std::string(int)> changed;
};

// The number dialog: `changed` is called with the value when it opens and after every change.
struct NumberRequest {
  std::string caption;
  std::string label;
  std::string okText;
  std::string cancelText;
  double minimum = 1;
  double maximum = 100;
  double step = 1;
  double value = 1;
  std::function<void(double)> changed;
};

struct NextAnimationRequest {
  std::string caption;
  std::vector<std::string> names;
  std::string okText;
  std::string cancelText;
  int selected = -1;
};

// The language list of a first start: the languages by their own names, and for each the
// dialog's texts in that language (the dialog speaks the highlighted one).
struct LanguageRequest {
  std::vector<std::string> names;
  std::vector<std::string> titles;
  std::vector<std::string> prompts;
  std::vector<std::string> okTexts;
  int selected = 0;
};

// Every question the editor asks its user goes through here: the Qt editor shows real dialogs,
// tests answer from a script. An empty optional is a cancelled dialog.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A plain message box with an OK button.
  virtual void Message(const std::string& text) = 0;
  // A confirmation with Yes and No; true for Yes.
  virtual bool YesNo(const std::string& text) = 0;
  // A question with Yes, No and Cancel: true for Yes, false for No, empty for Cancel.
  virtual std::optional<bool> YesNoCancel(const std::string& text) = 0;

  virtual std::optional<std::filesystem::path> OpenFile(const FileDialogRequest& request) = 0;
  // Replacing an existing file is not asked about here: the caller asks (FileToWrite).
  virtual std::optional<std::filesystem::path> SaveFile(const FileDialogRequest& request) = 0;
  virtual std::optional<std::filesystem::path> Folder(const std::string& title,
                                                      const std::filesystem::path& initial) = 0;
  virtual std::optional<Rgba8> Colour(const Rgba8& initial) = 0;
  // An open dialog with a picture preview.
  virtual std::optional<std::filesystem::path> PictureFile(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> InputText(const std::string& title, const std::string& prompt,
                                               const std::string& initial) = 0;

  // The final position; empty when the user left with Escape (the caller puts the opening
  // value back). Enter and the close box keep the position.
  virtual std::optional<int> Slider(const SliderRequest& request) = 0;
  // The value when closed with OK; empty for Cancel.
  virtual std::optional<double> Number(const NumberRequest& request) = 0;
  // A frame duration in milliseconds; the dialog gives its value however it is closed, so an
  // empty answer only comes from a dialog that could not be shown.
  virtual std::optional<int> Duration(const std::string& caption, int initial) = 0;
  // The chosen index into the names; empty for Cancel.
  virtual std::optional<int> NextAnimation(const NextAnimationRequest& request) = 0;
  // The chosen index into the names; empty when closed without a choice. Dialogs that have no
  // such list (batch runs, tools) answer empty.
  virtual std::optional<int> Language(const LanguageRequest&) { return {}; }
};

// Nobody at the screen (batch runs, benchmarks): every question is cancelled and messages go
// to Message, which says nothing unless a subclass tells them somewhere.
class SilentDialogs : public Dialogs {
 public:
  void Message(const std::string&) override {}
  bool YesNo(const std::string& text) override {
    Message(text);
    return false;
  }
  std::optional<bool> YesNoCancel(const std::string& text) override {
    Message(text);
    return std::nullopt;
  }
  std::optional<std::filesystem::path> OpenFile(const FileDialogRequest&) override { return {}; }
  std::optional<std::filesystem::path> SaveFile(const FileDialogRequest&) override { return {}; }
  std::optional<std::filesystem::path> Folder(const std::string&,
                                              const std::filesystem::path&) override {
    return {};
  }
  std::optional<Rgba8> Colour(const Rgba8&) override { return {}; }
  std::optional<std::filesystem::path> PictureFile(const FileDialogRequest&) override { return {}; }
  std::optional<std::string> InputText(const std::string&, const std::string&,
                                       const std::string&) override {
    return {};
  }
  std::optional<int> Slider(const SliderRequest&) override { return {}; }
  std::optional<double> Number(const NumberRequest&) override { return {}; }
  std::optional<int> Duration(const std::string&, int) override { return {}; }
  std::optional<int> NextAnimation(const NextAnimationRequest&) override { return {}; }
};

}  // namespace zelmor
