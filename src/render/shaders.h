#pragma once

#include <string>

namespace zelmor::shaders {

// Surfaces: per-vertex two-sided lighting of instanced shapes. textured selects the variant that
// makes texture coordinates from the object-space position.
std::string SurfaceVertex(bool textured);
std::string SurfaceFragment(bool textured);
// Grid and axis lines: one colour per vertex, fogged like surfaces.
std::string LineVertex();
std::string LineFragment();

}  // namespace zelmor::shaders
