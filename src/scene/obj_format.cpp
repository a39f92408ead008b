#include "scene/obj_format.h"

#include <array>
#include <charconv>
#include <map>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>

#include "base/file_error.h"
#include "base/file_names.h"
#include "scene/mesh_file_io.h"

namespace zelmor {

namespace fs = std::filesystem;

namespace {

// Splits text into lines and the words of each line, with its number for messages.
class Lines {
 public:
  Lines(std::string_view text, const std::string& file) : text_(text), file_(file) {}

  // The next non-empty line without its comment; false at the end.
  bool Next() {
    while (!text_.empty()) {
      const auto eol = text_.find('\n');
      line_ = text_.substr(0, eol);
      text_.remove_prefix(eol == std::string_view::npos ? text_.size() : eol + 1);
      ++number_;
      const auto hash = line_.find('#');
      if (hash != std::string_view::npos) line_ = line_.substr(0, hash);
      Trim();
      if (!line_.empty()) return true;
    }
    return false;
  }

  std::string_view Word() {
    Trim();
    const std::string_view word = line_.substr(0, line_.find_first_of(" \t\r"));
    line_.remove_prefix(word.size());
    return word;
  }
  std::string_view Rest() {
    Trim();
    return line_;
  }
  bool AtEnd() {
    Trim();
    return line_.empty();
  }

  float Float() {
    const std::string_view word = Word();
    if (word.empty()) Fail("missing number");
    float value = 0;
    const char* first = word.data();
    if (word.front() == '+') ++first;
    const auto res = std::from_chars(first, word.data() + word.size(), value);
    if (res.ec != std::errc() || res.ptr != word.data() + word.size())
      Fail("bad number '" + std::string(word.substr(0, 40)) + "'");
    return value;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw FileError(file_, what + " on line " + std::to_string(number_));
  }

 private:
  void Trim() {
    while (!line_.empty() &&
           (line_.front() == ' ' || line_.front() == '\t' || line_.front() == '\r'))
      line_.remove_prefix(1);
    while (!line_.empty() && (line_.back() == ' ' || line_.back() == '\t' || line_.back() == '\r'))
      line_.remove_suffix(1);
  }

  std::string_view text_;
  std::string_view line_;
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
  std::int64_t v = -1, vt = -1, vn = -1;
  bool operator==(const Corner&) const = default;
};

struct CornerHash {
  std::size_t operator()(const Corner& c) const {
    std::size_t h = std::hash<std::int64_t>{}(c.v);
    h = h * 1000003u ^ std::hash<std::int64_t>{}(c.vt);
    return h * 1000003u ^ std::hash<std::int64_t>{}(c.vn);
  }
};

// A group while it is read: its corners and triangles per material.
struct Group {
  std::string name;
  std::vector<Corner> corners;
  std::unordered_map<Corner, std::uint32_t, CornerHash> cornerIndex;
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> byMaterial;

