#pragma once

#include <filesystem>

#include "persistence/world_files.h"
#include "scene/scene_object.h"

namespace zelmor {

// True when the file's extension is exactly ".anm": only then does an open read animations
// (".ANM" opens the objects alone).
bool IsAnimationFile(const std::filesystem::path& file);

// The world part of the open command, for the editor and for batch runs alike: empties the
// world, reads the file into it (its animations too, into `animations`, when the extension is
// exactly ".anm" and an animations object is given; the caller hands an empty one), then makes
// every name unique. Throws FileError; the objects read before a failure stay. When given,
// `unreadAnimations` tells whether the file holds animations that this open did not read.
void OuvreMonde(TGLBaseSceneObject& world, const std::filesystem::path& file, WorldContext& context,
                WorldAnimations* animations, bool* unreadAnimations = nullptr);

}  // namespace zelmor
