/*
 * Plays back a queue of scripted answers in place of the editor's dialogs and logs each dialog it
 * is asked to show. Every answering method goes through NextAs, which logs the kind and text in
 * asked_ through Next, takes the front answer and converts it to the dialog's return type. A
 * Cancel answer becomes an empty optional. An answer of another type, or a call with no answers
 * left, throws logic_error naming the dialog. Message needs no answer and only logs, and several
 * methods also keep the request, initial text or colour they were given, for tests to check.
 */
#include "scripted_dialogs.h"

#include <stdexcept>

namespace zelmor::test {

namespace {
// Used only to build error texts; "?" covers a value outside the listed kinds.
const char* KindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::Message:
      return "message";
    case DialogKind::YesNo:
      return "yes/no";
    case DialogKind::YesNoCancel:
      return "yes/no/cancel";
    case DialogKind::OpenFile:
      return "open file";
    case DialogKind::SaveFile:
      return "save file";
    case DialogKind::Folder:
      return "folder";
    case DialogKind::Colour:
      return "colour";
    case DialogKind::PictureFile:
      return "picture";
    case DialogKind::InputText:
      return "input text";
    case DialogKind::Slider:
      return "slider";
    case DialogKind::Number:
      return "number";
    case DialogKind::Duration:
      return "duration";
    case DialogKind::NextAnimation:
      return "next animation";
    case DialogKind::Language:
      return "language";
  }
  return "?";
}
}  // namespace

// Only Message entries of the log, in the order they were shown, whether they came from Message or
// Next.
std::vector<std::string> ScriptedDialogs::Messages() const {
  std::vector<std::string> out;
  for (const auto& a : asked_)
    if (a.kind == DialogKind::Message) out.push_back(a.text);
  return out;
}

// The call is logged before the queue is checked, so a dialog that throws for lack of an answer
// still shows in asked_.
ScriptedDialogs::Answer ScriptedDialogs::Next(DialogKind kind, const std::string& text) {
  asked_.push_back({kind, text});
  if (answers_.empty())
    throw std::logic_error(std::string("unexpected ") + KindName(kind) + " dialog: " + text);
  // Answers are taken front first, so a test must queue them in the order the editor asks its
  // dialogs.
  Answer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

// Cancel is checked first, so any dialog can be cancelled whatever type it returns; only a
// non-Cancel answer must hold exactly T.
template <class T>
std::optional<T> ScriptedDialogs::NextAs(DialogKind kind, const std::string& text) {
  Answer a = Next(kind, text);
  if (std::holds_alternative<Cancel>(a)) return std::nullopt;
  if (auto* value = std::get_if<T>(&a)) return std::move(*value);
  throw std::logic_error(std::string("scripted answer of another kind for the ") + KindName(kind) +
                         " dialog: " + text);
}

void ScriptedDialogs::Message(const std::string& text) {
  asked_.push_back({DialogKind::Message, text});
}

bool ScriptedDialogs::YesNo(const std::string& text) {
  // A Cancel answer reads as "no" here, since YesNo has no third outcome.
  auto answer = NextAs<bool>(DialogKind::YesNo, text);
  return answer.value_or(false);
}

std::optional<bool> ScriptedDialogs::YesNoCancel(const std::string& text) {
  return NextAs<bool>(DialogKind::YesNoCancel, text);
}

std::optional<std::filesystem::path> ScriptedDialogs::OpenFile(const FileDialogRequest& request) {
  fileRequests_.push_back(request);
  return NextAs<std::filesystem::path>(DialogKind::OpenFile, request.title);
}

std::optional<std::filesystem::path> ScriptedDialogs::SaveFile(const FileDialogRequest& request) {
  fileRequests_.push_back(request);
  return NextAs<std::filesystem::path>(DialogKind::SaveFile, request.title);
}

std::optional<std::filesystem::path> ScriptedDialogs::Folder(const std::string& title,
                                                             const std::filesystem::path& initial) {
  initialTexts_.push_back(initial.string());
  return NextAs<std::filesystem::path>(DialogKind::Folder, title);
}

std::optional<Rgba8> ScriptedDialogs::Colour(const Rgba8& initial) {
  initialColours_.push_back(initial);
  // The colour dialog has no text, so it is logged with "".
  return NextAs<Rgba8>(DialogKind::Colour, "");
}

std::optional<std::filesystem::path> ScriptedDialogs::PictureFile(
    const FileDialogRequest& request) {
  fileRequests_.push_back(request);
  return NextAs<std::filesystem::path>(DialogKind::PictureFile, request.title);
}

std::optional<std::string> ScriptedDialogs::InputText(const std::string& title,
                                                      const std::string& prompt,
                                                      const std::string& initial) {
  initialTexts_.push_back(initial);
  return NextAs<std::string>(DialogKind::InputText, title + "|" + prompt);
}

// The starting position is always shown first, so `changed` runs even when the answer is Cancel.
// Cancel then returns that starting position rather than nothing. For example, with position 10
// and moves {20, 30}, labels are made for 10, 20 and 30, and 30 is returned unless escape is set,
// which gives nullopt.
std::optional<int> ScriptedDialogs::Slider(const SliderRequest& request) {
  auto script = NextAs<SliderScript>(DialogKind::Slider, request.caption);
  int position = request.position;
  auto show = [&](int p) {
    position = p;
    if (request.changed) sliderLabels_.push_back(request.changed(p));
  };
  show(position);
  if (!script) return position;
  for (int p : script->moves) show(p);
  if (script->escape) return std::nullopt;
  return position;
}

std::optional<double> ScriptedDialogs::Number(const NumberRequest& request) {
  // `changed` sees the starting value before anything else; Cancel then returns nothing without
  // replaying values, and ok = false returns nothing after replaying them all.
  auto script = NextAs<NumberScript>(DialogKind::Number, request.caption);
  if (request.changed) request.changed(request.value);
  if (!script) return std::nullopt;
  double value = request.value;
  for (double v : script->values) {
    value = v;
    if (request.changed) request.changed(v);
  }
  if (!script->ok) return std::nullopt;
  return value;
}

std::optional<int> ScriptedDialogs::Duration(const std::string& caption, int initial) {
  // Cancel keeps the initial duration instead of returning an empty result.
  auto answer = NextAs<int>(DialogKind::Duration, caption);
  return answer.value_or(initial);
}

std::optional<int> ScriptedDialogs::NextAnimation(const NextAnimationRequest& request) {
  return NextAs<int>(DialogKind::NextAnimation, request.caption);
}

std::optional<int> ScriptedDialogs::Language(const LanguageRequest& request) {
  languageRequests_.push_back(request);
  // A selected index outside the titles, negative ones included after the cast to size_t, logs an
  // empty text.
  const std::size_t at = static_cast<std::size_t>(request.selected);
  return NextAs<int>(DialogKind::Language, at < request.titles.size() ? request.titles[at] : "");
}

}  // namespace zelmor::test
