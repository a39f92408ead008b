/*
 * Builds the main window's scene: one root holding the world, grid, target and five cameras, with
 * the light as a child of the perspective camera. Each camera's start values come from a constant
 * setting, and ResetCameras reapplies only its position and scene scale.
 */
#include "world/main_scene.h"

namespace zelmor {

namespace {

// Start values of one camera; direction and up are vectors, applied with w = 0.
struct CameraSetting {
  TGLCameraStyle style;
  glm::vec3 position, direction, up;
  float sceneScale;
};

constexpr CameraSetting kPerspective{
    TGLCameraStyle::csPerspective, {1, 2, 15}, {0, 0, 1}, {0, 1, 0}, 1.0f};
// Each orthographic camera sits 100 units out along an axis, looking back through the origin at
// scale 0.3; the top view looks down Y, so its up is -Z.
constexpr CameraSetting kFace{
    TGLCameraStyle::csOrthogonal, {0, 0, 100}, {0, 0, -1}, {0, 1, 0}, 0.3f};
constexpr CameraSetting kDroite{
    TGLCameraStyle::csOrthogonal, {-100, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.3f};
constexpr CameraSetting kGauche{
    TGLCameraStyle::csOrthogonal, {100, 0, 0}, {-1, 0, 0}, {0, 1, 0}, 0.3f};
constexpr CameraSetting kDessus{
    TGLCameraStyle::csOrthogonal, {0, 100, 0}, {0, -1, 0}, {0, 0, -1}, 0.3f};

// Every camera also gets focal length 50 and depth of view 1000, which the settings don't carry.
TGLCamera& AddCamera(TGLBaseSceneObject& root, const char* name, const CameraSetting& s) {
  auto& camera = root.AddNewChild<TGLCamera>();
  camera.Name = name;
  camera.CameraStyle = s.style;
  camera.Position.SetPoint(s.position);
  camera.Direction.SetVector(glm::vec4(s.direction, 0));
  camera.Up.SetVector(glm::vec4(s.up, 0));
  camera.SceneScale = s.sceneScale;
  camera.FocalLength = 50;
  camera.DepthOfView = 1000;
  return camera;
}

// Style, direction, up and focal length are left as they stand.
void Reset(TGLCamera& camera, const CameraSetting& s) {
  camera.Position.SetPoint(s.position);
  camera.SceneScale = s.sceneScale;
}

}  // namespace

MainScene::MainScene() : root_(std::make_unique<TGLBaseSceneObject>()) {
  GLMaterialLibrary1.Name = "GLMaterialLibrary1";
  root_->Name = "GLScene1";

  world_ = &root_->AddNewChild<TGLDummyCube>();
  world_->Name = "World";
  world_->CubeSize = 1;

  grid_ = &root_->AddNewChild<TGLXYZGrid>();
  grid_->Name = "XYZGrid1";
  grid_->XSamplingScale = {-3, 3, 1};
  grid_->ZSamplingScale = {-3, 3, 1};
  grid_->YSamplingScale.Step = 1;
  // Only the X and Z parts are drawn, each sampled from -3 to 3 in steps of 1.
  grid_->Parts = gpX | gpZ;

  target_ = &root_->AddNewChild<TGLDummyCube>();
  target_->Name = "Target";
  target_->CubeSize = 1;

  perspective_ = &AddCamera(*root_, "GLCamera_Perspective", kPerspective);
  perspective_->TargetObject = target_;
  face_ = &AddCamera(*root_, "GLCamera_VueFace", kFace);
  droite_ = &AddCamera(*root_, "GLCamera_VueDroite", kDroite);
  gauche_ = &AddCamera(*root_, "GLCamera_VueGauche", kGauche);
  dessus_ = &AddCamera(*root_, "GLCamera_VueDessus", kDessus);

  light_ = &perspective_->AddNewChild<TGLLightSource>();
  light_->Name = "GLLightSource1";
  light_->LightStyle = TLightStyle::lsOmni;
}

void MainScene::ResetCameras() {
  Reset(*perspective_, kPerspective);
  Reset(*face_, kFace);
  Reset(*droite_, kDroite);
  Reset(*gauche_, kGauche);
  Reset(*dessus_, kDessus);
}

}  // namespace zelmor
