#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "scene/mesh_data.h"

namespace zelmor {

// Triangles over a shared vertex list: three vertex indices per triangle.
struct IndexedTriangles {
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> triangles;
};

// Merges equal corner positions (three corners per triangle) into one vertex each, in order of
// first occurrence. +0 and -0 count as equal.
IndexedTriangles MergeVertices(const std::vector<glm::vec3>& corners);

// One unit normal per vertex: the average of the unit normals of the triangles using it, each
// triangle counted once per use. Triangles of zero area add nothing. A vertex whose sum vanishes
// takes the normal of its first usable triangle, and one without any usable triangle (0, 0, 1).
std::vector<glm::vec3> VertexNormals(const IndexedTriangles& mesh);

// Triangle strips: strip k's triangle i is (s[i], s[i+1], s[i+2]) for even i and
// (s[i+1], s[i], s[i+2]) for odd i. Triangles that join no strip (alone, or with a repeated
// vertex) are listed three indices each in looseTriangles.
struct Strips {
  std::vector<std::uint32_t> looseTriangles;
  std::vector<std::vector<std::uint32_t>> strips;
};

// Greedy strip builder over shared edges; keeps every triangle exactly once with its winding.
Strips Stripify(const std::vector<std::uint32_t>& triangles);

// The triangles of one strip, three indices each, with the alternating winding above.
std::vector<std::uint32_t> StripToTriangles(const std::vector<std::uint32_t>& strip);

// A drawable mesh: corners share a vertex where their positions are equal and their smoothed
// normals agree; faces meeting at more than creaseDegrees keep separate vertices. Triangles of zero
// area are dropped.
ShapeMesh ToShapeMesh(const BuiltTriangles& built, float creaseDegrees = 60.f);

// The corner positions, three per triangle. Throws std::out_of_range on a corner index outside
// the point list.
std::vector<glm::vec3> Corners(const BuiltTriangles& built);

}  // namespace zelmor
