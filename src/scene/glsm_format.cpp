/*
 * Writes and reads the binary mesh format: the magic and a version, then for each mesh object its
 * name, its vertex, normal and texture-coordinate arrays and its face groups. Each face group is a
 * mode byte, a material name and an index array. Every string and array is a 32-bit count followed
 * by raw bytes copied straight from or into the vectors, which is why the host must be
 * little-endian. Reading checks each count against the bytes left before allocating and ties the
 * normal and coordinate counts to the vertex count. It also rejects bad modes, out-of-range
 * indices and trailing bytes.
 */
#include "scene/glsm_format.h"

#include <bit>
#include <cstring>
#include <limits>

#include "base/file_error.h"

namespace zelmor {

// Counts and floats are copied as raw memory, so the file's byte order is the host's.
static_assert(std::endian::native == std::endian::little, "glsm I/O assumes a little-endian host");

namespace {

constexpr std::string_view kMagic = "ZGSM";
constexpr std::uint32_t kVersion = 1;

class Writer {
 public:
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(std::uint32_t v) { Raw(&v, sizeof v); }
  void Count(std::size_t n, const char* what) {
    if (n > std::numeric_limits<std::uint32_t>::max())
      throw FileError("", std::string("too many ") + what + " for a mesh file");
    U32(static_cast<std::uint32_t>(n));
  }
  void String(const std::string& s) {
    Count(s.size(), "name bytes");
    out_ += s;
  }
  template <typename T>
  void Array(const std::vector<T>& items, const char* what) {
    Count(items.size(), what);
    if (!items.empty()) Raw(items.data(), items.size() * sizeof(T));
  }
  std::string Take() { return std::move(out_); }

 private:
  void Raw(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }
  std::string out_;
};

class Reader {
 public:
  Reader(std::string_view bytes, const std::string& file) : bytes_(bytes), file_(file) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw FileError(file_, what + " at byte " + std::to_string(pos_));
  }
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }

  void Take(void* dst, std::size_t n, const char* what) {
    // Every read is bounds-checked here, so a short file fails with the offset it reached rather
    // than reading past the buffer.
    if (n > Remaining()) Fail(std::string("truncated ") + what);
    if (n) std::memcpy(dst, bytes_.data() + pos_, n);
    pos_ += n;
  }
  std::uint8_t U8(const char* what) {
    std::uint8_t v;
    Take(&v, 1, what);
    return v;
  }
  std::uint32_t U32(const char* what) {
    std::uint32_t v;
    Take(&v, 4, what);
    return v;
  }
  // A count of items of itemSize bytes each that must still fit in the file.
  std::uint32_t Count(const char* what, std::size_t itemSize) {
    const std::uint32_t n = U32(what);
    // The product is formed in 64 bits so it cannot wrap. Checking it before any resize keeps a
    // corrupt count from asking for a huge allocation: 1,000,000 vertices need 12,000,000 bytes
    // left.
    if (static_cast<std::uint64_t>(n) * itemSize > Remaining())
      Fail(std::string(what) + " " + std::to_string(n) + " exceeds the remaining bytes");
    return n;
  }
  std::string String(const char* what) {
    std::string s(Count(what, 1), '\0');
    Take(s.data(), s.size(), what);
    return s;
  }
  template <typename T>
  void Array(std::vector<T>& items, std::uint32_t n, const char* what) {
    items.resize(n);
    Take(items.data(), items.size() * sizeof(T), what);
  }

 private:
  std::string_view bytes_;
  const std::string& file_;
  std::size_t pos_ = 0;
};

// Smallest byte size of a mesh object and of a face group in the file: used to bound the counts.
constexpr std::size_t kMinObjectBytes = 4 * 5;
// An object needs five 32-bit counts (name, vertices, normals, coordinates, groups), and a group
// needs a mode byte plus two counts. Take one object with three vertices, no normals or
// coordinates and one unnamed triangle. Its file is 12 header bytes, 56 object bytes and 21 group
// bytes: 89 in all.
constexpr std::size_t kMinGroupBytes = 1 + 4 + 4;

}  // namespace

