/*
 * Validates a glTF 2.0 model's structure before it is handed to assimp, and lists the files a
 * .gltf names beside itself. CheckGltf builds a Checker, whose Run splits a .glb into its chunks,
 * parses the JSON and then checks each top-level list. The checks run in an order where later ones
 * read what earlier ones stored: buffer lengths bound buffer views, view lengths and strides bound
 * accessors, and accessor counts and types feed the mesh and animation checks. Every fault goes
 * through Fail, which throws FileError with the model's path, so the first fault found ends the
 * check. GltfCompanionFiles reads the JSON on its own and never throws.
 */
#include "scene/gltf_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "base/file_error.h"
#include "base/file_names.h"
#include "scene/json_reader.h"
#include "scene/mesh_file_io.h"

namespace zelmor {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"
// An accessor without a buffer view is all zeros: assimp allocates them, so they are bounded.
constexpr std::uint64_t kMaxZeroBytes = 64u << 20;
// Deeper node trees are refused: assimp walks them recursively.
constexpr int kMaxNodeDepth = 256;

// Reads the little-endian u32 at byte offset at, taking the highest byte first so each shift makes
// room for the next lower one; bytes 01 00 00 00 give 1. The caller must already know that four
// bytes remain from at.
std::uint32_t U32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Holds the state of one check: binSize_ and the three vectors are filled during Run in its order
// and indexed by later steps, so a Checker serves a single Run.
class Checker {
 public:
  // folder_ is the directory that relative buffer uris are resolved against and must stay inside.
  explicit Checker(const fs::path& path) : path_(path), folder_(path.parent_path()) {}

  void Run(std::string_view bytes, bool binary) {
    std::string_view json = bytes;
    // Only a .glb is split into chunks; for a .gltf the whole text is the JSON and binSize_ stays
    // -1, so no buffer can fall back to a BIN chunk.
    if (binary) json = BinaryChunks(bytes);
    JsonValue root;
    try {
      root = ReadJson(json);
    } catch (const JsonError& e) {
      Fail(std::string("bad JSON: ") + e.what());
    }
    if (!root.IsObject()) Fail("the JSON is not an object");
    const JsonValue* asset = root.Find("asset");
    const JsonValue* version = asset ? asset->Find("version") : nullptr;
    if (!version || version->kind != JsonValue::Kind::String)
      Fail("no asset version: not a glTF 2.0 model");
    // rfind at position 0 is a prefix test: "2.0" and "2.1" pass, while "1.0" and "20" fail.
    if (version->text.rfind("2.", 0) != 0)
      Fail("glTF version \"" + version->text + "\" is not 2.x");

    // An absent list reads as empty, so a model without, for example, skins or cameras passes
    // those checks with no items.
    const auto& buffers = Items(root, "buffers");
    const auto& views = Items(root, "bufferViews");
    const auto& accessors = Items(root, "accessors");
    const auto& meshes = Items(root, "meshes");
    const auto& nodes = Items(root, "nodes");
    const auto& materials = Items(root, "materials");
    const auto& textures = Items(root, "textures");
    const auto& images = Items(root, "images");
    const auto& samplers = Items(root, "samplers");
    const auto& skins = Items(root, "skins");
    const auto& cameras = Items(root, "cameras");

    // Order matters: Buffer fills bufferLengths_ that View bounds against, View fills views_ that
    // Accessor and Image read, and Accessor fills accessors_ that Mesh and Animation look up. Run
    // in another order, valid references would fail as out of range against empty vectors.
    for (std::size_t i = 0; i < buffers.size(); ++i) Buffer(buffers[i], i, binary);
    for (std::size_t i = 0; i < views.size(); ++i) View(views[i], i);
    for (std::size_t i = 0; i < accessors.size(); ++i) Accessor(accessors[i], i);
    for (std::size_t i = 0; i < meshes.size(); ++i) Mesh(meshes[i], i, materials.size());
    for (std::size_t i = 0; i < materials.size(); ++i)
      TextureReferences(materials[i], "material " + std::to_string(i), textures.size(), 0);
    for (std::size_t i = 0; i < textures.size(); ++i) {
      const std::string what = "texture " + std::to_string(i);
      Reference(textures[i], "source", images.size(), what);
      Reference(textures[i], "sampler", samplers.size(), what);
    }
    // Images come after the views because Image checks its bufferView against views_.
    for (std::size_t i = 0; i < images.size(); ++i) Image(images[i], i);
    for (std::size_t i = 0; i < skins.size(); ++i) {
      const std::string what = "skin " + std::to_string(i);
      Reference(skins[i], "inverseBindMatrices", accessors.size(), what);
      Reference(skins[i], "skeleton", nodes.size(), what);
      for (const JsonValue& joint : List(skins[i], "joints", what))
        Index(joint, nodes.size(), what + " joint");
    }
    Nodes(nodes, meshes.size(), skins.size(), cameras.size());
    const auto& scenes = Items(root, "scenes");
    for (std::size_t i = 0; i < scenes.size(); ++i)
      for (const JsonValue& n : List(scenes[i], "nodes", "scene " + std::to_string(i)))
        Index(n, nodes.size(), "scene " + std::to_string(i) + " node");
    // The model's default scene, when given, must name one of the scenes.
    Reference(root, "scene", scenes.size(), "the model");
    const auto& animations = Items(root, "animations");
    for (std::size_t i = 0; i < animations.size(); ++i) Animation(animations[i], i, nodes.size());
  }

