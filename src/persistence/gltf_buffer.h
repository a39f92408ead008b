#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace zelmor {

class JsonWriter;

// The one binary buffer of a glTF file with its buffer views and accessors. Every view starts on
// a 4-byte boundary, so any accessor's components are aligned. Values are little-endian.
class GltfBuffer {
 public:
  enum Target : int { kNoTarget = 0, kVertices = 34962, kIndices = 34963 };

  // Appends bytes as a view of their own; returns the view's index.
  int AddView(std::string_view bytes, Target target = kNoTarget);

  // Accessors over a view of their own; those of vertex data carry their bounds (required for
  // positions and for animation times).
  int AddScalars(std::span<const float> values, bool withBounds);
  int AddVec2(std::span<const glm::vec2> values, Target target);
  int AddVec3(std::span<const glm::vec3> values, Target target, bool withBounds);
  int AddVec4(std::span<const glm::vec4> values, bool withBounds);
  int AddIndices(std::span<const std::uint32_t> indices);

  std::size_t ByteLength() const { return data_.size(); }
  const std::string& Data() const { return data_; }
  std::string TakeData() { return std::move(data_); }

  // The "bufferViews" and "accessors" members (each only when there is something to write).
  void WriteViews(JsonWriter& json) const;
  void WriteAccessors(JsonWriter& json) const;

 private:
  struct View {
    std::size_t offset, length;
    Target target;
  };
  struct Accessor {
    int view;
    int componentType;
    std::size_t count;
    const char* type;
    std::vector<double> min, max;  // empty: no bounds written
  };
  int AddFloatAccessor(const float* values, std::size_t count, int components, const char* type,
                       Target target, bool withBounds);

  std::string data_;
  std::vector<View> views_;
  std::vector<Accessor> accessors_;
};

}  // namespace zelmor
