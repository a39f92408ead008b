/*
 * Reads Wavefront OBJ models and their MTL material files from text already in memory. A line
 * scanner splits the text into words and floats and reports faults with line numbers. Each OBJ
 * face is mapped into its group's corner set, where every distinct position/texture/normal triple
 * becomes one vertex, and then fanned into triangles filed by material. After the whole text is
 * read, each group with faces becomes a mesh object, with normals taken from the file or computed.
 * Material files named by mtllib are read last, from the model's folder.
 */
#include "scene/obj_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <map>
#include <vector>

#include <glm/geometric.hpp>

#include "base/file_error.h"
#include "base/file_names.h"
#include "base/float_text.h"
#include "base/large_blocks.h"
#include "scene/mesh_file_io.h"

namespace zelmor {

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) {
  // '\r' counts as a blank, so CRLF line ends leave nothing behind.
  return c == ' ' || c == '\t' || c == '\r';
}

// Splits text into lines and the words of each line, with its number for messages. Words are
// separated by spaces, tabs and carriage returns; a '#' starts a comment to the end of the line.
class Lines {
 public:
  Lines(std::string_view text, const std::string& file)
      : next_(text.data()), end_(text.data() + text.size()), file_(file) {}

  // The next non-empty line without its comment; false at the end.
  bool Next() {
    while (next_ != end_) {
      // memchr over the rest of the text finds the line end; a last line without '\n' runs to the
      // end of the text.
      const auto* eol = static_cast<const char*>(std::memchr(next_, '\n', Size(next_, end_)));
      first_ = next_;
      last_ = eol ? eol : end_;
      next_ = eol ? eol + 1 : end_;
      // Every physical line is counted, blank and comment lines too, so messages give the file's
      // own line numbers.
      ++number_;
      // The comment is cut before trimming, so "v 1 2 3 # note" ends after the 3.
      if (const void* hash = std::memchr(first_, '#', Size(first_, last_)))
        last_ = static_cast<const char*>(hash);
      SkipBlanks();
      while (last_ != first_ && IsBlank(last_[-1])) --last_;
      // Lines that hold only blanks or a comment are skipped here.
      if (first_ != last_) return true;
    }
    return false;
  }

  // Takes the next word and moves past it; yields an empty view once the line is used up.
  std::string_view Word() {
    SkipBlanks();
    const char* start = first_;
    while (first_ != last_ && !IsBlank(*first_)) ++first_;
    return {start, Size(start, first_)};
  }
  // The rest of the line, so names containing spaces stay whole; Next has already trimmed the
  // trailing blanks.
  std::string_view Rest() {
    SkipBlanks();
    return {first_, Size(first_, last_)};
  }
  bool AtEnd() {
    SkipBlanks();
    return first_ == last_;
  }

  float Float() {
    SkipBlanks();
    if (first_ == last_) Fail("missing number");
    // Read in place: the number must be the whole word. The text after the line may be looked
    // at: a number never goes on over the character that ends the line's words.
    const char* start = first_;
    // A leading '+' is stepped over before ReadFloat sees the text.
    if (*start == '+') ++start;
    float value = 0;
    const auto res = ReadFloat(start, end_, value);
    // The number must end at the line's end or at a blank, so "1.5x" fails.
    if (res.ec != std::errc() || (res.ptr != last_ && !IsBlank(*res.ptr)))
      Fail("bad number '" + std::string(Word().substr(0, 40)) + "'");
    first_ = res.ptr;
    return value;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw FileError(file_, what + " on line " + std::to_string(number_));
  }

 private:
  static std::size_t Size(const char* from, const char* to) {
    return static_cast<std::size_t>(to - from);
  }
  void SkipBlanks() {
    while (first_ != last_ && IsBlank(*first_)) ++first_;
  }

  const char* next_;  // the start of the line after this one
  const char* end_;
  // first_ moves forward as words are taken, and last_ is the trimmed end of the line.
  const char* first_ = nullptr;  // what is left of this line
  const char* last_ = nullptr;
  const std::string& file_;
  std::size_t number_ = 0;
};

glm::vec4 Colour(Lines& lines, float alpha) {
  const float r = lines.Float();
  // A single value stands for a grey.
  if (lines.AtEnd()) return {r, r, r, alpha};
  const float g = lines.Float();
  const float b = lines.Float();
  return {r, g, b, alpha};
}

// Where a corner's position, texture coordinate and normal are (-1: none).
struct Corner {
  // Zero-based once ParseCorner has filled them, and -1 where the token leaves that part out.
  std::int64_t v = -1, vt = -1, vn = -1;
  bool operator==(const Corner&) const = default;
};

