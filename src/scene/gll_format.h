#pragma once

// The material library file (.gll): UTF-8 text, one statement per line, '\n' line ends.
//   ZGLL 1
//   library "<library name>"
//   material "<name>"                 starts a material; the fields below are optional
//   ambient <r> <g> <b> <a>           floats in shortest round-trip form
//   diffuse <r> <g> <b> <a>
//   emission <r> <g> <b> <a>
//   blending bmOpaque|bmTransparency|bmAdditive
//   texture.disabled true|false
//   texture.picture "<file name>"
//   texture.mode tmDecal|tmModulate|tmBlend|tmReplace
//   texture.imagealpha tiaDefault|...|tiaTopLeftPointColorTransparent
//   end                               closes the material
// Strings are in double quotes; '\\', '\"' and '\xHH' (control bytes) are the only escapes.
// A field a material leaves out keeps the material's default. A picture is a file name in the
// library's folder: any folder part in the file is dropped on reading.

#include <string>
#include <string_view>

#include "scene/material.h"

namespace zelmor {

std::string EncodeGll(const TGLMaterialLibrary& library);

// Throws FileError(file, what is wrong and on which line) on any fault.
TGLMaterialLibrary DecodeGll(std::string_view text, const std::string& file);

}  // namespace zelmor