std::string EncodeGlsm(const MeshData& mesh) {
  Writer w;
  for (char c : kMagic) w.U8(static_cast<std::uint8_t>(c));
  w.U32(kVersion);
  w.Count(mesh.objects.size(), "mesh objects");
  for (const MeshObject& object : mesh.objects) {
    w.String(object.name);
    w.Array(object.vertices, "vertices");
    w.Array(object.normals, "normals");
    w.Array(object.texCoords, "texture coordinates");
    w.Count(object.faceGroups.size(), "face groups");
    for (const FaceGroup& group : object.faceGroups) {
      w.U8(static_cast<std::uint8_t>(group.mode));
      w.String(group.materialName);
      w.Array(group.indices, "indices");
    }
  }
  return w.Take();
}

MeshData DecodeGlsm(std::string_view bytes, const std::string& file) {
  Reader r(bytes, file);
  char magic[4];
  r.Take(magic, 4, "header");
  if (std::string_view(magic, 4) != kMagic) throw FileError(file, "not a ZGSM mesh file");
  const std::uint32_t version = r.U32("header");
  if (version != kVersion)
    throw FileError(file, "unsupported mesh file version " + std::to_string(version));

  MeshData mesh;
  const std::uint32_t objectCount = r.Count("mesh object count", kMinObjectBytes);
  mesh.objects.reserve(objectCount);
  for (std::uint32_t o = 0; o < objectCount; ++o) {
    MeshObject& object = mesh.objects.emplace_back();
    object.name = r.String("mesh object name");
    const std::uint32_t vertexCount = r.Count("vertex count", sizeof(glm::vec3));
    r.Array(object.vertices, vertexCount, "vertices");
    const std::uint32_t normalCount = r.Count("normal count", sizeof(glm::vec3));
    // Normals are either absent (a count of zero) or exactly one per vertex, and any other count
    // is refused.
    if (normalCount != 0 && normalCount != vertexCount)
      r.Fail("normal count " + std::to_string(normalCount) + " differs from the vertex count " +
             std::to_string(vertexCount));
    r.Array(object.normals, normalCount, "normals");
    const std::uint32_t texCount = r.Count("texture coordinate count", sizeof(glm::vec2));
    if (texCount != 0 && texCount != vertexCount)
      r.Fail("texture coordinate count " + std::to_string(texCount) +
             " differs from the vertex count " + std::to_string(vertexCount));
    r.Array(object.texCoords, texCount, "texture coordinates");

    const std::uint32_t groupCount = r.Count("face group count", kMinGroupBytes);
    object.faceGroups.reserve(groupCount);
    for (std::uint32_t g = 0; g < groupCount; ++g) {
      FaceGroup& group = object.faceGroups.emplace_back();
      const std::uint8_t mode = r.U8("face group mode");
      if (mode > static_cast<std::uint8_t>(FaceGroupMode::TriangleFan))
        r.Fail("unknown face group mode " + std::to_string(mode));
      group.mode = static_cast<FaceGroupMode>(mode);
      group.materialName = r.String("material name");
      // Count runs before Array resizes, so the index count is checked against the remaining bytes
      // first.
      r.Array(group.indices, r.Count("index count", 4), "indices");
      // Each index must name one of this object's own vertices.
      for (std::uint32_t index : group.indices)
        if (index >= vertexCount)
          r.Fail("vertex index " + std::to_string(index) + " out of range in mesh object " +
                 std::to_string(o) + " (" + std::to_string(vertexCount) + " vertices)");
    }
  }
  // Bytes after the last object make the whole file invalid.
  if (!r.AtEnd()) r.Fail("unexpected bytes after the last mesh object");
  return mesh;
}

}  // namespace zelmor
