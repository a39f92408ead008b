#pragma once

#include <vector>

#include "scene/camera.h"
#include "scene/material.h"
#include "scene/primitives.h"
#include "scene/scene_helpers.h"

namespace zelmor {

// The scene the main window owns: under one root, in this order, World (the edited world),
// XYZGrid1, Target and the five cameras, the light riding on the perspective camera; beside it
// the material library that models receive.
class MainScene {
 public:
  MainScene();
  MainScene(const MainScene&) = delete;
  MainScene& operator=(const MainScene&) = delete;

  TGLBaseSceneObject& Root() { return *root_; }
  TGLDummyCube& World() { return *world_; }
  TGLXYZGrid& XYZGrid1() { return *grid_; }
  TGLDummyCube& Target() { return *target_; }
  TGLCamera& GLCamera_Perspective() { return *perspective_; }
  TGLCamera& GLCamera_VueFace() { return *face_; }
  TGLCamera& GLCamera_VueDroite() { return *droite_; }
  TGLCamera& GLCamera_VueGauche() { return *gauche_; }
  TGLCamera& GLCamera_VueDessus() { return *dessus_; }
  TGLLightSource& GLLightSource1() { return *light_; }
  TGLMaterialLibrary GLMaterialLibrary1;

  // The objects a click never selects.
  std::vector<TGLBaseSceneObject*> FixedObjects() { return {grid_, target_}; }

  // Camera positions and scene scales as at start; focal lengths are kept (zooms survive).
  void ResetCameras();

 private:
  ObjectPtr root_;
  TGLDummyCube* world_;
  TGLXYZGrid* grid_;
  TGLDummyCube* target_;
  TGLCamera* perspective_;
  TGLCamera* face_;
  TGLCamera* droite_;
  TGLCamera* gauche_;
  TGLCamera* dessus_;
  TGLLightSource* light_;
};

}  // namespace zelmor
