/*
 * Holds four single floats whose w is fixed by the style chosen at construction: every write
 * through SetVector, and so through the constructor, SetPoint, Translate and Scale, resets w to 1
 * for a point or 0 for a vector. The per-axis setters and SetCoordinate touch only x, y or z, so
 * they never change w.
 */
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace zelmor {

// Four single floats. A point keeps w = 1 and a vector w = 0 whatever is assigned.
class TGLCoordinates {
 public:
  enum class Style : unsigned char { Point, Vector };

  TGLCoordinates(glm::vec4 value, Style style) : style_(style) { SetVector(value); }

  const glm::vec4& AsVector() const { return v_; }
  glm::vec3 AsAffine() const { return glm::vec3(v_); }
  float X() const { return v_.x; }
  float Y() const { return v_.y; }
  float Z() const { return v_.z; }
  float W() const { return v_.w; }
  float operator[](int i) const { return v_[i]; }

  void SetVector(const glm::vec4& v) {
    v_ = v;
    v_.w = style_ == Style::Point ? 1.0f : 0.0f;
  }
  // The 0 passed as w is never kept, because SetVector replaces it with the style's value.
  void SetPoint(float x, float y, float z) { SetVector({x, y, z, 0.0f}); }
  void SetPoint(const glm::vec3& p) { SetVector(glm::vec4(p, 0.0f)); }
  void SetX(float x) { v_.x = x; }
  void SetY(float y) { v_.y = y; }
  void SetZ(float z) { v_.z = z; }
  // Index 0..2; the w component stays forced.
  void SetCoordinate(int index, float value) {
    if (index >= 0 && index < 3) v_[index] = value;
  }
  void Translate(const glm::vec3& delta) { SetPoint(AsAffine() + delta); }
  void Scale(float factor) { SetPoint(AsAffine() * factor); }

  friend bool operator==(const TGLCoordinates& a, const TGLCoordinates& b) { return a.v_ == b.v_; }

 private:
  glm::vec4 v_{0.0f};
  Style style_;
};

}  // namespace zelmor