std::uint32_t HashOf(const Corner& c) {
  // Each part is multiplied by its own constant, so swapped parts hash differently; high bits are
  // then folded into the 32 bits that are kept.
  std::uint64_t h = static_cast<std::uint64_t>(c.v) * 0x9E3779B97F4A7C15u;
  h ^= static_cast<std::uint64_t>(c.vt) * 0xC2B2AE3D27D4EB4Fu;
  h ^= static_cast<std::uint64_t>(c.vn) * 0x165667B19E3779F9u;
  return static_cast<std::uint32_t>(h ^ (h >> 29) ^ (h >> 47));
}

// The distinct corners of a group in the order they first appear, found again by an open
// addressing table of their indices (a node per corner costs more than the reading).
class CornerSet {
 public:
  const std::vector<Corner>& corners() const { return corners_; }

  std::uint32_t IndexOf(const Corner& c) {
    // Grows before inserting, so at most half the slots are ever full. The first call makes 64
    // slots, and the 33rd corner grows them to 128.
    if ((corners_.size() + 1) * 2 > slots_.size()) Grow();
    const std::uint32_t hash = HashOf(c);
    // Slot counts are 64 doubled repeatedly, always a power of two, so masking wraps the linear
    // probe.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.index == kEmpty) {
        // A new corner's index is its position in corners_, which follows first appearance.
        slot = {static_cast<std::uint32_t>(corners_.size()), hash};
        corners_.push_back(c);
        return slot.index;
      }
      // The stored hash is compared first, so most mismatches cost no corner comparison.
      if (slot.hash == hash && corners_[slot.index] == c) return slot.index;
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  struct Slot {
    std::uint32_t index = kEmpty;
    std::uint32_t hash = 0;
  };

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    // The hash kept in each slot lets entries be placed again without hashing the corners anew.
    slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.index == kEmpty) continue;
      std::size_t at = slot.hash & mask;
      while (slots_[at].index != kEmpty) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::vector<Corner> corners_;
  std::vector<Slot> slots_;
};

// A group while it is read: its corners and triangles per material.
struct Group {
  std::string name;
  CornerSet corners;
  // Materials in order of first use within the group, each with its triangles as corner indices.
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> byMaterial;

  // A new material appends an entry, which can move the other entries' vectors; a reference from
  // an earlier call must not be kept across it.
  std::vector<std::uint32_t>& Triangles(const std::string& material) {
    for (auto& [used, triangles] : byMaterial)
      if (used == material) return triangles;
    return byMaterial.emplace_back(material, std::vector<std::uint32_t>{}).second;
  }
};

// A corner as messages quote it.
std::string Quoted(std::string_view token) {
  return "'" + std::string(token.substr(0, 40)) + "'";
}

// A face corner "v", "v/vt", "v//vn" or "v/vt/vn"; indices from 1, or negative from the last.
Corner ParseCorner(std::string_view token, const std::array<std::int64_t, 3>& defined,
                   Lines& lines) {
  // Parts the token leaves out stay -1.
  std::int64_t parts[3] = {-1, -1, -1};
  const char* at = token.data();
  const char* const end = at + token.size();
  for (int k = 0;; ++k) {
    if (at != end && *at != '/') {
      std::int64_t index = 0;
      // from_chars takes an optional minus sign but no plus.
      const auto res = std::from_chars(at, end, index);
      if (res.ec != std::errc() || (res.ptr != end && *res.ptr != '/'))
        lines.Fail("bad face corner " + Quoted(token));
      at = res.ptr;
      // Negative indices count back from the last: with 5 positions, -1 becomes 5 and -5 becomes
      // 1.
      if (index < 0) index += defined[k] + 1;
      // defined holds the counts read before this face line, so forward references fail, and so
      // does 0.
      if (index < 1 || index > defined[k])
        lines.Fail("face corner " + Quoted(token) + " refers to an element not defined before it");
      parts[k] = index - 1;
    } else if (k == 0) {
      lines.Fail("face corner " + Quoted(token) + " has no position");
    }
    if (at == end) break;
    ++at;  // the slash
    // A slash after the third part would start a fourth, so "1/2/3/4" and "1/2/3/" fail.
    if (k == 2) lines.Fail("bad face corner " + Quoted(token));
  }
  return {parts[0], parts[1], parts[2]};
}

