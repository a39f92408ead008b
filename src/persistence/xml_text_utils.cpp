#include "persistence/xml_text_utils.h"

namespace zelmor {

std::string ReplaceAll(std::string_view text, std::string_view search,
                       std::string_view replacement) {
  if (search.empty()) return std::string(text);
  if (replacement.find(search) != std::string_view::npos) {
    // Rescanning would never end ("&" by "&amp;"): one pass from left to right instead.
    std::string out;
    std::size_t start = 0;
    for (std::size_t found = text.find(search); found != std::string_view::npos;
         found = text.find(search, start)) {
      out.append(text, start, found - start);
      out.append(replacement);
      start = found + search.size();
    }
    out.append(text, start);
    return out;
  }
  // The output never holds a match; characters still to scan wait in `pending` (reversed, so
  // a replacement can be pushed back in front of the rest). Each character is moved once unless
  // a replacement sends it back, which keeps the work linear for the usual replacements.
  std::string out;
  out.reserve(text.size());
  std::string pending(text.rbegin(), text.rend());
  while (!pending.empty()) {
    out.push_back(pending.back());
    pending.pop_back();
    if (out.size() >= search.size() &&
        std::string_view(out).substr(out.size() - search.size()) == search) {
      out.resize(out.size() - search.size());
      pending.append(replacement.rbegin(), replacement.rend());
    }
  }
  return out;
}

std::string NextToken(std::string_view delimiters, std::string& text) {
  const std::size_t start = text.find_first_not_of(delimiters);
  if (start == std::string::npos) {
    text.clear();
    return {};
  }
  std::size_t end = text.find_first_of(delimiters, start);
  if (end == std::string::npos) end = text.size();
  std::string token = text.substr(start, end - start);
  text.erase(0, end);
  return token;
}

}  // namespace zelmor
