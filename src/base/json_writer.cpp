/*
 * Builds JSON text into the single string text_. Every value method first calls BeforeValue, which
 * writes the comma between siblings. filled_ is a stack with one flag per open container: Begin
 * calls push it and End calls pop it, so each End must match an earlier Begin. Key writes its key
 * through String, so the key gets its comma, then sets afterKey_ so the value that follows gets
 * none.
 */
#include "base/json_writer.h"

#include <charconv>
#include <cmath>

#include "base/text.h"

namespace zelmor {

namespace {

template <class T>
void AppendShortest(std::string& out, T value) {
  // JSON has no NaN or infinity, so such values become null rather than text no parser accepts.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[64];
  // With no format argument, to_chars writes the shortest text that reads back to the same value,
  // and it ignores the locale.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

void JsonWriter::BeforeValue() {
  // Right after a key, the colon is the separator, so the flag is used up and no comma is written.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // A top-level value has no container around it (empty stack), so it never gets a comma.
  if (!filled_.empty()) {
    if (filled_.back()) text_ += ',';
    filled_.back() = true;
  }
}

void JsonWriter::BeginObject() {
  BeforeValue();
  text_ += '{';
  filled_.push_back(false);
}

void JsonWriter::EndObject() {
  text_ += '}';
  filled_.pop_back();
}

void JsonWriter::BeginArray() {
  BeforeValue();
  text_ += '[';
  filled_.push_back(false);
}

void JsonWriter::EndArray() {
  text_ += ']';
  filled_.pop_back();
}

void JsonWriter::Key(std::string_view key) {
  String(key);
  text_ += ':';
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  static constexpr char kHex[] = "0123456789abcdef";
  text_ += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Multi-byte characters are copied as they are when well-formed, e.g. C3 A9. A stray byte such
    // as a lone 0x80 has length 0 and becomes U+FFFD, and only one byte is skipped, so the next
    // byte is examined afresh.
    if (c >= 0x80) {
      char32_t code_point = 0;
      const std::size_t length = Utf8SequenceAt(text, i, code_point);
      if (length == 0) {
        text_ += "\xEF\xBF\xBD";  // U+FFFD keeps the output valid UTF-8
        ++i;
      } else {
        text_.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        text_ += "\\\"";
        break;
      case '\\':
        text_ += "\\\\";
        break;
      case '\n':
        text_ += "\\n";
        break;
      case '\r':
        text_ += "\\r";
        break;
      case '\t':
        text_ += "\\t";
        break;
      default:
        if (c < 0x20) {
          text_ += "\\u00";
          text_ += kHex[c >> 4];
          text_ += kHex[c & 15];
        } else {
          text_ += static_cast<char>(c);
        }
    }
    ++i;
  }
  text_ += '"';
}

void JsonWriter::Integer(std::int64_t value) {
  BeforeValue();
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text_.append(buffer, result.ptr);
}

void JsonWriter::Number(float value) {
  BeforeValue();
  AppendShortest(text_, value);
}

void JsonWriter::Number(double value) {
  BeforeValue();
  AppendShortest(text_, value);
}

void JsonWriter::Boolean(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
}

// Raw text still passes through BeforeValue, so commas stay right around it.
void JsonWriter::Raw(std::string_view json) {
  BeforeValue();
  text_ += json;
}

}  // namespace zelmor
