/*
 * Registers the streamed properties of the free-form mesh class and turns its mesh data into
 * bounds and a cached triangle mesh for drawing. The property table streams the material library
 * by name, the mesh-material flag and the centring bits. Triangulation builds the drawable form
 * once and keeps it until StructureChanged clears it, so any edit of Mesh must be followed by that
 * call.
 */
#include "scene/free_form.h"

#include <algorithm>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "scene/property_helpers.h"

namespace zelmor {

namespace {
constexpr std::array<std::string_view, 3> kAutoCenteringNames{"macCenterX", "macCenterY",
                                                              "macCenterZ"};
}

const ClassInfo& TGLFreeForm::StaticClass() {
  using T = TGLFreeForm;
  static const ClassInfo info{
      "TGLFreeForm",
      &TGLSceneObject::StaticClass(),
      [] { return ObjectPtr(std::make_unique<T>()); },
      {{"MaterialLibrary", PropertyInfo::Kind::Identifier,
        [](const TGLBaseSceneObject& o) {
          const auto& f = static_cast<const T&>(o);
          // An attached library's name wins over the stored name, and an empty result streams as
          // nil.
          std::string name = f.MaterialLibrary ? f.MaterialLibrary->Name : f.MaterialLibraryName;
          return name.empty() ? StreamValue::Nil() : StreamValue::Identifier(name);
        },
        [](TGLBaseSceneObject& o, const StreamValue& v) {
          auto& f = static_cast<T&>(o);
          if (v.kind == ValueKind::Nil) {
            f.MaterialLibraryName.clear();
          } else if (v.kind == ValueKind::Ident) {
            // Reading only records the name and leaves MaterialLibrary as it is.
            f.MaterialLibraryName = v.text;
          } else {
            throw std::invalid_argument("expected an identifier");
          }
        }},
       props::Boolean<T>(
           "UseMeshMaterials", [](T & o) -> auto& { return o.UseMeshMaterials; }),
       props::Set<T>(
           "AutoCentering", kAutoCenteringNames, [](T & o) -> auto& { return o.AutoCentering; })}};
  return info;
}

void TGLFreeForm::GetExtents(glm::vec3& min, glm::vec3& max) const {
  bool any = false;
  for (const auto& object : Mesh.objects)
    for (const auto& v : object.vertices) {
      // The first vertex seeds both bounds, so min and max need no starting value.
      min = any ? glm::min(min, v) : v;
      max = any ? glm::max(max, v) : v;
      any = true;
    }
  if (!any) min = max = glm::vec3(0);
}

glm::vec3 TGLFreeForm::AxisAlignedHalfSizes() const {
  glm::vec3 min, max;
  GetExtents(min, max);
  // This takes the larger magnitude on each axis: extents x -1..2, y -3..1 and z 0..5 give half
  // sizes (2, 3, 5).
  return glm::max(glm::abs(min), glm::abs(max));
}

std::shared_ptr<const ShapeMesh> TGLFreeForm::Triangulation() const {
  if (drawable_) return drawable_;
  auto mesh = std::make_shared<ShapeMesh>();
  for (const auto& object : Mesh.objects) {
    auto base = static_cast<std::uint32_t>(mesh->positions.size());
    mesh->positions.insert(mesh->positions.end(), object.vertices.begin(), object.vertices.end());
    std::size_t first = mesh->normals.size();
    mesh->normals.resize(mesh->positions.size(), glm::vec3(0));
    auto addTriangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
      // Indices past this object's vertices are skipped, so a bad face adds no triangle.
      if (a >= object.vertices.size() || b >= object.vertices.size() || c >= object.vertices.size())
        return;
      mesh->indices.insert(mesh->indices.end(), {base + a, base + b, base + c});
      // Without one normal per vertex, each corner gets the face's unnormalized cross product, so
      // larger faces weigh more in the averaged normal.
      if (object.normals.size() != object.vertices.size()) {
        glm::vec3 n = glm::cross(object.vertices[b] - object.vertices[a],
                                 object.vertices[c] - object.vertices[a]);
        for (auto i : {a, b, c}) mesh->normals[first + i] += n;
      }
    };
    for (const auto& group : object.faceGroups) {
      const auto& ix = group.indices;
      switch (group.mode) {
        case FaceGroupMode::Triangles:
          for (std::size_t i = 0; i + 2 < ix.size(); i += 3)
            addTriangle(ix[i], ix[i + 1], ix[i + 2]);
          break;
        case FaceGroupMode::TriangleStrip:
          // Odd strip triangles swap their first two corners to keep one winding: indices 0..4
          // give (0,1,2), (2,1,3) and (2,3,4).
          for (std::size_t i = 0; i + 2 < ix.size(); ++i)
            if (i % 2 == 0)
              addTriangle(ix[i], ix[i + 1], ix[i + 2]);
            else
              addTriangle(ix[i + 1], ix[i], ix[i + 2]);
          break;
        case FaceGroupMode::TriangleFan:
          // A fan shares its first index: indices 0,1,2,3 give (0,1,2) and (0,2,3).
          for (std::size_t i = 1; i + 1 < ix.size(); ++i) addTriangle(ix[0], ix[i], ix[i + 1]);
          break;
      }
    }
    if (object.normals.size() == object.vertices.size()) {
      std::copy(object.normals.begin(), object.normals.end(),
                mesh->normals.begin() + static_cast<std::ptrdiff_t>(first));
    } else {
      // A vertex used by no triangle, or only by degenerate ones, keeps a zero normal.
      for (std::size_t i = first; i < mesh->normals.size(); ++i)
        if (glm::length(mesh->normals[i]) > 0) mesh->normals[i] = glm::normalize(mesh->normals[i]);
    }
  }
  drawable_ = std::move(mesh);
  return drawable_;
}

}  // namespace zelmor
