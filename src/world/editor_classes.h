#pragma once

#include "scene/class_registry.h"
#include "world/markers.h"
#include "world/my_free_form.h"
#include "world/objet3ds.h"

namespace zelmor {

// The scene layer's classes plus the editor's own: what world files and the clipboard may name.
ClassRegistry EditorClasses();

}  // namespace zelmor