 private:
  // What Accessor and Sparse need to know of a buffer view to bound elements inside it.
  struct ViewInfo {
    std::uint64_t length = 0;
    std::uint64_t stride = 0;  // 0: packed
  };
  // What Mesh and Animation need of an accessor: its element count, component code and type name.
  struct AccessorInfo {
    std::uint64_t count = 0;
    std::uint32_t componentType = 0;
    std::string type;
  };

  // Said as assimp's faults are, so a damaged glTF reads the same whoever finds the damage.
  [[noreturn]] void Fail(const std::string& fault) const {
    throw FileError(path_.string(), "cannot read the model: " + fault);
  }

  // The JSON chunk; the BIN chunk's size is kept for buffer 0.
  std::string_view BinaryChunks(std::string_view bytes) {
    // The 12-byte header holds magic, version and total length; the first chunk's length sits at
    // 12, its type at 16 and its data starts at 20.
    if (bytes.size() < 12) Fail("truncated header: a .glb file starts with 12 bytes");
    if (bytes.substr(0, 4) != "glTF") Fail("wrong magic: not a binary glTF file");
    const std::uint32_t version = U32(bytes, 4);
    if (version != 2) Fail("binary glTF version " + std::to_string(version) + " is not 2");
    const std::uint64_t length = U32(bytes, 8);
    // All later bounds use the header's length, which may not exceed the bytes actually given, so
    // reads kept within length stay inside bytes.
    if (length > bytes.size())
      Fail("the header gives a length of " + std::to_string(length) + " bytes but the file has " +
           std::to_string(bytes.size()));
    if (length < 20) Fail("truncated header: no JSON chunk");
    const std::uint64_t jsonLength = U32(bytes, 12);
    if (U32(bytes, 16) != kJsonChunk) Fail("the first chunk is not the JSON chunk");
    // length - 20 cannot wrap here because length is at least 20.
    if (jsonLength > length - 20)
      Fail("bad JSON chunk length " + std::to_string(jsonLength) + ": it runs past the end");
    const std::uint64_t next = 20 + jsonLength;
    // The BIN chunk is optional and looked for only right after the JSON chunk: with jsonLength
    // 100 its length sits at 120, its type at 124 and its data from 128, so it needs 128 <=
    // length.
    if (next + 8 <= length && U32(bytes, static_cast<std::size_t>(next) + 4) == kBinChunk) {
      const std::uint64_t binLength = U32(bytes, static_cast<std::size_t>(next));
      if (binLength > length - next - 8)
        Fail("bad BIN chunk length " + std::to_string(binLength) + ": it runs past the end");
      // When no BIN chunk follows, binSize_ stays -1, which Buffer reads as no BIN chunk.
      binSize_ = binLength;
    }
    return bytes.substr(20, static_cast<std::size_t>(jsonLength));
  }

