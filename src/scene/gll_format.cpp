/*
 * Writes and reads the text material library format. EncodeGll emits the header, the library line
 * and one block per material with every field. DecodeGll splits the text into lines and checks the
 * header on the first. It hands each later line to a LineParser, which takes a key word and its
 * values and then insists that nothing follows. A pointer to the material being read stays open
 * from its 'material' line to its 'end' line, and fields outside such a block are errors.
 */
#include "scene/gll_format.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "base/file_error.h"
#include "base/file_names.h"

namespace zelmor {

namespace {

constexpr std::string_view kHeader = "ZGLL 1";

void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendColour(std::string& out, std::string_view key, const glm::vec4& colour) {
  out += key;
  for (int i = 0; i < 4; ++i) {
    char buf[32];
    // to_chars without a precision gives the shortest text that reads back to the same float, so
    // colours survive a round trip.
    const auto res = std::to_chars(buf, buf + sizeof buf, colour[i]);
    out += ' ';
    out.append(buf, res.ptr);
  }
  out += '\n';
}

template <std::size_t N>
std::string_view EnumName(const std::array<std::string_view, N>& names, std::uint8_t value) {
  // A value past the table writes the first name rather than failing.
  return value < N ? names[value] : names[0];
}

class LineParser {
 public:
  LineParser(std::string_view rest, const std::string& file, std::size_t line)
      : rest_(rest), file_(file), line_(line) {}

  // Every parse error names the file and the line it is on.
  [[noreturn]] void Fail(const std::string& what) const {
    throw FileError(file_, what + " on line " + std::to_string(line_));
  }

  std::string Quoted() {
    SkipSpaces();
    if (rest_.empty() || rest_.front() != '"') Fail("expected a quoted string");
    rest_.remove_prefix(1);
    std::string s;
    while (true) {
      if (rest_.empty()) Fail("unterminated string");
      const char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '"') break;
      if (c != '\\') {
        s += c;
        continue;
      }
      if (rest_.empty()) Fail("unterminated string");
      const char e = rest_.front();
      rest_.remove_prefix(1);
      if (e == '"' || e == '\\') {
        s += e;
      } else if (e == 'x') {
        unsigned value = 0;
        if (rest_.size() < 2) Fail("bad escape in string");
        // Exactly two hex digits are taken, and res.ptr must reach past both, so \x4 followed by a
        // quote or by one non-hex digit is refused.
        const auto res = std::from_chars(rest_.data(), rest_.data() + 2, value, 16);
        if (res.ec != std::errc() || res.ptr != rest_.data() + 2) Fail("bad escape in string");
        rest_.remove_prefix(2);
        s += static_cast<char>(value);
      } else {
        Fail("bad escape in string");
      }
    }
    return s;
  }

  std::string_view Word() {
    SkipSpaces();
    // Words end at a space or tab, and npos makes substr take the rest of the line.
    const auto end = rest_.find_first_of(" \t");
    const std::string_view word = rest_.substr(0, end);
    rest_.remove_prefix(word.size());
    if (word.empty()) Fail("missing value");
    return word;
  }

  float Float() {
    const std::string_view word = Word();
    float value = 0;
    const auto res = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be a number, so '1.5x' fails rather than reading as 1.5.
    if (res.ec != std::errc() || res.ptr != word.data() + word.size())
      Fail("bad number '" + std::string(word) + "'");
    return value;
  }

  glm::vec4 Colour() {
    glm::vec4 c;
    for (int i = 0; i < 4; ++i) c[i] = Float();
    return c;
  }

  bool Bool() {
    const std::string_view word = Word();
    if (word == "true") return true;
    if (word == "false") return false;
    Fail("expected true or false, not '" + std::string(word) + "'");
  }

  template <typename E, std::size_t N>
  E Enum(const std::array<std::string_view, N>& names) {
    const std::string_view word = Word();
    for (std::size_t i = 0; i < N; ++i)
      if (names[i] == word) return static_cast<E>(i);
    Fail("unknown value '" + std::string(word) + "'");
  }

  // This is called after each statement, so extra values on a line are an error.
  void End() {
    SkipSpaces();
    if (!rest_.empty()) Fail("unexpected text '" + std::string(rest_) + "'");
  }

