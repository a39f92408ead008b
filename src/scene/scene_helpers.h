/*
 * Declares two helper scene objects that draw no surface: a reference grid with a sampling range
 * for each axis, a mask of parts and a line colour, and a light source with a style, two colours
 * and an on switch.
 */
#pragma once

#include <glm/vec4.hpp>

#include "scene/scene_object.h"

namespace zelmor {

// Reference grid lines; the editor draws only its X and Z parts.
enum XYZGridPart : unsigned char { gpX = 1, gpY = 2, gpZ = 4 };

struct TGLSamplingScale {
  float Min = -3, Max = 3, Step = 1;
  friend bool operator==(const TGLSamplingScale&, const TGLSamplingScale&) = default;
};

class TGLXYZGrid : public TGLBaseSceneObject {
  ZELMOR_SCENE_CLASS(TGLXYZGrid)
 public:
  TGLSamplingScale XSamplingScale, YSamplingScale, ZSamplingScale;
  // Bit mask of XYZGridPart values; the default enables X and Y, which is 3.
  unsigned char Parts = gpX | gpY;
  glm::vec4 LineColor{0.5f, 0.5f, 0.5f, 1.0f};
};

enum class TLightStyle : unsigned char { lsSpot, lsOmni, lsParallel };

class TGLLightSource : public TGLBaseSceneObject {
  ZELMOR_SCENE_CLASS(TGLLightSource)
 public:
  TLightStyle LightStyle = TLightStyle::lsOmni;
  glm::vec4 Ambient{0, 0, 0, 1};
  glm::vec4 Diffuse{1, 1, 1, 1};
  bool Shining = true;
};

}  // namespace zelmor