  std::uint32_t IndexOf(const Corner& c) {
    const auto [it, added] = cornerIndex.try_emplace(c, static_cast<std::uint32_t>(corners.size()));
    if (added) corners.push_back(c);
    return it->second;
  }
  std::vector<std::uint32_t>& Triangles(const std::string& material) {
    for (auto& [used, triangles] : byMaterial)
      if (used == material) return triangles;
    return byMaterial.emplace_back(material, std::vector<std::uint32_t>{}).second;
  }
};

// A face corner "v", "v/vt", "v//vn" or "v/vt/vn"; indices from 1, or negative from the last.
Corner ParseCorner(std::string_view token, const std::array<std::size_t, 3>& defined,
                   Lines& lines) {
  std::int64_t parts[3] = {-1, -1, -1};
  std::size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    const auto slash = std::min(token.find('/', at), token.size());
    const std::string_view number = token.substr(at, slash - at);
    if (!number.empty()) {
      std::int64_t index = 0;
      const auto res = std::from_chars(number.data(), number.data() + number.size(), index);
      if (res.ec != std::errc() || res.ptr != number.data() + number.size())
        lines.Fail("bad face corner '" + std::string(token.substr(0, 40)) + "'");
      const auto count = static_cast<std::int64_t>(defined[k]);
      if (index < 0) index += count + 1;
      if (index < 1 || index > count)
        lines.Fail("face corner '" + std::string(token.substr(0, 40)) +
                   "' refers to an element not defined before it");
      parts[k] = index - 1;
    } else if (k == 0) {
      lines.Fail("face corner '" + std::string(token.substr(0, 40)) + "' has no position");
    }
    if (slash == token.size()) break;
    at = slash + 1;
    if (k == 2) lines.Fail("bad face corner '" + std::string(token.substr(0, 40)) + "'");
  }
  return {parts[0], parts[1], parts[2]};
}

MeshObject BuildObject(const Group& group, const std::vector<glm::vec3>& positions,
                       const std::vector<glm::vec2>& texCoords,
                       const std::vector<glm::vec3>& normals) {
  MeshObject object;
  object.name = group.name;
  bool allNormals = true, anyTexCoord = false;
  for (const Corner& c : group.corners) {
    object.vertices.push_back(positions[static_cast<std::size_t>(c.v)]);
    allNormals = allNormals && c.vn >= 0;
    anyTexCoord = anyTexCoord || c.vt >= 0;
  }
  if (anyTexCoord)
    for (const Corner& c : group.corners)
      object.texCoords.push_back(c.vt >= 0 ? texCoords[static_cast<std::size_t>(c.vt)]
                                           : glm::vec2(0));
  for (const auto& [material, triangles] : group.byMaterial)
    object.faceGroups.push_back({FaceGroupMode::Triangles, triangles, material});

  if (allNormals) {
    for (const Corner& c : group.corners)
      object.normals.push_back(normals[static_cast<std::size_t>(c.vn)]);
  } else {
    // Face normals weighted by area, summed at each vertex.
    object.normals.assign(object.vertices.size(), glm::vec3(0));
    for (const FaceGroup& g : object.faceGroups)
      for (std::size_t t = 0; t + 2 < g.indices.size(); t += 3) {
        const glm::vec3& a = object.vertices[g.indices[t]];
        const glm::vec3 n = glm::cross(object.vertices[g.indices[t + 1]] - a,
                                       object.vertices[g.indices[t + 2]] - a);
        for (int k = 0; k < 3; ++k) object.normals[g.indices[t + k]] += n;
      }
    for (glm::vec3& n : object.normals) {
      const float length = glm::length(n);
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
      library.Add(std::string(lines.Rest()));
      current = library.Materials.size();
      continue;
    }
    if (key != "Ka" && key != "Kd" && key != "Ke" && key != "d" && key != "Tr" && key != "map_Kd")
      continue;
    if (current == 0) lines.Fail("'" + std::string(key) + "' before any newmtl");
    TGLMaterial& m = library.Materials[current - 1].Material;
    if (key == "Ka") {
      m.FrontProperties.Ambient = Colour(lines, 1.0f);
    } else if (key == "Kd") {
      m.FrontProperties.Diffuse = Colour(lines, m.FrontProperties.Diffuse.a);
    } else if (key == "Ke") {
      m.FrontProperties.Emission = Colour(lines, 1.0f);
    } else if (key == "map_Kd") {
      // Options come first; the picture's name is the last word.
      std::string_view rest = lines.Rest();
      const auto space = rest.find_last_of(" \t");
      if (space != std::string_view::npos) rest.remove_prefix(space + 1);
      const std::string picture = FileNameInFolder(rest);
      if (!picture.empty()) {
        m.Texture.PictureFileName = picture;
        m.Texture.Disabled = false;
        m.Texture.TextureMode = TTextureMode::tmModulate;
      }
      continue;
    } else {
      const float value = lines.Float();
      const float opacity = key == "d" ? value : 1.0f - value;
      m.FrontProperties.Diffuse.a = opacity;
      m.BlendingMode = opacity < 1.0f ? TBlendingMode::bmTransparency : TBlendingMode::bmOpaque;
    }
    if (!lines.AtEnd()) lines.Fail("unexpected text after '" + std::string(key) + "'");
  }
  return library;
}

MeshData DecodeObj(std::string_view text, const fs::path& path, TGLMaterialLibrary* materialsOut) {
  const std::string file = path.string();
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> texCoords;
  std::vector<Group> groups(1);
  std::map<std::string, std::size_t> groupByName{{"", 0}};
  std::size_t current = 0;
  std::string material;
  std::vector<std::string> materialFiles;
  std::vector<std::uint32_t> polygon;

  Lines lines(text, file);
  while (lines.Next()) {
    const std::string_view key = lines.Word();
    if (key == "v" || key == "vn") {
      const float x = lines.Float();
      const float y = lines.Float();
      const glm::vec3 v{x, y, lines.Float()};  // a w or a vertex colour may follow
      (key == "v" ? positions : normals).push_back(v);
    } else if (key == "vt") {
      const float u = lines.Float();
      texCoords.emplace_back(u, lines.AtEnd() ? 0.0f : lines.Float());
    } else if (key == "f") {
      const std::array<std::size_t, 3> defined{positions.size(), texCoords.size(), normals.size()};
      Group& group = groups[current];
      polygon.clear();
      while (!lines.AtEnd())
        polygon.push_back(group.IndexOf(ParseCorner(lines.Word(), defined, lines)));
      if (polygon.size() < 3) lines.Fail("a face needs at least three corners");
      std::vector<std::uint32_t>& triangles = group.Triangles(material);
      for (std::size_t i = 1; i + 1 < polygon.size(); ++i)
        triangles.insert(triangles.end(), {polygon[0], polygon[i], polygon[i + 1]});
    } else if (key == "g" || key == "o") {
      const std::string name(lines.Rest());
      const auto [it, added] = groupByName.try_emplace(name, groups.size());
      if (added) groups.emplace_back().name = name;
      current = it->second;
    } else if (key == "usemtl") {
      material = lines.Rest();
    } else if (key == "mtllib") {
      while (!lines.AtEnd()) materialFiles.emplace_back(lines.Word());
    }
  }

  MeshData mesh;
  for (const Group& group : groups)
    if (!group.byMaterial.empty())
      mesh.objects.push_back(BuildObject(group, positions, texCoords, normals));

  if (materialsOut) {
    for (const std::string& name : materialFiles) {
      const std::string plain = FileNameInFolder(name);
      std::error_code ec;
      const fs::path mtl = path.parent_path() / plain;
      if (plain.empty() || !fs::is_regular_file(mtl, ec)) continue;  // the model stays usable
      for (TGLLibMaterial& m : DecodeMtl(ReadMeshFileBytes(mtl), mtl.string()).Materials)
        if (materialsOut->Find(m.Name) == nullptr) materialsOut->Materials.push_back(std::move(m));
    }
  }
  return mesh;
}

}  // namespace zelmor
