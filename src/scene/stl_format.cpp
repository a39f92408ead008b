#include "scene/stl_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

#include <glm/geometric.hpp>

#include "base/byte_io.h"
#include "base/file_error.h"
#include "base/float_text.h"
#include "base/large_blocks.h"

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
  ReserveLarge(object.vertices, corners);
  ReserveLarge(object.normals, corners);
  ReserveLarge(indices, corners);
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

// The separators between words: exactly these four characters.
constexpr std::array<bool, 256> kSpaces = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {' ', '\t', '\r', '\n'}) table[c] = true;
  return table;
}();

bool IsSpace(char c) {
  return kSpaces[static_cast<unsigned char>(c)];
}

// A keyword of at most eight lower-case letters, and the same letters as a little-endian word
// for comparing eight characters at once.
struct Keyword {
  std::string_view text;
  std::uint64_t letters = 0;
  std::uint64_t mask = 0;
};

constexpr Keyword MakeKeyword(std::string_view text) {
  Keyword keyword{text};
  for (std::size_t i = 0; i < text.size(); ++i) {
    keyword.letters |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    keyword.mask |= std::uint64_t{0xFF} << (8 * i);
  }
  return keyword;
}

constexpr Keyword kSolid = MakeKeyword("solid"), kEndsolid = MakeKeyword("endsolid"),
                  kFacet = MakeKeyword("facet"), kNormal = MakeKeyword("normal"),
                  kOuter = MakeKeyword("outer"), kLoop = MakeKeyword("loop"),
                  kVertex = MakeKeyword("vertex"), kEndloop = MakeKeyword("endloop"),
                  kEndfacet = MakeKeyword("endfacet");

// Scans the text in place. Line numbers are counted only for a message.
class AsciiReader {
 public:
  AsciiReader(std::string_view text, const std::string& file)
      : begin_(text.data()), at_(begin_), end_(begin_ + text.size()), lastWord_(end_), file_(file) {
    while (lastWord_ != begin_ && IsSpace(lastWord_[-1])) --lastWord_;
    if (lastWord_ != begin_) --lastWord_;
  }

  MeshData Read() {
    MeshData mesh;
    SkipSpace();
    if (AtEnd()) Fail("no solid");
    while (!AtEnd()) {
      Expect(kSolid);
      MeshObject& object = mesh.objects.emplace_back();
      object.name = RestOfLine();
      std::vector<std::uint32_t>* indices = nullptr;
      while (true) {
        SkipSpace();
        const char* const facetStart = at_;
        if (!Accept(kFacet)) {
          const std::string_view word = Word();
          if (!Is(word, kEndsolid.text)) Fail("expected 'facet' or 'endsolid'");
          RestOfLine();
          break;
        }
        Expect(kNormal);
        const glm::vec3 normal = Vector();
        Expect(kOuter);
        Expect(kLoop);
        glm::vec3 corners[3];
        for (glm::vec3& corner : corners) {
          Expect(kVertex);
          corner = Vector();
        }
        Expect(kEndloop);
        Expect(kEndfacet);
        if (!indices) {
          indices = &object.faceGroups.emplace_back().indices;
          if (mesh.objects.size() == 1) Reserve(object, EstimatedFacets(facetStart));
        }
        const glm::vec3 n = FacetNormal(normal, corners);
        for (const glm::vec3& corner : corners) {
          indices->push_back(static_cast<std::uint32_t>(object.vertices.size()));
          object.vertices.push_back(corner);
          object.normals.push_back(n);
        }
      }
      // Storage sized for the whole file is given back when this solid was only part of it.
      if (object.vertices.capacity() > 2 * object.vertices.size()) {
        object.vertices.shrink_to_fit();
        object.normals.shrink_to_fit();
        if (indices) indices->shrink_to_fit();
      }
      SkipSpace();
    }
    return mesh;
  }