  // The items of a top-level array (none when absent).
  const std::vector<JsonValue>& Items(const JsonValue& root, const char* key) const {
    // Each item must be an object so that later Find calls reach members; the empty static kNone
    // lets callers bind a reference whether or not the key exists.
    static const std::vector<JsonValue> kNone;
    const JsonValue* value = root.Find(key);
    if (!value) return kNone;
    if (!value->IsArray()) Fail(std::string("\"") + key + "\" is not an array");
    for (const JsonValue& item : value->items)
      if (!item.IsObject()) Fail(std::string("an item of \"") + key + "\" is not an object");
    return value->items;
  }

  const std::vector<JsonValue>& List(const JsonValue& object, const char* key,
                                     const std::string& what) const {
    // Unlike Items, entries are not required to be objects; each caller checks the entries it
    // uses.
    static const std::vector<JsonValue> kNone;
    const JsonValue* value = object.Find(key);
    if (!value) return kNone;
    if (!value->IsArray()) Fail(what + ": \"" + key + "\" is not an array");
    return value->items;
  }

  // A whole number from 0 to 2^53.
  std::uint64_t Whole(const JsonValue& value, const std::string& what) const {
    // Rejects non-numbers, negatives and fractions, so 3.0 gives 3 but 3.5 and -1 fail; the upper
    // bound keeps the value an exactly held integer and the cast to uint64 defined.
    if (value.kind != JsonValue::Kind::Number || value.number < 0 || value.number > 9.0e15 ||
        std::floor(value.number) != value.number)
      Fail(what + " is not a whole number");
    return static_cast<std::uint64_t>(value.number);
  }

  std::uint64_t Whole(const JsonValue& object, const char* key, std::uint64_t absent,
                      const std::string& what) const {
    // An absent member yields absent, but a present and malformed one still fails.
    const JsonValue* value = object.Find(key);
    return value ? Whole(*value, what + " " + key) : absent;
  }

  // The value must be a position in a list of size items: with size 3, 0 to 2 pass and 3 fails;
  // with size 0 every index fails.
  std::uint64_t Index(const JsonValue& value, std::size_t size, const std::string& what) const {
    const std::uint64_t index = Whole(value, what);
    if (index >= size)
      Fail(what + " " + std::to_string(index) + " is out of range (" + std::to_string(size) +
           (size == 1 ? " item)" : " items)"));
    return index;
  }

  // An optional member that refers to an item of a list of `size`.
  void Reference(const JsonValue& object, const char* key, std::size_t size,
                 const std::string& what) const {
    if (const JsonValue* value = object.Find(key)) Index(*value, size, what + " " + key);
  }

  // Checks that a buffer's source exists and holds at least byteLength bytes, then records
  // byteLength; View bounds every view by this recorded length, not by the source's real size.
  void Buffer(const JsonValue& buffer, std::size_t i, bool binary) {
    const std::string what = "buffer " + std::to_string(i);
    const JsonValue* lengthValue = buffer.Find("byteLength");
    if (!lengthValue) Fail(what + " has no byteLength");
    const std::uint64_t length = Whole(*lengthValue, what + " byteLength");
    const JsonValue* uri = buffer.Find("uri");
    if (!uri) {
      // A buffer without a uri is accepted only as buffer 0 of a .glb that had a BIN chunk.
      if (!binary || i != 0 || binSize_ < 0) Fail(what + " has no uri and no BIN chunk");
      if (length > static_cast<std::uint64_t>(binSize_))
        Fail(what + " needs " + std::to_string(length) + " bytes but the BIN chunk holds " +
             std::to_string(binSize_));
    } else if (uri->kind != JsonValue::Kind::String) {
      Fail(what + " uri is not a string");
    } else if (uri->text.rfind("data:", 0) == 0) {
      const std::size_t comma = uri->text.find(',');
      if (comma == std::string::npos ||
          uri->text.substr(0, comma).find(";base64") == std::string::npos)
        Fail(what + ": only base64 data URIs are read");
      // Four base64 characters give at most three bytes, so 8 characters after the comma allow 6;
      // padding is not subtracted, so this is an upper bound.
      const std::uint64_t held = (uri->text.size() - comma - 1) / 4 * 3;
      if (length > held)
        Fail(what + " needs " + std::to_string(length) + " bytes but its data URI holds " +
             std::to_string(held));
    } else {
      // Any other uri is a relative path that must resolve inside folder_ to a regular file of at
      // least byteLength bytes.
      const auto file = RelativePathInFolder(folder_, uri->text);
      if (!file) Fail(what + " file \"" + uri->text + "\" is not inside the model's folder");
      std::error_code ec;
      if (!fs::is_regular_file(*file, ec))
        Fail("missing buffer file \"" + uri->text + "\" (" + file->string() + ")");
      const std::uintmax_t size = fs::file_size(*file, ec);
      if (ec || size < length)
        Fail("buffer file \"" + uri->text + "\" holds fewer bytes than its byteLength " +
             std::to_string(length));
    }
    bufferLengths_.push_back(length);
  }

