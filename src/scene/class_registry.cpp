/*
 * Keeps a list of class descriptions that are looked up by name without regard to case, and builds
 * the registry of the scene layer's classes. Registering a name that is already present replaces
 * the earlier entry where it stands, so the order of Classes() stays as first registered.
 */
#include "scene/class_registry.h"

#include "base/text.h"
#include "scene/camera.h"
#include "scene/free_form.h"
#include "scene/primitives.h"
#include "scene/scene_helpers.h"

namespace zelmor {

void ClassRegistry::Register(const ClassInfo& cls) {
  // The pointer is taken by reference so that a match can be overwritten in place. A later
  // registration under the same name, in any case, wins.
  for (auto*& existing : classes_)
    if (SameTextNoCase(existing->name, cls.name)) {
      existing = &cls;
      return;
    }
  classes_.push_back(&cls);
}

const ClassInfo* ClassRegistry::Find(std::string_view name) const {
  // The search is linear and the first match wins; an unknown name gives nullptr.
  for (const ClassInfo* cls : classes_)
    if (SameTextNoCase(cls->name, name)) return cls;
  return nullptr;
}

ClassRegistry ClassRegistry::SceneClasses() {
  ClassRegistry r;
  for (const ClassInfo* cls :
       {&TGLSceneObject::StaticClass(), &TGLDummyCube::StaticClass(), &TGLCube::StaticClass(),
        &TGLSphere::StaticClass(), &TGLCylinder::StaticClass(), &TGLCone::StaticClass(),
        &TGLTorus::StaticClass(), &TGLDodecahedron::StaticClass(), &TGLTeapot::StaticClass(),
        &TGLPlane::StaticClass(), &TGLDisk::StaticClass(), &TGLXYZGrid::StaticClass(),
        &TGLCamera::StaticClass(), &TGLLightSource::StaticClass(), &TGLFreeForm::StaticClass()})
    r.Register(*cls);
  return r;
}

}  // namespace zelmor
