#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "scene/scene_object.h"

namespace zelmor {

// Writes the value of "animations" (an array); without a dumper it is an empty array. The
// animation model plugs its own dumper in here.
using AnimationsDumper = std::function<void(JsonWriter&)>;

// The world as {"objects":[...],"animations":[...]}: one entry per object directly under the
// root, in child order, nested objects under "children".
std::string WorldToJson(const TGLBaseSceneObject& world, const AnimationsDumper& animations = {});

// One object and its subtree: class, name, tag, placement, visibility, material (objects with
// one), the class's own streamed properties, the mesh summary of a model, then children.
void ObjectToJson(const TGLBaseSceneObject& object, JsonWriter& out);

}  // namespace zelmor
