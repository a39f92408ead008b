#pragma once

#include <cstdint>
#include <string>

#include "scene/primitives.h"

namespace zelmor {

// Markers that world files carry; no command makes them or edits their own properties.

class TEntree : public TGLSphere {
  ZELMOR_SCENE_CLASS(TEntree)
 public:
  TEntree();
  std::int32_t Numero = 0;
};

class TRepere : public TGLSphere {
  ZELMOR_SCENE_CLASS(TRepere)
 public:
  TRepere();
  std::string Texte;
};

class TPassage : public TGLSphere {
  ZELMOR_SCENE_CLASS(TPassage)
 public:
  TPassage();
  std::int32_t Niveau = 0;
  std::int32_t NumeroDEntree = 0;
};

}  // namespace zelmor
