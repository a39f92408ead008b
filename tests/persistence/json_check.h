/*
 * Json holds one value, with only the fields of its type filled in; objects keep their members in
 * document order and may repeat a key, in which case lookups find the first one. JsonParser is a
 * recursive descent over a string_view with one offset: ParseValue picks a branch from the next
 * character, each step skips whitespace itself, and any failure throws std::invalid_argument
 * naming the offset reached. ParseJson is the one-call entry point.
 */
#pragma once

// A strict little JSON reader for tests: it rejects what RFC 8259 rejects (trailing commas,
// bare words, leading zeros, raw control characters in strings, trailing text) and gives the
// value tree for checks.

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelmor::test {

struct Json {
  enum class Type { Null, Boolean, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // String; for Number, the literal as written
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  bool IsNull() const { return type == Type::Null; }
  bool Has(std::string_view key) const {
    for (const auto& m : members)
      if (m.first == key) return true;
    return false;
  }
  // A linear search; a missing key throws std::out_of_range rather than giving a null value.
  const Json& operator[](std::string_view key) const {
    for (const auto& m : members)
      if (m.first == key) return m.second;
    throw std::out_of_range("no member " + std::string(key));
  }
  // at() throws std::out_of_range for an index past the end.
  const Json& operator[](std::size_t index) const { return items.at(index); }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& m : members) keys.push_back(m.first);
    return keys;
  }
  // Throws at the first item that is not a number; a value with no items, including any non-array,
  // gives an empty vector.
  std::vector<double> Numbers() const {
    std::vector<double> out;
    for (const auto& item : items) {
      if (item.type != Type::Number) throw std::invalid_argument("not a number array");
      out.push_back(item.number);
    }
    return out;
  }
};

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : s_(text) {}

  Json ParseDocument() {
    Json value = ParseValue(0);
    SkipSpace();
    if (pos_ != s_.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::invalid_argument("JSON: " + what + " at offset " + std::to_string(pos_));
  }
  // Only the four JSON whitespace characters are skipped; anything else, such as a form feed, is
  // left to fail.
  void SkipSpace() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }
  bool Eat(char c) {
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Eat(c)) Fail(std::string("expected '") + c + "'");
  }
  // No delimiter is required after the word, so "trueX" reads as true and then fails on the X.
  bool Word(std::string_view w) {
    if (s_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  Json ParseValue(int depth) {
    // Limits recursion: the 502nd level of nesting fails.
    if (depth > 500) Fail("nested too deeply");
    SkipSpace();
    if (pos_ >= s_.size()) Fail("unexpected end");
    Json v;
    char c = s_[pos_];
    if (c == '{') {
      ++pos_;
      v.type = Json::Type::Object;
      // An empty object is accepted here, but after a comma the loop demands a key, so a trailing
      // comma fails as "expected a key".
      if (Eat('}')) return v;
      do {
        SkipSpace();
        if (pos_ >= s_.size() || s_[pos_] != '"') Fail("expected a key");
        std::string key = ParseString();
        Expect(':');
        v.members.emplace_back(std::move(key), ParseValue(depth + 1));
      } while (Eat(','));
      Expect('}');
    } else if (c == '[') {
      ++pos_;
      v.type = Json::Type::Array;
      if (Eat(']')) return v;
      // A trailing comma in an array leaves ']' for ParseValue, which reads it as a number and
      // fails as "bad number".
      do v.items.push_back(ParseValue(depth + 1));
      while (Eat(','));
      Expect(']');
    } else if (c == '"') {
      v.type = Json::Type::String;
      v.text = ParseString();
    } else if (Word("true")) {
      v.type = Json::Type::Boolean;
      v.boolean = true;
    } else if (Word("false")) {
      v.type = Json::Type::Boolean;
    } else if (Word("null")) {
      v.type = Json::Type::Null;
    } else {
      v.type = Json::Type::Number;
      ParseNumber(v);
    }
    return v;
  }

  void ParseNumber(Json& v) {
    const std::size_t start = pos_;
    auto digit = [&] { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; };
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    if (!digit()) Fail("bad number");
    // A leading 0 must stand alone: "0.5" passes and "01" fails; "+1" and a lone "-" fail as bad
    // numbers.
    if (s_[pos_] == '0') {
      ++pos_;
      if (digit()) Fail("leading zero");
    } else {
      while (digit()) ++pos_;
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (!digit()) Fail("bad fraction");
      while (digit()) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digit()) Fail("bad exponent");
      while (digit()) ++pos_;
    }
    // text keeps the literal as written; a value beyond a double, such as 1e400, makes from_chars
    // report out of range.
    v.text = std::string(s_.substr(start, pos_ - start));
    auto result = std::from_chars(v.text.data(), v.text.data() + v.text.size(), v.number);
    if (result.ec != std::errc()) Fail("number out of range");
  }

  // Encodes a code point in 1 to 4 bytes of UTF-8, e.g. U+00E9 becomes C3 A9.
  static void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::uint32_t Hex4() {
    if (pos_ + 4 > s_.size()) Fail("short \\u escape");
    std::uint32_t code = 0;
    // All four characters must be hex digits: from_chars has to stop exactly after them.
    auto r = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 4, code, 16);
    if (r.ptr != s_.data() + pos_ + 4) Fail("bad \\u escape");
    pos_ += 4;
    return code;
  }

  std::string ParseString() {
    ++pos_;  // the opening quote
    std::string out;
    while (true) {
      if (pos_ >= s_.size()) Fail("unterminated string");
      // Read as unsigned so that bytes above 0x7F pass through instead of comparing below 0x20.
      const auto c = static_cast<unsigned char>(s_[pos_++]);
      if (c == '"') return out;
      if (c < 0x20) Fail("raw control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= s_.size()) Fail("unterminated escape");
      switch (s_[pos_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t code = Hex4();
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (!Word("\\u")) Fail("lone surrogate");
            std::uint32_t low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("bad surrogate pair");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            Fail("lone surrogate");
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          Fail("bad escape");
      }
    }
  }

  // Only a view is held, so the text must outlive the parser; the parsed values own copies of
  // their strings.
  std::string_view s_;
  std::size_t pos_ = 0;
};

inline Json ParseJson(std::string_view text) {
  return JsonParser(text).ParseDocument();
}

}  // namespace zelmor::test
