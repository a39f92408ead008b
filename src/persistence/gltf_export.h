#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "persistence/gltf_animation.h"
#include "persistence/gltf_pictures.h"
#include "scene/camera.h"
#include "scene/scene_helpers.h"
#include "scene/scene_object.h"

namespace zelmor {

// What a glTF export takes from the editor's scene.
struct GltfScene {
  const TGLBaseSceneObject* world = nullptr;  // its children are the file's top nodes
  const TGLCamera* camera = nullptr;          // the perspective view's camera; may be null
  const TGLLightSource* light = nullptr;      // may be null
  // The world's animations as sampled from the player (SampleAnimations), their objects in
  // `world`.
  std::vector<GltfAnimation> animations;
  PictureToPng pictureToPng;
  // Said already (by the sampling): passed on with the export's own.
  std::vector<std::string> warnings;
};

// The files of an export: the glTF JSON, the binary buffer and, for a .gltf, the pictures
// written beside it (their names relative to it).
struct GltfFiles {
  std::string json;
  std::string binary;
  std::vector<std::pair<std::string, std::string>> sideFiles;  // name, bytes
  // What the file could not say (an animation without frames, a picture that cannot be read),
  // one line each.
  std::vector<std::string> warnings;
};

// Builds the glTF 2.0 document of the scene. The program's axes are glTF's (right-handed, Y up,
// a unit is a metre): the world's children are the scene's root nodes as they are. `binary`: every
// byte (pictures included) in the buffer of a .glb; otherwise the buffer is the side file
// `stem`.bin and the pictures are side files named after `stem`.
// `instanceStill`: the visible objects that no animation moves, nor any object above them, are
// drawn as instances of their meshes (EXT_mesh_gpu_instancing, one node per mesh) instead of a
// node each: a viewer builds a world of thousands of still objects in a few nodes. The tree keeps
// only the animated objects, what hangs below them and the objects above them.
GltfFiles BuildGltf(const GltfScene& scene, bool binary, const std::string& stem,
                    bool instanceStill = false);

// The bytes of a .glb file holding the JSON and the buffer.
std::string GlbBytes(const std::string& json, const std::string& binary);

// Writes the scene to `file`: a .glb when its extension is ".glb" (any case), else a .gltf with
// its side files beside it. Every file goes through a temporary and the main file is put in
// place last: a failed export leaves an older file of that name intact. Throws FileError(file).
// Returns the warnings.
std::vector<std::string> ExporteGltf(const GltfScene& scene, const std::filesystem::path& file);

}  // namespace zelmor
