/*
 * Parses JSON text into a JsonValue tree with a recursive-descent Reader: Document reads one value
 * and allows only whitespace after it, Value picks the kind from the first character, and String
 * and Number read scalars. pos_ only moves forward, and every error throws JsonError naming the
 * byte offset where reading stopped. Nesting of objects and arrays is bounded by maxDepth, so deep
 * input fails instead of recursing without limit.
 */
#include "scene/json_reader.h"

#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace zelmor {

// Searches members in their order, so with duplicate names the first one wins; any value that is
// not an object gives nullptr.
const JsonValue* JsonValue::Find(std::string_view key) const {
  if (kind != Kind::Object) return nullptr;
  for (const auto& [name, value] : members)
    if (name == key) return &value;
  return nullptr;
}

namespace {

class Reader {
 public:
  Reader(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

  JsonValue Document() {
    JsonValue value = Value(0);
    SkipSpace();
    if (pos_ != text_.size()) Fail("text after the end of the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw JsonError("JSON " + what + " at byte " + std::to_string(pos_));
  }

  void SkipSpace() {
    // Only these four characters count as whitespace between tokens.
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  bool Take(char c) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  void Expect(char c) {
    if (!Take(c)) Fail(std::string("'") + c + "' expected");
  }

  // Called once the first letter chose the word, so a partial word such as "tru" fails here.
  void Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) Fail("unknown word");
    pos_ += word.size();
  }

  JsonValue Value(int depth) {
    SkipSpace();
    if (pos_ >= text_.size()) Fail("value expected");
    JsonValue value;
    const char c = text_[pos_];
    // Depth counts enclosing containers: with maxDepth 2, [[1]] reads but [[[1]]] fails at the
    // third bracket.
    if (c == '{' || c == '[') {
      if (depth >= maxDepth_) Fail("nested too deep");
      ++pos_;
      if (c == '{') {
        value.kind = JsonValue::Kind::Object;
        if (Take('}')) return value;
        do {
          SkipSpace();
          if (pos_ >= text_.size() || text_[pos_] != '"') Fail("member name expected");
          std::string name = String();
          Expect(':');
          value.members.emplace_back(std::move(name), Value(depth + 1));
        } while (Take(','));
        Expect('}');
      } else {
        value.kind = JsonValue::Kind::Array;
        if (Take(']')) return value;
        do value.items.push_back(Value(depth + 1));
        while (Take(','));
        Expect(']');
      }
    } else if (c == '"') {
      value.kind = JsonValue::Kind::String;
      value.text = String();
    } else if (c == 't' || c == 'f') {
      value.kind = JsonValue::Kind::Boolean;
      value.boolean = c == 't';
      Word(c == 't' ? "true" : "false");
    } else if (c == 'n') {
      // null only consumes the word and leaves value as default-constructed.
      Word("null");
    } else {
      // Any other first character must start a number; Number fails when no digit follows, so a
      // stray character ends up there.
      value.kind = JsonValue::Kind::Number;
      value.number = Number();
    }
    return value;
  }

  // Checks the grammar first, an optional '-', digits, an optional fraction and an optional signed
  // exponent, so a leading '+' or '.' fails before any conversion.
  double Number() {
    const std::size_t start = pos_;
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      if (pos_ == from) Fail("digit expected");
    };
    if (text_[pos_] == '-') ++pos_;
    digits();
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      digits();
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      digits();
    }
    // The grammar is checked above; the conversion is the C locale's, whatever the process's.
    std::istringstream in(std::string(text_.substr(start, pos_ - start)));
    in.imbue(std::locale::classic());
    double number = 0;
    in >> number;
    if (!std::isfinite(number)) Fail("number out of range");
    return number;
  }

  // Reads exactly four hex digits of either case, most significant first, after checking that four
  // bytes remain.
  unsigned Hex4() {
    if (text_.size() - pos_ < 4) Fail("truncated \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      code <<= 4;
      if (h >= '0' && h <= '9') {
        code |= static_cast<unsigned>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        code |= static_cast<unsigned>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        code |= static_cast<unsigned>(h - 'A' + 10);
      } else {
        Fail("bad \\u escape");
      }
    }
    return code;
  }

  // Encodes one code point in one to four bytes; 0xE9 gives the two bytes C3 A9.
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // Expects pos_ on the opening quote and leaves it after the closing one; unescaped bytes from
  // 0x20 up are copied unchanged.
  std::string String() {
    ++pos_;  // the opening quote
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) Fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) Fail("unterminated string");
      const char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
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
          unsigned code = Hex4();
          if (code >= 0xD800 && code < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            const unsigned low = Hex4();
            if (low < 0xDC00 || low >= 0xE000) Fail("bad surrogate pair");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;  // a lone surrogate
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          Fail("bad escape");
      }
    }
  }

  std::string_view text_;
  int maxDepth_;
  std::size_t pos_ = 0;
};

}  // namespace

// Each call uses a fresh Reader, so pos_ starts at 0.
JsonValue ReadJson(std::string_view text, int maxDepth) {
  return Reader(text, maxDepth).Document();
}

}  // namespace zelmor
