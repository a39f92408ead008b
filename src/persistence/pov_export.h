#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/camera.h"
#include "scene/scene_helpers.h"
#include "scene/scene_object.h"

namespace zelmor {

// The world as a POV-Ray scene: a fixed header, ambient light, the views' background colour
// (0x00BBGGRR), the perspective camera's light written twice, the camera, then one declared
// object per box, sphere, cylinder, cone and torus. Lines end with CR LF.
std::string PovText(const TGLBaseSceneObject& world, const TGLCamera& camera,
                    const TGLLightSource& light, std::uint32_t backgroundColor);

// The start of the scene text, before the camera: header, ambient light, background and the
// light written twice; each item followed by CR LF.
std::string PovPreamble(const TGLLightSource& light, std::uint32_t backgroundColor);

// An object's name as a scene-language identifier: any character but letters, digits and '_'
// becomes '_', and a leading digit (or nothing) gets a '_' before it. Names read from a foreign
// world file cannot break out of their declaration into directives this way.
std::string PovName(const std::string& name);

// Writes PovText to path through a temporary file, replacing any file of that name; a failed
// export leaves an old file intact. Throws FileError(path).
void ExportePOV(const TGLBaseSceneObject& world, const TGLCamera& camera,
                const TGLLightSource& light, const std::filesystem::path& path,
                std::uint32_t backgroundColor);

// Appends the text items of one object (when it is of an exported class) and of its subtree,
// children from the last to the first. The world root is walked through its children only.
void ObjetPOV(const TGLBaseSceneObject& object, std::vector<std::string>& items);

// A number as the scene text writes it: fixed notation with `decimals` decimals, '.' as
// separator whatever the locale, and no minus sign on a value that shows as zero.
std::string PovNumber(double value, int decimals);

}  // namespace zelmor