 private:
  void SkipSpaces() {
    while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t'))
      rest_.remove_prefix(1);
  }

  std::string_view rest_;
  const std::string& file_;
  std::size_t line_;
};

}  // namespace

std::string EncodeGll(const TGLMaterialLibrary& library) {
  std::string out(kHeader);
  out += "\nlibrary ";
  AppendQuoted(out, library.Name);
  out += '\n';
  for (const TGLLibMaterial& lib : library.Materials) {
    const TGLMaterial& m = lib.Material;
    out += "material ";
    AppendQuoted(out, lib.Name);
    out += '\n';
    AppendColour(out, "ambient", m.FrontProperties.Ambient);
    AppendColour(out, "diffuse", m.FrontProperties.Diffuse);
    AppendColour(out, "emission", m.FrontProperties.Emission);
    out += "blending ";
    out += EnumName(kBlendingModeNames, static_cast<std::uint8_t>(m.BlendingMode));
    out += "\ntexture.disabled ";
    out += m.Texture.Disabled ? "true" : "false";
    out += "\ntexture.picture ";
    AppendQuoted(out, m.Texture.PictureFileName);
    out += "\ntexture.mode ";
    out += EnumName(kTextureModeNames, static_cast<std::uint8_t>(m.Texture.TextureMode));
    out += "\ntexture.imagealpha ";
    out += EnumName(kImageAlphaNames, static_cast<std::uint8_t>(m.Texture.ImageAlpha));
    out += "\nend\n";
  }
  return out;
}

TGLMaterialLibrary DecodeGll(std::string_view text, const std::string& file) {
  TGLMaterialLibrary library;
  TGLMaterial* open = nullptr;  // the material between "material" and "end"
  bool sawHeader = false;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // A last line without '\n' is still read, because npos empties the remaining text.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    ++lineNumber;
    // CR LF line ends are accepted by dropping the carriage return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The first line, blank or not, must be the header, optionally after a UTF-8 byte order mark.
    if (!sawHeader) {
      if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // UTF-8 byte order mark
      if (line != kHeader) throw FileError(file, "not a ZGLL material library file");
      sawHeader = true;
      continue;
    }
    // After the header, blank lines and lines of only spaces or tabs are skipped.
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;

    LineParser p(line, file, lineNumber);
    const std::string_view key = p.Word();
    if (key == "library") {
      if (open) p.Fail("'library' inside a material");
      library.Name = p.Quoted();
    } else if (key == "material") {
      if (open) p.Fail("material not closed by 'end'");
      // Add runs only while no material is open, so the pointer is never held across a later Add.
      open = &library.Add(p.Quoted()).Material;
    } else if (key == "end") {
      if (!open) p.Fail("'end' outside a material");
      open = nullptr;
    } else {
      if (!open) p.Fail("'" + std::string(key) + "' outside a material");
      if (key == "ambient") {
        open->FrontProperties.Ambient = p.Colour();
      } else if (key == "diffuse") {
        open->FrontProperties.Diffuse = p.Colour();
      } else if (key == "emission") {
        open->FrontProperties.Emission = p.Colour();
      } else if (key == "blending") {
        open->BlendingMode = p.Enum<TBlendingMode>(kBlendingModeNames);
      } else if (key == "texture.disabled") {
        open->Texture.Disabled = p.Bool();
      } else if (key == "texture.picture") {
        // The picture keeps only its file name and drops any folder part, so it is looked up in
        // the library's folder.
        open->Texture.PictureFileName = FileNameInFolder(p.Quoted());
      } else if (key == "texture.mode") {
        open->Texture.TextureMode = p.Enum<TTextureMode>(kTextureModeNames);
      } else if (key == "texture.imagealpha") {
        open->Texture.ImageAlpha = p.Enum<TTextureImageAlpha>(kImageAlphaNames);
      } else {
        p.Fail("unknown statement '" + std::string(key) + "'");
      }
    }
    p.End();
  }
  // Empty text never reaches a header, so it fails here instead of yielding an empty library.
  if (!sawHeader) throw FileError(file, "empty material library file");
  if (open) throw FileError(file, "last material not closed by 'end'");
  return library;
}

}  // namespace zelmor
