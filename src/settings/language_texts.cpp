/*
 * Builds user-visible strings that combine language texts with numbers, file names and fixed
 * punctuation. Every helper fetches its texts by key through the Texts interface, so any
 * implementation, such as the loaded language document, can supply them. Numbers go through
 * to_chars or to_string, never through locale-dependent formatting, and no text is ever used as a
 * format string. Lines inside one string are separated by a lone CR.
 */
#include "settings/language_texts.h"

#include <charconv>
#include <limits>

#include "persistence/xml_values.h"

namespace zelmor {

namespace {

// printf's "%.Nf" without the locale.
std::string FixedText(double value, int decimals) {
  // Fixed notation of the largest double runs to about 309 digits before the point, so 400 bytes
  // holds it with the 0 or 2 decimals used in this file.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // On a conversion error the number is dropped and an empty string comes back.
  if (result.ec != std::errc()) return {};
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string StripAmpersands(std::string_view text) {
  std::string stripped;
  stripped.reserve(text.size());
  for (const char c : text) {
    if (c != '&') stripped += c;
  }
  return stripped;
}

std::string FilterText(std::string_view label, std::string_view pattern) {
  std::string filter(label);
  filter += " (";
  filter += pattern;
  // Example: label "Objects" and pattern "*.bjt" give "Objects (*.bjt)|*.bjt".
  filter += ")|";
  filter += pattern;
  return filter;
}

std::string FilterText(const Texts& texts, std::string_view key, std::string_view pattern) {
  return FilterText(texts.TextAtPath(key), pattern);
}

int CountAtPath(const Texts& texts, std::string_view key) {
  try {
    // Text that TextToInteger rejects with ConversionError counts as 0, and so does a negative
    // value.
    const std::int64_t count = TextToInteger(texts.TextAtPath(key));
    if (count < 0) return 0;
    // Values above the int range are capped rather than wrapped: 3000000000 gives 2147483647.
    return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                   : static_cast<int>(count);
  } catch (const ConversionError&) {
    return 0;
  }
}

std::string TipText(const Texts& texts, int number) {
  return texts.TextAtPath("Tips\\" + std::to_string(number));
}

std::string LanguageLabelText(const Texts& texts, std::string_view language_file) {
  // stem() drops both folders and extension, so "English.xml" shows as "English".
  return texts.TextAtPath("Hints\\Language") + " :   " +
         std::filesystem::path(language_file).stem().string();
}

std::string SpeedStatusText(const Texts& texts, double speed) {
  return texts.TextAtPath("Animations\\Speed") + " : " + FixedText(speed, 2);
}

std::string AnimationStatusText(const Texts& texts, int animation, int frame) {
  return texts.TextAtPath("Animations\\Animation") + " : " + std::to_string(animation) + "  \r" +
         texts.TextAtPath("Animations\\Frame") + " : " + std::to_string(frame);
}

std::string HeldKeysText(const Texts& texts, const HeldKeys& keys) {
  const std::string before = texts.TextAtPath("Clavier\\Key");
  const std::string after = texts.TextAtPath("Clavier\\KeyIsDown");
  std::string text;
  bool first = true;
  const std::pair<bool, std::string_view> lines[] = {{keys.C, "Clavier\\C"},
                                                     {keys.Ctrl, "Clavier\\Ctrl"},
                                                     {keys.Shift, "Clavier\\Shift"},
                                                     {keys.Alt, "Clavier\\Alt"}};
  for (const auto& [held, key] : lines) {
    // Keys that are not held add nothing; with no key held the result is empty.
    if (!held) continue;
    // The separator goes before every line but the first, so no CR trails the text.
    if (!first) text += '\r';
    first = false;
    text += before + texts.TextAtPath(key) + after;
  }
  return text;
}

std::string FpsCaption(const Texts& texts, double frames_per_second) {
  // Zero decimals rounds the rate: 59.6 gives "60".
  return texts.TextAtPath("Title") + "          (" + FixedText(frames_per_second, 0) + " FPS)";
}

std::string MissingModelText(const Texts& texts, std::string_view file_name) {
  return texts.TextAtPath("Divers\\IDontFindTheFile") + " : " + std::string(file_name) + "\r\r" +
         texts.TextAtPath("Divers\\MustBeInSameDir");
}

std::string MissingImageText(const Texts& texts, std::string_view file_name) {
  return texts.TextAtPath("Divers\\IDontFindTheFile") + "\r" + std::string(file_name);
}

}  // namespace zelmor
