#pragma once

#include <vector>

#include "scene/camera.h"
#include "scene/scene_object.h"

namespace zelmor {

struct PickHit {
  TGLBaseSceneObject* object = nullptr;
  float distance = 0;  // along the ray, in world units
};

// The nearest visible object of root's subtree (root excluded) whose triangles the ray hits.
// Objects are tested against their bounds first; objects without a surface are never hit and
// hidden objects hide their subtree. Objects in `ignored` (and their subtrees) are skipped.
PickHit PickObject(const TGLBaseSceneObject& root, const Ray& ray,
                   const std::vector<const TGLBaseSceneObject*>& ignored = {});

// The same for the viewer pixel (x, y from the top-left corner) of a camera's view.
PickHit PickAtPixel(const TGLBaseSceneObject& root, const TGLCamera& camera, float x, float y,
                    float viewportWidth, float viewportHeight,
                    const std::vector<const TGLBaseSceneObject*>& ignored = {});

}  // namespace zelmor