  // The bytes a data URI holds at most. Only "data:type/subtype[;...];base64," is read: assimp
  // takes what follows the media type's '/' without looking whether there is one.
  std::uint64_t DataUriBytes(const std::string& uri, const std::string& what) const {
    const std::size_t comma = uri.find(',');
    const std::string head = uri.substr(0, comma);
    const std::size_t semicolon = head.find(';');
    // media is the text between "data:" and the first ';', such as "image/png" in
    // "data:image/png;base64,..."; with no ';' it is empty, has no '/', and fails before front()
    // or back() is read.
    const std::string media = semicolon == std::string::npos ? "" : head.substr(5, semicolon - 5);
    // The ";base64" marker must end the head, directly before the comma.
    const bool base64 = head.size() >= 7 && head.compare(head.size() - 7, 7, ";base64") == 0;
    if (comma == std::string::npos || !base64 || media.find('/') == std::string::npos ||
        media.front() == '/' || media.back() == '/')
      Fail(what + ": only base64 data URIs with a media type are read");
    // Image calls this for its failures only and does not use the byte count.
    return (uri.size() - comma - 1) / 4 * 3;
  }

  // Checks an image's optional bufferView against views_, the form of a data uri and that a
  // mimeType has text on both sides of a '/'; a file uri is not looked for on disk.
  void Image(const JsonValue& image, std::size_t i) const {
    const std::string what = "image " + std::to_string(i);
    Reference(image, "bufferView", views_.size(), what);
    if (const JsonValue* uri = image.Find("uri")) {
      if (uri->kind != JsonValue::Kind::String) Fail(what + " uri is not a string");
      if (uri->text.rfind("data:", 0) == 0) DataUriBytes(uri->text, what);
    }
    if (const JsonValue* type = image.Find("mimeType")) {
      const std::size_t slash = type->text.find('/');
      if (type->kind != JsonValue::Kind::String || slash == std::string::npos || slash == 0 ||
          slash + 1 == type->text.size())
        Fail(what + " mimeType is not a media type");
    }
  }

  // Bounds a view inside its buffer: offset 10 with length 20 fits a buffer of 30 bytes but not
  // one of 29. Subtracting instead of adding keeps offset + length from overflowing.
  void View(const JsonValue& view, std::size_t i) {
    const std::string what = "buffer view " + std::to_string(i);
    const JsonValue* buffer = view.Find("buffer");
    if (!buffer) Fail(what + " has no buffer");
    const std::uint64_t b = Index(*buffer, bufferLengths_.size(), what + " buffer");
    const std::uint64_t offset = Whole(view, "byteOffset", 0, what);
    const JsonValue* lengthValue = view.Find("byteLength");
    if (!lengthValue) Fail(what + " has no byteLength");
    const std::uint64_t length = Whole(*lengthValue, what + " byteLength");
    if (offset > bufferLengths_[b] || length > bufferLengths_[b] - offset)
      Fail(what + " reaches past the end of buffer " + std::to_string(b));
    const std::uint64_t stride = Whole(view, "byteStride", 0, what);
    // An absent byteStride records 0, meaning packed; a given stride must lie from 4 to 252, so an
    // explicit 0 fails.
    if (view.Find("byteStride") && (stride < 4 || stride > 252))
      Fail(what + " byteStride " + std::to_string(stride) + " is not from 4 to 252");
    views_.push_back({length, stride});
  }