 private:
  // The facets left in the file if they all take as many characters as the first, which has
  // just been read, and an eighth more: storage sized once instead of growing and copying.
  std::size_t EstimatedFacets(const char* facetStart) const {
    const auto facetBytes = static_cast<std::size_t>(at_ - facetStart);
    const auto facets = static_cast<std::size_t>(end_ - facetStart) / facetBytes;
    return facets + facets / 8 + 1;
  }
  static void Reserve(MeshObject& object, std::size_t facets) {
    ReserveLarge(object.vertices, 3 * facets);
    ReserveLarge(object.normals, 3 * facets);
    ReserveLarge(object.faceGroups[0].indices, 3 * facets);
  }

  [[noreturn]] void Fail(const std::string& what) const {
    const auto line = 1 + std::count(begin_, at_, '\n');
    throw FileError(file_, what + " on line " + std::to_string(line));
  }
  bool AtEnd() const { return at_ == end_; }
  void SkipSpace() {
    // Before the last word, a separator run ends at a word: no need to watch for the end.
    if (at_ < lastWord_) {
      while (IsSpace(*at_)) ++at_;
      return;
    }
    while (at_ != end_ && IsSpace(*at_)) ++at_;
  }
  std::string_view Word() {
    SkipSpace();
    if (AtEnd()) Fail("unexpected end of file");
    const char* start = at_;
    while (at_ != end_ && !IsSpace(*at_)) ++at_;
    return {start, static_cast<std::size_t>(at_ - start)};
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
  // Steps over the keyword when it is the next word, compared where it stands: eight characters
  // at once where the text goes on for more than eight.
  [[gnu::always_inline]] bool Accept(const Keyword& keyword) {
    SkipSpace();
    if (end_ - at_ <= 8) return AcceptNearTheEnd(keyword);
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, at_, 8);
    if (((chunk | 0x2020202020202020u) & keyword.mask) != keyword.letters ||
        !IsSpace(at_[keyword.text.size()]))
      return false;
    at_ += keyword.text.size();
    return true;
  }
  bool AcceptNearTheEnd(const Keyword& keyword) {
    if (AtEnd()) Fail("unexpected end of file");
    const std::size_t size = keyword.text.size();
    const std::string_view rest(at_, static_cast<std::size_t>(end_ - at_));
    if (rest.size() < size || !Is(rest.substr(0, size), keyword.text) ||
        (rest.size() > size && !IsSpace(rest[size])))
      return false;
    at_ += size;
    return true;
  }
  [[gnu::always_inline]] void Expect(const Keyword& keyword) {
    if (!Accept(keyword)) NotFound(keyword);
  }
  [[noreturn]] void NotFound(const Keyword& keyword) {
    const std::string_view word = Word();
    Fail("expected '" + std::string(keyword.text) + "', found '" + std::string(word.substr(0, 40)) +
         "'");
  }
  std::string RestOfLine() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\t')) ++at_;
    const char* start = at_;
    while (at_ != end_ && *at_ != '\n') ++at_;
    std::string_view rest(start, static_cast<std::size_t>(at_ - start));
    while (!rest.empty() && IsSpace(rest.back())) rest.remove_suffix(1);
    return std::string(rest);
  }
  // Read in place: the number must be the whole word. Short decimals far from the end the
  // short way; anything else, and any fault, by the standard routine.
  [[gnu::always_inline]] float Number() {
    SkipSpace();
    const char* p = at_;
    float value = 0;
    if (end_ - at_ > kShortDecimalText) {
      if (*p == '+') ++p;
      if (ReadShortDecimal(p, value) && IsSpace(*p)) {
        at_ = p;
        return value;
      }
    }
    return StandardNumber();
  }
  float StandardNumber() {
    if (AtEnd()) Fail("unexpected end of file");
    const char* first = at_;
    if (*first == '+') ++first;
    float value = 0;
    const auto res = std::from_chars(first, end_, value);
    if (res.ec != std::errc() || (res.ptr != end_ && !IsSpace(*res.ptr)))
      Fail("bad number '" + std::string(Word().substr(0, 40)) + "'");
    at_ = res.ptr;
    return value;
  }
  glm::vec3 Vector() {
    const float x = Number();
    const float y = Number();
    return {x, y, Number()};
  }

  const char* begin_;
  const char* at_;
  const char* end_;
  const char* lastWord_;  // the last character that is not a separator (or the start)
  const std::string& file_;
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
