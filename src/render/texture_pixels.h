#pragma once

#include "render/image.h"
#include "scene/material.h"

namespace zelmor {

// Makes the alpha channel a material's image-alpha setting asks for, in place. With the top-left
// colour mode every texel of exactly the top-left pixel's colour becomes fully transparent.
void ApplyImageAlpha(RgbaImage& image, TTextureImageAlpha mode);

// Shrinks a picture larger than maxSize on a side, keeping its proportions (nearest texel).
void LimitImageSize(RgbaImage& image, int maxSize);

}  // namespace zelmor