  // Derives the element size from componentType and type, checks that count elements fit in the
  // view or, without a view, within kMaxZeroBytes, checks any sparse part, and records the
  // accessor for later lookups.
  void Accessor(const JsonValue& accessor, std::size_t i) {
    const std::string what = "accessor " + std::to_string(i);
    AccessorInfo info;
    const JsonValue* component = accessor.Find("componentType");
    if (!component) Fail(what + " has no componentType");
    // Clamping before the 32-bit cast keeps a huge value from wrapping onto a known code; the
    // switch then rejects it as unknown.
    info.componentType = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(Whole(*component, what + " componentType"), 0xFFFFFFFFu));
    std::uint64_t componentSize = 0;
    switch (info.componentType) {
      case 5120:
      case 5121:
        componentSize = 1;
        break;
      case 5122:
      case 5123:
        componentSize = 2;
        break;
      case 5125:
      case 5126:
        componentSize = 4;
        break;
      default:
        Fail(what + " componentType " + std::to_string(info.componentType) + " is unknown");
    }
    const JsonValue* type = accessor.Find("type");
    if (!type || type->kind != JsonValue::Kind::String) Fail(what + " has no type");
    info.type = type->text;
    std::uint64_t components = 0;
    if (info.type == "SCALAR") components = 1;
    if (info.type == "VEC2") components = 2;
    if (info.type == "VEC3") components = 3;
    if (info.type == "VEC4" || info.type == "MAT2") components = 4;
    if (info.type == "MAT3") components = 9;
    if (info.type == "MAT4") components = 16;
    if (components == 0) Fail(what + " type \"" + info.type + "\" is unknown");
    const JsonValue* countValue = accessor.Find("count");
    if (!countValue) Fail(what + " has no count");
    info.count = Whole(*countValue, what + " count");
    // For example VEC3 with a four-byte component gives an element of 12 bytes.
    const std::uint64_t element = components * componentSize;
    const std::uint64_t offset = Whole(accessor, "byteOffset", 0, what);
    if (const JsonValue* view = accessor.Find("bufferView")) {
      const ViewInfo& v = views_[Index(*view, views_.size(), what + " bufferView")];
      // With view length 100, offset 4, element 12 and no stride, (100 - 4 - 12) / 12 = 7, so at
      // most 8 elements fit, the last ending exactly at byte 100; count 9 fails.
      const std::uint64_t stride = v.stride ? v.stride : element;
      if (stride < element)
        Fail(what + " elements of " + std::to_string(element) + " bytes overlap in a stride of " +
             std::to_string(stride));
      // Compared by division: count * stride could overflow.
      if (info.count > 0 && (offset > v.length || element > v.length - offset ||
                             info.count - 1 > (v.length - offset - element) / stride))
        Fail(what + " with " + std::to_string(info.count) +
             " elements reaches past the end of its buffer view");
    } else if (info.count > kMaxZeroBytes / element) {
      // Without a view, count times element must stay within kMaxZeroBytes; comparing count with
      // the quotient avoids overflowing the product.
      Fail(what + " count " + std::to_string(info.count) + " is too large");
    }
    if (const JsonValue* sparse = accessor.Find("sparse"))
      Sparse(*sparse, info.count, element, what);
    accessors_.push_back(std::move(info));
  }

  // Checks that the n replaced elements fit: n may not exceed the accessor's count, and both the
  // indices and the values views must hold n entries from their offsets, indices at their own
  // component size and values at the accessor's element size.
  void Sparse(const JsonValue& sparse, std::uint64_t count, std::uint64_t element,
              const std::string& what) {
    const JsonValue* countValue = sparse.Find("count");
    if (!countValue) Fail(what + " sparse has no count");
    const std::uint64_t n = Whole(*countValue, what + " sparse count");
    if (n > count) Fail(what + " sparse count " + std::to_string(n) + " is larger than its count");
    for (const char* part : {"indices", "values"}) {
      const JsonValue* item = sparse.Find(part);
      if (!item || !item->IsObject()) Fail(what + " sparse has no " + part);
      const JsonValue* view = item->Find("bufferView");
      if (!view) Fail(what + " sparse " + part + " has no bufferView");
      const ViewInfo& v = views_[Index(*view, views_.size(), what + " sparse bufferView")];
      const std::uint64_t offset = Whole(*item, "byteOffset", 0, what + " sparse");
      std::uint64_t size = element;
      if (std::string_view(part) == "indices") {
        const std::uint64_t type = Whole(*item, "componentType", 0, what + " sparse indices");
        // An absent componentType reads as 0 and so fails like any code other than the three
        // unsigned ones.
        size = type == 5121 ? 1 : type == 5123 ? 2 : type == 5125 ? 4 : 0;
        if (size == 0) Fail(what + " sparse indices are not unsigned whole numbers");
      }
      // A view of 40 bytes read from offset 8 holds (40 - 8) / 4 = 8 four-byte indices, so n = 9
      // fails.
      if (offset > v.length || n > (v.length - offset) / size)
        Fail(what + " sparse " + part + " reach past the end of their buffer view");
    }
  }

