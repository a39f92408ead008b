#pragma once

#include <string_view>

namespace zelmor {

// Trims the blanks and control characters (bytes up to ' ') at both ends.
std::string_view TrimXmlText(std::string_view text);

// Splits the text of an opening tag into its name (returned) and its attributes, handed to
// add(name, value) in order. All texts are views into tag_text.
template <typename AddAttribute>
std::string_view SplitXmlTag(std::string_view tag_text, AddAttribute&& add) {
  if (tag_text.starts_with('<')) tag_text.remove_prefix(1);
  if (tag_text.ends_with('>')) tag_text.remove_suffix(1);
  const std::size_t space = tag_text.find(' ');
  // A tag without '=' keeps its whole text, trailing spaces included, as its name. A tag with
  // '=' but no space has no place where attributes could start: it is all name as well.
  if (space == std::string_view::npos || tag_text.find('=') == std::string_view::npos) {
    return tag_text;
  }
  std::string_view rest = tag_text.substr(space);
  // Each round consumes at least the '=', so the loop ends.
  for (std::size_t equals = rest.find('='); equals != std::string_view::npos;
       equals = rest.find('=')) {
    const std::string_view name = TrimXmlText(rest.substr(0, equals));
    rest.remove_prefix(equals + 1);
    std::string_view value;
    const std::size_t open = rest.find('"');
    if (open == std::string_view::npos) {
      value = rest;
      rest = {};
    } else {
      rest.remove_prefix(open + 1);
      const std::size_t close = rest.find('"');
      value = rest.substr(0, close);
      rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
    }
    add(name, TrimXmlText(value));
    rest = TrimXmlText(rest);
  }
  return tag_text.substr(0, space);
}

}  // namespace zelmor
