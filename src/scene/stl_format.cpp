#include "scene/stl_format.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

#include <glm/geometric.hpp>

#include "base/byte_io.h"
#include "base/file_error.h"

namespace zelmor {

static_assert(std::endian::native == std::endian::little,
              "binary STL assumes a little-endian host");

namespace {

constexpr std::size_t kHeaderBytes = 84;
constexpr std::size_t kTriangleBytes = 50;

// The normal a facet should have: the file's, or the corners' when the file gives none.
glm::vec3 FacetNormal(glm::vec3 given, const glm::vec3* corners) {
  if (given != glm::vec3(0)) return given;
  const glm::vec3 n = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
  const float length = glm::length(n);
  return length > 0 ? n / length : glm::vec3(0);
}

void AddFacet(MeshObject& object, glm::vec3 normal, const glm::vec3* corners) {
  if (object.faceGroups.empty()) object.faceGroups.emplace_back();
  const glm::vec3 n = FacetNormal(normal, corners);
  for (int i = 0; i < 3; ++i) {
    object.faceGroups[0].indices.push_back(static_cast<std::uint32_t>(object.vertices.size()));
    object.vertices.push_back(corners[i]);
    object.normals.push_back(n);
  }
}

bool IsBinary(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes) return false;
  const std::uint32_t count = LoadU32(bytes.substr(80));
  return bytes.size() - kHeaderBytes == static_cast<std::uint64_t>(count) * kTriangleBytes;
}

MeshData DecodeBinary(std::string_view bytes) {
  const std::uint32_t count = LoadU32(bytes.substr(80));
  MeshData mesh;
  MeshObject& object = mesh.objects.emplace_back();
  std::vector<std::uint32_t>& indices = object.faceGroups.emplace_back().indices;
  const std::size_t corners = static_cast<std::size_t>(count) * 3;
  // Sized once and filled in place: a push per corner costs more than the copy.
  object.vertices.resize(corners);
  object.normals.resize(corners);
  indices.resize(corners);
  const char* facet = bytes.data() + kHeaderBytes;
  for (std::size_t t = 0; t < count; ++t, facet += kTriangleBytes) {
    float values[12];
    std::memcpy(values, facet, sizeof values);
    glm::vec3* corner = &object.vertices[t * 3];
    corner[0] = {values[3], values[4], values[5]};
    corner[1] = {values[6], values[7], values[8]};
    corner[2] = {values[9], values[10], values[11]};
    const glm::vec3 n = FacetNormal({values[0], values[1], values[2]}, corner);
    for (std::size_t k = 0; k < 3; ++k) {
      object.normals[t * 3 + k] = n;
      indices[t * 3 + k] = static_cast<std::uint32_t>(t * 3 + k);
    }
  }
  return mesh;
}

class AsciiReader {
 public:
  AsciiReader(std::string_view text, const std::string& file) : text_(text), file_(file) {}

  MeshData Read() {
    MeshData mesh;
    SkipSpace();
    if (AtEnd()) Fail("no solid");
    while (!AtEnd()) {
      Expect("solid");
      MeshObject& object = mesh.objects.emplace_back();
      object.name = RestOfLine();
      while (true) {
        const std::string_view word = Word();
        if (Is(word, "endsolid")) {
          RestOfLine();
          break;
        }
        if (!Is(word, "facet")) Fail("expected 'facet' or 'endsolid'");
        Expect("normal");
        const glm::vec3 normal = Vector();
        Expect("outer");
        Expect("loop");
        glm::vec3 corners[3];
        for (glm::vec3& corner : corners) {
          Expect("vertex");
          corner = Vector();
        }
        Expect("endloop");
        Expect("endfacet");
        AddFacet(object, normal, corners);
      }
      SkipSpace();
    }
    return mesh;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw FileError(file_, what + " on line " + std::to_string(line_));
  }
  bool AtEnd() const { return pos_ == text_.size(); }
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(text_[pos_])) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
  }
  std::string_view Word() {
    SkipSpace();
    if (AtEnd()) Fail("unexpected end of file");
    const std::size_t start = pos_;
    while (!AtEnd() && !IsSpace(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // Keywords in any case, as some exporters write them in capitals. The keywords are lower-case
  // letters: setting the case bit of a letter of the word gives the lower-case letter and no
  // other character gives one.
  static bool Is(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if ((word[i] | 0x20) != keyword[i]) return false;
    return true;
  }
  void Expect(std::string_view keyword) {
    const std::string_view word = Word();
    if (!Is(word, keyword))
      Fail("expected '" + std::string(keyword) + "', found '" + std::string(word.substr(0, 40)) +
           "'");
  }
  std::string RestOfLine() {
    while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    const std::size_t start = pos_;
    while (!AtEnd() && text_[pos_] != '\n') ++pos_;
    std::string_view rest = text_.substr(start, pos_ - start);
    while (!rest.empty() && IsSpace(rest.back())) rest.remove_suffix(1);
    return std::string(rest);
  }
  // Read in place: the number must be the whole word.
  float Number() {
    SkipSpace();
    if (AtEnd()) Fail("unexpected end of file");
    const char* const end = text_.data() + text_.size();
    const char* first = text_.data() + pos_;
    if (*first == '+') ++first;
    float value = 0;
    const auto res = std::from_chars(first, end, value);
    if (res.ec != std::errc() || (res.ptr != end && !IsSpace(*res.ptr)))
      Fail("bad number '" + std::string(Word().substr(0, 40)) + "'");
    pos_ = static_cast<std::size_t>(res.ptr - text_.data());
    return value;
  }
  glm::vec3 Vector() {
    const float x = Number();
    const float y = Number();
    return {x, y, Number()};
  }

  std::string_view text_;
  const std::string& file_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

MeshData DecodeStl(std::string_view bytes, const std::string& file) {
  if (IsBinary(bytes)) return DecodeBinary(bytes);
  std::size_t start = 0;
  while (start < bytes.size() && (bytes[start] == ' ' || bytes[start] == '\t' ||
                                  bytes[start] == '\r' || bytes[start] == '\n'))
    ++start;
  if (bytes.substr(start, 5) != "solid") {
    if (bytes.size() < kHeaderBytes) throw FileError(file, "too short for a binary STL file");
    throw FileError(file, "binary STL size does not match its triangle count");
  }
  return AsciiReader(bytes, file).Read();
}

}  // namespace zelmor
