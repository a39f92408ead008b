#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "world/dialogs.h"

namespace zelmor::test {

enum class DialogKind {
  Message,
  YesNo,
  YesNoCancel,
  OpenFile,
  SaveFile,
  Folder,
  Colour,
  PictureFile,
  InputText,
  Slider,
  Number,
  Duration,
  NextAnimation,
  Language,
};

// One question as asked: the message text, or the dialog's title or caption.
struct AskedDialog {
  DialogKind kind;
  std::string text;
};

// Slider answer: the positions the user moves to, then Escape or a plain close.
struct SliderScript {
  std::vector<int> moves;
  bool escape = false;
};

// Number answer: the values typed in turn, then OK or Cancel.
struct NumberScript {
  std::vector<double> values;
  bool ok = true;
};

// Answers questions from a queue, in order, and records every question. A question whose
// next answer is missing or of another kind throws std::logic_error, so a test that asks what
// it did not expect fails loudly. Messages need no answer.
class ScriptedDialogs : public Dialogs {
 public:
  struct Cancel {};
  using Answer = std::variant<Cancel, bool, std::filesystem::path, Rgba8, std::string, int,
                              SliderScript, NumberScript>;

  void Queue(Answer answer) { answers_.push_back(std::move(answer)); }
  bool AllAnswered() const { return answers_.empty(); }

  const std::vector<AskedDialog>& Asked() const { return asked_; }
  std::vector<std::string> Messages() const;
  // The requests as passed, for checks on filters, folders and initial values (input texts and
  // the folders choosers open at, in order).
  const std::vector<FileDialogRequest>& FileRequests() const { return fileRequests_; }
  const std::vector<std::string>& InitialTexts() const { return initialTexts_; }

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
  // Answered by an index (or Cancel); the requests as passed are kept.
  std::optional<int> Language(const LanguageRequest& request) override;
  const std::vector<LanguageRequest>& LanguageRequests() const { return languageRequests_; }

  // Labels the slider dialog showed, in order.
  const std::vector<std::string>& SliderLabels() const { return sliderLabels_; }
  // Colours the colour dialog opened with.
  const std::vector<Rgba8>& InitialColours() const { return initialColours_; }

 private:
  Answer Next(DialogKind kind, const std::string& text);
  template <class T>
  std::optional<T> NextAs(DialogKind kind, const std::string& text);

  std::deque<Answer> answers_;
  std::vector<AskedDialog> asked_;
  std::vector<FileDialogRequest> fileRequests_;
  std::vector<std::string> initialTexts_;
  std::vector<std::string> sliderLabels_;
  std::vector<Rgba8> initialColours_;
  std::vector<LanguageRequest> languageRequests_;
};

}  // namespace zelmor::test
