#pragma once

namespace zelmor {

class TGLBaseSceneObject;
struct TGLMaterial;

// The material the views draw an object with, and every export that shows it as drawn: a mesh
// that uses its library's materials shows the first one its faces name (its triangulation merges
// the face groups, so one material stands for the whole mesh). None for an object without one.
const TGLMaterial* DrawnMaterial(const TGLBaseSceneObject& object);

}  // namespace zelmor