  // Only accessors that passed Accessor are in accessors_, so a reference to any other index fails
  // as out of range.
  const AccessorInfo& AccessorAt(const JsonValue& value, const std::string& what) const {
    return accessors_[Index(value, accessors_.size(), what)];
  }

  // For each primitive, checks that all attributes and morph-target attributes name accessors with
  // one shared element count, that indices use an unsigned index code, that material names an
  // existing material and that mode, 4 when absent, is at most 6.
  void Mesh(const JsonValue& mesh, std::size_t i, std::size_t materials) const {
    const std::string what = "mesh " + std::to_string(i);
    for (const JsonValue& primitive : List(mesh, "primitives", what)) {
      if (!primitive.IsObject()) Fail(what + ": a primitive is not an object");
      const JsonValue* attributes = primitive.Find("attributes");
      if (!attributes || !attributes->IsObject()) Fail(what + ": a primitive has no attributes");
      // Stays -1 until the first attribute sets the count; each later one must match it, so
      // POSITION with 24 elements and NORMAL with 23 fails.
      std::int64_t vertices = -1;
      auto sameCount = [&](const JsonValue& value, const std::string& name) {
        const AccessorInfo& a = AccessorAt(value, what + " attribute " + name + " accessor");
        if (vertices >= 0 && a.count != static_cast<std::uint64_t>(vertices))
          Fail(what + " attribute " + name + " has " + std::to_string(a.count) +
               " elements where the others have " + std::to_string(vertices));
        vertices = static_cast<std::int64_t>(a.count);
      };
      for (const auto& [name, value] : attributes->members) sameCount(value, name);
      for (const JsonValue& target : List(primitive, "targets", what)) {
        if (!target.IsObject()) Fail(what + ": a morph target is not an object");
        for (const auto& [name, value] : target.members) sameCount(value, "target " + name);
      }
      if (const JsonValue* indices = primitive.Find("indices")) {
        const AccessorInfo& a = AccessorAt(*indices, what + " indices accessor");
        if (a.type != "SCALAR" ||
            (a.componentType != 5121 && a.componentType != 5123 && a.componentType != 5125))
          Fail(what + " indices are not unsigned whole numbers");
      }
      Reference(primitive, "material", materials, what);
      if (Whole(primitive, "mode", 4, what) > 6) Fail(what + " mode is unknown");
    }
  }

  // Every {"index": n} inside a material names a texture.
  void TextureReferences(const JsonValue& value, const std::string& what, std::size_t textures,
                         int depth) const {
    if (depth > 16) return;  // the JSON reader bounds the depth; this bounds the work
    if (value.IsObject()) {
      if (const JsonValue* index = value.Find("index"))
        Index(*index, textures, what + " texture index");
      for (const auto& [name, member] : value.members)
        TextureReferences(member, what, textures, depth + 1);
    } else if (value.IsArray()) {
      for (const JsonValue& item : value.items) TextureReferences(item, what, textures, depth + 1);
    }
  }

