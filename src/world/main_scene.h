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
  const TGLBaseSceneObject& Root() const { return *root_; }
  TGLDummyCube& World() { return *world_; }
  const TGLDummyCube& World() const { return *world_; }
  TGLXYZGrid& XYZGrid1() { return *grid_; }
  const TGLXYZGrid& XYZGrid1() const { return *grid_; }
  TGLDummyCube& Target() { return *target_; }
  const TGLDummyCube& Target() const { return *target_; }
  TGLCamera& GLCamera_Perspective() { return *perspective_; }
  const TGLCamera& GLCamera_Perspective() const { return *perspective_; }
  TGLCamera& GLCamera_VueFace() { return *face_; }
  const TGLCamera& GLCamera_VueFace() const { return *face_; }
  TGLCamera& GLCamera_VueDroite() { return *droite_; }
  const TGLCamera& GLCamera_VueDroite() const { return *droite_; }
  TGLCamera& GLCamera_VueGauche() { return *gauche_; }
  const TGLCamera& GLCamera_VueGauche() const { return *gauche_; }
  TGLCamera& GLCamera_VueDessus() { return *dessus_; }
  const TGLCamera& GLCamera_VueDessus() const { return *dessus_; }
  TGLLightSource& GLLightSource1() { return *light_; }
  const TGLLightSource& GLLightSource1() const { return *light_; }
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

// The parts of a scene that show its world without being part of it: the cameras (the light
// rides on the perspective one) and the grid.
class SceneView {
 public:
  explicit SceneView(MainScene& scene) : scene_(scene) {}
  TGLCamera& GLCamera_Perspective() const { return scene_.GLCamera_Perspective(); }
  TGLCamera& GLCamera_VueFace() const { return scene_.GLCamera_VueFace(); }
  TGLCamera& GLCamera_VueDroite() const { return scene_.GLCamera_VueDroite(); }
  TGLCamera& GLCamera_VueGauche() const { return scene_.GLCamera_VueGauche(); }
  TGLCamera& GLCamera_VueDessus() const { return scene_.GLCamera_VueDessus(); }
  TGLXYZGrid& XYZGrid1() const { return scene_.XYZGrid1(); }
  void ResetCameras() const { scene_.ResetCameras(); }

 private:
  MainScene& scene_;
};

}  // namespace zelmor
