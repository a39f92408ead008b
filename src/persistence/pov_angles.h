#pragma once

#include <glm/vec3.hpp>

#include "scene/scene_object.h"

namespace zelmor {

// The rotate triple (degrees) that POV-Ray applies, x then y then z, to give an object the
// orientation of its absolute matrix in POV-Ray's left-handed frame (z reversed).
glm::vec3 AnglesPOV(const TGLBaseSceneObject& object);

}  // namespace zelmor