// Takes the group's triangles.
MeshObject BuildObject(Group& group, const std::vector<glm::vec3>& positions,
                       const std::vector<glm::vec2>& texCoords,
                       const std::vector<glm::vec3>& normals) {
  MeshObject object;
  object.name = group.name;
  const std::vector<Corner>& corners = group.corners.corners();
  bool allNormals = true, anyTexCoord = false;
  ReserveLarge(object.vertices, corners.size());
  for (const Corner& c : corners) {
    // Each distinct corner becomes one vertex, so a position used with two different normals
    // appears twice.
    object.vertices.push_back(positions[static_cast<std::size_t>(c.v)]);
    // Normals come from the file only when every corner has one.
    allNormals = allNormals && c.vn >= 0;
    anyTexCoord = anyTexCoord || c.vt >= 0;
  }
  if (anyTexCoord) {
    ReserveLarge(object.texCoords, corners.size());
    for (const Corner& c : corners)
      object.texCoords.push_back(c.vt >= 0 ? texCoords[static_cast<std::size_t>(c.vt)]
                                           : glm::vec2(0));
  }
  // Moves the triangles into face groups before the normals are computed, since that computation
  // reads them from faceGroups; the group's own lists are left moved-from.
  for (auto& [material, triangles] : group.byMaterial)
    object.faceGroups.push_back({FaceGroupMode::Triangles, std::move(triangles), material});

  if (allNormals) {
    ReserveLarge(object.normals, corners.size());
    for (const Corner& c : corners)
      object.normals.push_back(normals[static_cast<std::size_t>(c.vn)]);
  } else {
    // Face normals weighted by area, summed at each vertex.
    ReserveLarge(object.normals, object.vertices.size());
    object.normals.assign(object.vertices.size(), glm::vec3(0));
    for (const FaceGroup& g : object.faceGroups)
      for (std::size_t t = 0; t + 2 < g.indices.size(); t += 3) {
        const glm::vec3& a = object.vertices[g.indices[t]];
        // The unnormalized cross product has twice the triangle's area as its length, so larger
        // faces weigh more.
        const glm::vec3 n = glm::cross(object.vertices[g.indices[t + 1]] - a,
                                       object.vertices[g.indices[t + 2]] - a);
        for (int k = 0; k < 3; ++k) object.normals[g.indices[t + k]] += n;
      }
    for (glm::vec3& n : object.normals) {
      const float length = glm::length(n);
      // A vertex used by no face with area keeps a zero normal.
      if (length > 0) n /= length;
    }
  }
  return object;
}

}  // namespace

TGLMaterialLibrary DecodeMtl(std::string_view text, const std::string& file) {
  TGLMaterialLibrary library;
  Lines lines(text, file);
  std::size_t current = 0;  // index + 1 of the material being read
  while (lines.Next()) {
    const std::string_view key = lines.Word();
    if (key == "newmtl") {
      // The rest of the line is the name, spaces included; a repeated name adds a second entry
      // that Find will not reach.
      library.Add(std::string(lines.Rest()));
      current = library.Materials.size();
      continue;
    }
    // Any other statement is skipped unread.
    if (key != "Ka" && key != "Kd" && key != "Ke" && key != "d" && key != "Tr" && key != "map_Kd")
      continue;
    // The six known statements need a material.
    if (current == 0) lines.Fail("'" + std::string(key) + "' before any newmtl");
    TGLMaterial& m = library.Materials[current - 1].Material;
    if (key == "Ka") {
      m.FrontProperties.Ambient = Colour(lines, 1.0f);
    } else if (key == "Kd") {
      // Keeps the alpha, so a d or Tr given before Kd survives.
      m.FrontProperties.Diffuse = Colour(lines, m.FrontProperties.Diffuse.a);
    } else if (key == "Ke") {
      m.FrontProperties.Emission = Colour(lines, 1.0f);
    } else if (key == "map_Kd") {
      // Options come first; the picture's name is the last word.
      std::string_view rest = lines.Rest();
      const auto space = rest.find_last_of(" \t");
      // "map_Kd -s 1 1 1 wood.png" leaves "wood.png".
      if (space != std::string_view::npos) rest.remove_prefix(space + 1);
      const std::string picture = FileNameInFolder(rest);
      // A name that yields an empty file name leaves the texture as it was.
      if (!picture.empty()) {
        m.Texture.PictureFileName = picture;
        m.Texture.Disabled = false;
        m.Texture.TextureMode = TTextureMode::tmModulate;
      }
      // Skips the end check below, since Rest has taken the whole line.
      continue;
    } else {
      const float value = lines.Float();
      // Tr is transparency: "Tr 0.25" and "d 0.75" both give opacity 0.75.
      const float opacity = key == "d" ? value : 1.0f - value;
      m.FrontProperties.Diffuse.a = opacity;
      // Only an opacity below 1 blends; a later "d 1" sets the material back to opaque.
      m.BlendingMode = opacity < 1.0f ? TBlendingMode::bmTransparency : TBlendingMode::bmOpaque;
    }
    // "Kd 0.5 0.5 0.5 1" fails here, because only three values are read.
    if (!lines.AtEnd()) lines.Fail("unexpected text after '" + std::string(key) + "'");
  }
  return library;
}

