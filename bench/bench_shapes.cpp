// Building and preparing primitive meshes: the work done per object by the mesh export and when a
// shape's drawing mesh is rebuilt.
#include <benchmark/benchmark.h>

#include "scene/mesh_optimize.h"
#include "scene/shape_builders.h"

namespace {

// Slices and stacks get the same value, so Arg(16) gives a 16 x 16 sphere and Arg(256) a 256 x 256
// one; other fields keep SphereParams' defaults.
zelmor::SphereParams Sphere(int divisions) {
  zelmor::SphereParams params;
  params.slices = params.stacks = divisions;
  return params;
}

void BM_BuildSphere(benchmark::State& state) {
  const auto params = Sphere(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zelmor::ConstruitSphere(params));
}
BENCHMARK(BM_BuildSphere)->Arg(16)->Arg(256);

void BM_BuildTeapot(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zelmor::ConstruitTeapot());
}
BENCHMARK(BM_BuildTeapot);

// The export's steps: merge, normals, strips.
void BM_ExportSteps(benchmark::State& state) {
  // Built once, outside the loop; corners.size() / 3 is taken as the triangle count for the items
  // rate.
  const auto corners =
      zelmor::Corners(zelmor::ConstruitSphere(Sphere(static_cast<int>(state.range(0)))));
  for (auto _ : state) {
    // Normals and strips are both made from the merged mesh, so the merge has to come first.
    const zelmor::IndexedTriangles merged = zelmor::MergeVertices(corners);
    benchmark::DoNotOptimize(zelmor::VertexNormals(merged));
    benchmark::DoNotOptimize(zelmor::Stripify(merged.triangles));
  }
  // Items are triangles, so the reported rate is triangles per second over all three steps
  // together.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corners.size() / 3));
}
BENCHMARK(BM_ExportSteps)->Arg(16)->Arg(256);

void BM_Stripify(benchmark::State& state) {
  // The merge is done once during setup, which leaves only Stripify inside the timed loop.
  const auto merged = zelmor::MergeVertices(
      zelmor::Corners(zelmor::ConstruitSphere(Sphere(static_cast<int>(state.range(0))))));
  for (auto _ : state) benchmark::DoNotOptimize(zelmor::Stripify(merged.triangles));
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(merged.triangles.size() / 3));
}
BENCHMARK(BM_Stripify)->Arg(256);

void BM_ToShapeMesh(benchmark::State& state) {
  const auto built = zelmor::ConstruitSphere(Sphere(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(zelmor::ToShapeMesh(built));
  // Scaling by TriangleCount gives triangles per second for the conversion to a drawing mesh.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(built.TriangleCount()));
}
BENCHMARK(BM_ToShapeMesh)->Arg(16)->Arg(256);

void BM_TeapotDrawingMesh(benchmark::State& state) {
  const auto built = zelmor::ConstruitTeapot();
  // The teapot is built once, so only its conversion is timed; BM_BuildTeapot times the build
  // itself.
  for (auto _ : state) benchmark::DoNotOptimize(zelmor::ToShapeMesh(built));
}
BENCHMARK(BM_TeapotDrawingMesh);

}  // namespace
