/*
 * Collects the binary payload of a glTF file in one growing byte string, recording a view (offset,
 * length, target) for each appended block and an accessor for each typed array, which gets a view
 * of its own. Every Add call goes through AddView, which first pads the buffer with zeros to a
 * multiple of 4, so views start aligned and so do the floats and 32-bit indices inside them. View
 * and accessor indices are handed out in order of addition and are what the JSON refers to.
 * WriteViews and WriteAccessors emit the recorded tables, so they must run after the last Add
 * call.
 */
#include "persistence/gltf_buffer.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "base/json_writer.h"

namespace zelmor {

namespace {

constexpr int kFloat = 5126;
constexpr int kUnsignedInt = 5125;

// Values are copied byte for byte from the caller's arrays, so the build only accepts hosts whose
// memory order already matches the file's.
static_assert(std::endian::native == std::endian::little,
              "glTF buffers are little-endian and written straight from memory");

}  // namespace

int GltfBuffer::AddView(std::string_view bytes, Target target) {
  // Rounds the size up to a multiple of 4 with zero bytes: a size of 13 becomes 16, while 12 stays
  // 12. The view's offset is taken after this padding, and the padding belongs to no view.
  data_.resize((data_.size() + 3) & ~std::size_t{3}, '\0');
  views_.push_back({data_.size(), bytes.size(), target});
  data_.append(bytes);
  // The index of the view just added; indices follow the order of the calls.
  return static_cast<int>(views_.size() - 1);
}

int GltfBuffer::AddFloatAccessor(const float* values, std::size_t count, int components,
                                 const char* type, Target target, bool withBounds) {
  // The number of floats read from values: count elements of `components` floats each, so 10 VEC3
  // elements are 30 floats.
  const std::size_t n = count * static_cast<std::size_t>(components);
  Accessor accessor{0, kFloat, count, type, {}, {}};
  // With no elements there is nothing to bound, so min and max stay empty and WriteAccessors
  // writes no bounds.
  if (withBounds && count > 0) {
    // Seeded with the extremes, so the first value of each component replaces them.
    accessor.min.assign(static_cast<std::size_t>(components), std::numeric_limits<double>::max());
    accessor.max.assign(static_cast<std::size_t>(components),
                        std::numeric_limits<double>::lowest());
    for (std::size_t i = 0; i < n; ++i) {
      // Values are interleaved per element, so float i belongs to component i mod components; for
      // VEC3, floats 0, 3 and 6 feed component 0.
      const std::size_t c = i % static_cast<std::size_t>(components);
      accessor.min[c] = std::min(accessor.min[c], static_cast<double>(values[i]));
      accessor.max[c] = std::max(accessor.max[c], static_cast<double>(values[i]));
    }
  }
  // The view holds the raw floats, n times 4 bytes, placed after any padding AddView adds.
  accessor.view =
      AddView(std::string_view(reinterpret_cast<const char*>(values), n * sizeof(float)), target);
  accessors_.push_back(std::move(accessor));
  return static_cast<int>(accessors_.size() - 1);
}

int GltfBuffer::AddScalars(std::span<const float> values, bool withBounds) {
  return AddFloatAccessor(values.data(), values.size(), 1, "SCALAR", kNoTarget, withBounds);
}

int GltfBuffer::AddVec2(std::span<const glm::vec2> values, Target target) {
  // The cast below reads the vectors as a plain run of floats, which needs them packed without
  // padding.
  static_assert(sizeof(glm::vec2) == 2 * sizeof(float));
  return AddFloatAccessor(reinterpret_cast<const float*>(values.data()), values.size(), 2, "VEC2",
                          target, false);
}

int GltfBuffer::AddVec3(std::span<const glm::vec3> values, Target target, bool withBounds) {
  static_assert(sizeof(glm::vec3) == 3 * sizeof(float));
  return AddFloatAccessor(reinterpret_cast<const float*>(values.data()), values.size(), 3, "VEC3",
                          target, withBounds);
}

int GltfBuffer::AddVec4(std::span<const glm::vec4> values, bool withBounds) {
  static_assert(sizeof(glm::vec4) == 4 * sizeof(float));
  return AddFloatAccessor(reinterpret_cast<const float*>(values.data()), values.size(), 4, "VEC4",
                          kNoTarget, withBounds);
}

// Indices get no bounds; their view is marked with the index target.
int GltfBuffer::AddIndices(std::span<const std::uint32_t> indices) {
  const int view = AddView(std::string_view(reinterpret_cast<const char*>(indices.data()),
                                            indices.size() * sizeof(std::uint32_t)),
                           kIndices);
  accessors_.push_back({view, kUnsignedInt, indices.size(), "SCALAR", {}, {}});
  return static_cast<int>(accessors_.size() - 1);
}

void GltfBuffer::WriteViews(JsonWriter& json) const {
  // With nothing appended the member is left out rather than written as an empty array.
  if (views_.empty()) return;
  json.Key("bufferViews");
  json.BeginArray();
  for (const View& v : views_) {
    json.BeginObject();
    json.Key("buffer");
    // Every view lies in the single buffer, index 0.
    json.Integer(0);
    // An offset of 0 is left out, since glTF reads a missing byteOffset as 0.
    if (v.offset > 0) {
      json.Key("byteOffset");
      json.Integer(static_cast<std::int64_t>(v.offset));
    }
    json.Key("byteLength");
    json.Integer(static_cast<std::int64_t>(v.length));
    // A view added without a target writes none.
    if (v.target != kNoTarget) {
      json.Key("target");
      json.Integer(v.target);
    }
    json.EndObject();
  }
  json.EndArray();
}

void GltfBuffer::WriteAccessors(JsonWriter& json) const {
  if (accessors_.empty()) return;
  json.Key("accessors");
  json.BeginArray();
  for (const Accessor& a : accessors_) {
    json.BeginObject();
    json.Key("bufferView");
    json.Integer(a.view);
    json.Key("componentType");
    json.Integer(a.componentType);
    json.Key("count");
    json.Integer(static_cast<std::int64_t>(a.count));
    json.Key("type");
    json.String(a.type);
    if (!a.min.empty()) {
      // Bounds are the stored float values, written as floats so they match them exactly.
      json.Key("min");
      json.BeginArray();
      for (double v : a.min) json.Number(static_cast<float>(v));
      json.EndArray();
      json.Key("max");
      json.BeginArray();
      for (double v : a.max) json.Number(static_cast<float>(v));
      json.EndArray();
    }
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace zelmor