MeshData DecodeObj(std::string_view text, const fs::path& path, TGLMaterialLibrary* materialsOut) {
  const std::string file = path.string();
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> texCoords;
  // Group 0 is the unnamed group that takes faces before any g or o line; groupByName maps each
  // name to its group's index.
  std::vector<Group> groups(1);
  std::map<std::string, std::size_t> groupByName{{"", 0}};
  std::size_t current = 0;
  // Faces before any usemtl are filed under an empty material name.
  std::string material;
  std::vector<std::string> materialFiles;
  std::vector<std::uint32_t> polygon;
  // The triangles of the current group and material, found again only when either changes.
  std::vector<std::uint32_t>* triangles = nullptr;

  Lines lines(text, file);
  while (lines.Next()) {
    const std::string_view key = lines.Word();
    if (key == "v" || key == "vn") {
      const float x = lines.Float();
      const float y = lines.Float();
      const glm::vec3 v{x, y, lines.Float()};  // a w or a vertex colour may follow
      (key == "v" ? positions : normals).push_back(v);
    } else if (key == "f") {
      // Counts so far, so a face may use only elements defined above it.
      const std::array<std::int64_t, 3> defined{static_cast<std::int64_t>(positions.size()),
                                                static_cast<std::int64_t>(texCoords.size()),
                                                static_cast<std::int64_t>(normals.size())};
      Group& group = groups[current];
      polygon.clear();
      while (!lines.AtEnd())
        polygon.push_back(group.corners.IndexOf(ParseCorner(lines.Word(), defined, lines)));
      if (polygon.size() < 3) lines.Fail("a face needs at least three corners");
      // Looked up once per group and material. g, o and usemtl reset it, and a new group or
      // material entry may move the vectors it pointed into.
      if (!triangles) triangles = &group.Triangles(material);
      // Fans from the first corner: a pentagon 0..4 gives (0, 1, 2), (0, 2, 3) and (0, 3, 4).
      for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
        triangles->push_back(polygon[0]);
        triangles->push_back(polygon[i]);
        triangles->push_back(polygon[i + 1]);
      }
    } else if (key == "vt") {
      const float u = lines.Float();
      // A missing second coordinate reads as 0.
      texCoords.emplace_back(u, lines.AtEnd() ? 0.0f : lines.Float());
    } else if (key == "g" || key == "o") {
      const std::string name(lines.Rest());
      // A repeated name returns to its earlier group, so their faces join; g and o are handled
      // alike.
      const auto [it, added] = groupByName.try_emplace(name, groups.size());
      if (added) groups.emplace_back().name = name;
      current = it->second;
      triangles = nullptr;
    } else if (key == "usemtl") {
      material = lines.Rest();
      triangles = nullptr;
    } else if (key == "mtllib") {
      while (!lines.AtEnd()) materialFiles.emplace_back(lines.Word());
    }
  }

  MeshData mesh;
  // Groups without faces, the default one included, make no object.
  for (Group& group : groups)
    if (!group.byMaterial.empty())
      mesh.objects.push_back(BuildObject(group, positions, texCoords, normals));

  if (materialsOut) {
    for (const std::string& name : materialFiles) {
      const std::string plain = FileNameInFolder(name);
      std::error_code ec;
      // Looked for in the model's own folder.
      const fs::path mtl = path.parent_path() / plain;
      if (plain.empty() || !fs::is_regular_file(mtl, ec)) continue;  // the model stays usable
      // A material file that exists but fails to parse still throws FileError. A name already in
      // materialsOut, from before or from an earlier file, keeps its entry and the new one is
      // dropped.
      for (TGLLibMaterial& m : DecodeMtl(ReadMeshFileBytes(mtl), mtl.string()).Materials)
        if (materialsOut->Find(m.Name) == nullptr) materialsOut->Materials.push_back(std::move(m));
    }
  }
  return mesh;
}

}  // namespace zelmor
