/*
 * Builds a class registry: the scene layer's classes first, then the five editor classes
 * registered on top.
 */
#include "world/editor_classes.h"

namespace zelmor {

ClassRegistry EditorClasses() {
  ClassRegistry r = ClassRegistry::SceneClasses();
  for (const ClassInfo* cls :
       {&TMyFreeForm::StaticClass(), &TObjet3ds::StaticClass(), &TEntree::StaticClass(),
        &TRepere::StaticClass(), &TPassage::StaticClass()})
    r.Register(*cls);
  return r;
}

}  // namespace zelmor
