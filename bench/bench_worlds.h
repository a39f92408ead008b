#pragma once

// The worlds the benchmarks read, write and save: the kinds of the add-object menu with some
// of their properties set, and groups.

#include <string>

#include "scene/primitives.h"

namespace zelmor::bench {

inline float Spread(int i, int k) {
  return static_cast<float>((i * k) % 2001 - 1000) / 37.0f;
}

inline void Decorate(TGLBaseSceneObject& o, int i) {
  o.Position.SetPoint(Spread(i, 7), Spread(i, 13), Spread(i, 29));
  if (i % 3 == 0) o.Scale.SetPoint(1.5f, 0.5f + static_cast<float>(i % 5), 2);
  if (i % 4 == 0) o.SetTurnAngle(static_cast<float>(i % 360));
  if (i % 7 == 0) o.SetPitchAngle(15);
  if (i % 11 == 0) o.Tag = i;
  if (auto* custom = As<TGLCustomSceneObject>(&o)) {
    custom->Material.FrontProperties.Diffuse = {
        static_cast<float>(i % 256) / 255.0f, static_cast<float>(i * 7 % 256) / 255.0f,
        static_cast<float>(i * 13 % 256) / 255.0f, i % 5 == 0 ? 0.5f : 1.0f};
    if (i % 5 == 0) custom->Material.BlendingMode = TBlendingMode::bmTransparency;
  }
}

// A primitive of one of the kinds the add-object menu makes, with some shape properties set.
inline TGLBaseSceneObject& AddPrimitive(TGLBaseSceneObject& parent, int i) {
  switch (i % 6) {
    case 0: {
      auto& o = parent.AddNewChild<TGLCube>();
      o.Name = "Cube" + std::to_string(i);
      if (i % 2 == 0) o.Params.width = 2.5f;
      return o;
    }
    case 1: {
      auto& o = parent.AddNewChild<TGLSphere>();
      o.Name = "Sphere" + std::to_string(i);
      if (i % 2 == 1) o.Params.slices = 24;
      return o;
    }
    case 2: {
      auto& o = parent.AddNewChild<TGLCylinder>();
      o.Name = "Cylindre" + std::to_string(i);
      o.Params.height = 2;
      return o;
    }
    case 3: {
      auto& o = parent.AddNewChild<TGLCone>();
      o.Name = "Cone" + std::to_string(i);
      return o;
    }
    case 4: {
      auto& o = parent.AddNewChild<TGLTorus>();
      o.Name = "Tore" + std::to_string(i);
      o.Params.minorRadius = 0.15f;
      return o;
    }
    default: {
      auto& o = parent.AddNewChild<TGLDodecahedron>();
      o.Name = "Dodecaedre" + std::to_string(i);
      return o;
    }
  }
}

// `objects` objects in all: mostly primitives directly under the world, and every 40th a group
// holding the next nine primitives.
inline void BuildWorld(TGLBaseSceneObject& world, int objects) {
  int i = 0;
  while (i < objects) {
    if (i % 40 == 0 && objects - i >= 10) {
      auto& group = world.AddNewChild<TGLDummyCube>();
      group.Name = "Groupe" + std::to_string(i);
      Decorate(group, i);
      ++i;
      for (int k = 0; k < 9; ++k, ++i) Decorate(AddPrimitive(group, i), i);
    } else {
      Decorate(AddPrimitive(world, i), i);
      ++i;
    }
  }
}

}  // namespace zelmor::bench