  // Checks each node's mesh, skin and camera references, then that the children lists form a
  // forest: a node has at most one parent and never lists itself.
  void Nodes(const std::vector<JsonValue>& nodes, std::size_t meshes, std::size_t skins,
             std::size_t cameras) const {
    std::vector<int> parent(nodes.size(), -1);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const std::string what = "node " + std::to_string(i);
      Reference(nodes[i], "mesh", meshes, what);
      Reference(nodes[i], "skin", skins, what);
      Reference(nodes[i], "camera", cameras, what);
      for (const JsonValue& child : List(nodes[i], "children", what)) {
        const std::uint64_t c = Index(child, nodes.size(), what + " child");
        // c == i catches a node listing itself as a child, which would otherwise make its own
        // parent.
        if (parent[c] >= 0 || c == i)
          Fail("node " + std::to_string(c) + " has more than one parent");
        parent[c] = static_cast<int>(i);
      }
    }
    // With one parent each, a cycle shows as a walk up that never ends.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      // Counts the steps from node i up to a root; a cycle such as 1 to 2 to 1 never reaches -1
      // and trips the limit, as does a plain chain longer than kMaxNodeDepth.
      int depth = 0;
      for (int at = parent[i]; at >= 0; at = parent[static_cast<std::size_t>(at)])
        if (++depth > kMaxNodeDepth)
          Fail("node " + std::to_string(i) + " lies in a cycle or deeper than " +
               std::to_string(kMaxNodeDepth) + " levels");
    }
  }

  // Checks that each sampler's input is a scalar accessor with component code 5126 and that its
  // output holds a value, or three for CUBICSPLINE, per time; then that each channel names an
  // existing sampler and, when it has a target object, an existing node.
  void Animation(const JsonValue& animation, std::size_t i, std::size_t nodes) const {
    const std::string what = "animation " + std::to_string(i);
    const auto& samplers = List(animation, "samplers", what);
    for (const JsonValue& sampler : samplers) {
      if (!sampler.IsObject()) Fail(what + ": a sampler is not an object");
      const JsonValue* input = sampler.Find("input");
      const JsonValue* output = sampler.Find("output");
      if (!input || !output) Fail(what + ": a sampler lacks its input or output");
      const AccessorInfo& in = AccessorAt(*input, what + " sampler input");
      const AccessorInfo& out = AccessorAt(*output, what + " sampler output");
      const JsonValue* interpolation = sampler.Find("interpolation");
      const std::uint64_t perKey = interpolation && interpolation->text == "CUBICSPLINE" ? 3 : 1;
      if (in.type != "SCALAR" || in.componentType != 5126)
        Fail(what + " sampler input is not a list of times");
      // Integer division: with CUBICSPLINE and 3 times, 9 outputs pass, but 8 give 8 / 3 = 2 and
      // fail.
      if (out.count / perKey < in.count) Fail(what + " sampler has fewer values than times");
    }
    for (const JsonValue& channel : List(animation, "channels", what)) {
      if (!channel.IsObject()) Fail(what + ": a channel is not an object");
      const JsonValue* sampler = channel.Find("sampler");
      if (!sampler) Fail(what + ": a channel has no sampler");
      Index(*sampler, samplers.size(), what + " channel sampler");
      if (const JsonValue* target = channel.Find("target"); target && target->IsObject())
        Reference(*target, "node", nodes, what + " channel target");
    }
  }

  fs::path path_;
  fs::path folder_;
  // -1 until BinaryChunks finds a BIN chunk, then that chunk's length.
  std::int64_t binSize_ = -1;
  // The byteLength of each checked buffer, in list order, as View indexes it.
  std::vector<std::uint64_t> bufferLengths_;
  // One entry per checked buffer view, in list order, for Accessor, Sparse and Image.
  std::vector<ViewInfo> views_;
  // One entry per checked accessor, in list order, for Mesh and Animation.
  std::vector<AccessorInfo> accessors_;
};

}  // namespace

// Collects the existing regular files named by buffer and image uris that RelativePathInFolder
// resolves inside the .gltf's folder, each once in first-seen order; items that are not strings or
// resolve to nothing are skipped.
std::vector<fs::path> GltfCompanionFiles(const fs::path& gltf) {
  std::vector<fs::path> files;
  try {
    const JsonValue root = ReadJson(ReadMeshFileBytes(gltf));
    for (const char* list : {"buffers", "images"}) {
      const JsonValue* items = root.Find(list);
      if (!items || !items->IsArray()) continue;
      for (const JsonValue& item : items->items) {
        const JsonValue* uri = item.Find("uri");
        if (!uri || uri->kind != JsonValue::Kind::String) continue;
        const auto file = RelativePathInFolder(gltf.parent_path(), uri->text);
        std::error_code ec;
        if (file && fs::is_regular_file(*file, ec) &&
            std::find(files.begin(), files.end(), *file) == files.end())
          files.push_back(*file);
      }
    }
  } catch (const std::exception&) {
    return {};  // the model itself tells what is wrong when it is read
  }
  return files;
}

// A fresh Checker per call, so no state from an earlier model carries over.
void CheckGltf(std::string_view bytes, bool binary, const fs::path& path) {
  Checker(path).Run(bytes, binary);
}

}  // namespace zelmor
