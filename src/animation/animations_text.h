#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "animation/obj_animations.h"

namespace zelmor {

// The Animations element of the XML world files as text, written straight from the model at
// element level `level`: byte for byte what TObjAnimations::WriteXml's element gives there,
// without an element object per value (most of the time of a large save). `flush` is called
// between states once the text passes a megabyte, and may take its content. Nothing is written
// without animations. Throws FileError naming `source`.
void AppendAnimationsXmlText(TObjAnimations& model, std::string& text, std::size_t level,
                             const std::string& source,
                             const std::function<void(std::string&)>& flush);

}  // namespace zelmor
