// The OBJ and STL readers on files of a million triangles (text STL: half a million), each next
// to its yardsticks in the same run: the assimp command line's raw import ("assimp info -r", a
// whole process, as a user would time it) and assimp's raw import in this process.
// Goal: each reader within half the time of the command line's import.
//
// Run interleaved, with medians:
//   bench_mesh_readers --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
// Every benchmark reports the triangles it read, to check that both sides read the same.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "scene/mesh_files.h"

#include "bench_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace zelmor;

const fs::path& Folder() {
  static bench::BenchFolder folder("mesh-readers");
  return folder.path;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A wavy grid of quads cut in two, as exporters write them: positions, texture coordinates and
// normals, every corner naming all three.
const fs::path& ObjFile() {
  static const fs::path path = [] {
    constexpr int kSide = 708;  // 707 x 707 quads: 999,698 triangles
    std::string text;
    text.reserve(110u << 20);
    char line[256];
    text += "# a million triangles\nmtllib none.mtl\no grid\n";
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const double h = std::sin(x * 0.05) * std::cos(y * 0.07);
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", x * 0.01, h, y * 0.01);
        text += line;
      }
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        std::snprintf(line, sizeof line, "vt %.6f %.6f\n", x / (kSide - 1.0), y / (kSide - 1.0));
        text += line;
      }
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const double nx = -0.05 * std::cos(x * 0.05) * std::cos(y * 0.07);
        const double nz = 0.07 * std::sin(x * 0.05) * std::sin(y * 0.07);
        const double length = std::sqrt(nx * nx + 1 + nz * nz);
        std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", nx / length, 1 / length,
                      nz / length);
        text += line;
      }
    text += "usemtl ground\ns 1\n";
    for (int y = 0; y + 1 < kSide; ++y)
      for (int x = 0; x + 1 < kSide; ++x) {
        const int a = y * kSide + x + 1, b = a + 1, c = a + kSide, d = c + 1;
        std::snprintf(line, sizeof line,
                      "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, c, c,
                      c, b, b, b, b, b, b, c, c, c, d, d, d);
        text += line;
      }
    const fs::path file = Folder() / "grid.obj";
    WriteFile(file, text);
    return file;
  }();
  return path;
}

// Triangles of a grid with their facet normals.
template <class Facet>
void GridFacets(int side, Facet facet) {
  for (int y = 0; y + 1 < side; ++y)
    for (int x = 0; x + 1 < side; ++x) {
      const auto p = [&](int i, int j) {
        return glm::vec3(i * 0.01f, std::sin(i * 0.05f) * std::cos(j * 0.07f), j * 0.01f);
      };
      const glm::vec3 a = p(x, y), b = p(x + 1, y), c = p(x, y + 1), d = p(x + 1, y + 1);
      facet(a, c, b);
      facet(b, c, d);
    }
}

const fs::path& BinaryStlFile() {
  static const fs::path path = [] {
    std::string bytes = "binary grid";
    bytes.resize(84, '\0');
    std::uint32_t count = 0;
    GridFacets(708, [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
      const glm::vec3 n = glm::vec3(0, 1, 0);
      const float values[12] = {n.x, n.y, n.z, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
      bytes.append(reinterpret_cast<const char*>(values), sizeof values);
      bytes.append(2, '\0');
      ++count;
    });
    std::memcpy(bytes.data() + 80, &count, 4);
    const fs::path file = Folder() / "grid-binary.stl";
    WriteFile(file, bytes);
    return file;
  }();
  return path;
}

const fs::path& TextStlFile() {
  static const fs::path path = [] {
    std::string text = "solid grid\n";
    char line[256];
    GridFacets(501, [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
      std::snprintf(line, sizeof line,
                    "  facet normal 0 1 0\n    outer loop\n      vertex %e %e %e\n"
                    "      vertex %e %e %e\n      vertex %e %e %e\n    endloop\n  endfacet\n",
                    a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
      text += line;
    });
    text += "endsolid grid\n";
    const fs::path file = Folder() / "grid-text.stl";
    WriteFile(file, text);
    return file;
  }();
  return path;
}

const fs::path& FileOf(int which) {
  return which == 0 ? ObjFile() : which == 1 ? BinaryStlFile() : TextStlFile();
}

void Label(benchmark::State& state, int which, std::size_t triangles) {
  static const char* kNames[] = {"OBJ", "binary STL", "text STL"};
  state.SetLabel(kNames[which]);
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["MB"] = static_cast<double>(fs::file_size(FileOf(which))) / 1e6;
}

void BM_OwnReader(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const fs::path& file = FileOf(which);
  std::size_t triangles = 0;
  for (auto _ : state) {
    const MeshData mesh = LoadMeshFile(file);
    triangles = 0;
    for (const MeshObject& object : mesh.objects)
      for (const FaceGroup& group : object.faceGroups) triangles += group.indices.size() / 3;
    benchmark::DoNotOptimize(mesh);
  }
  Label(state, which, triangles);
}

void BM_AssimpInProcess(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const fs::path& file = FileOf(which);
  std::size_t triangles = 0;
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file.string(), 0);
    if (!scene) {
      state.SkipWithError(importer.GetErrorString());
      return;
    }
    triangles = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) triangles += scene->mMeshes[m]->mNumFaces;
  }
  Label(state, which, triangles);
}

// "assimp info -r FILE" as a process of its own; the faces it reports are the triangles.
void BM_AssimpCommand(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string file = FileOf(which).string();
  const std::string report = (Folder() / "assimp-info.txt").string();
  std::size_t triangles = 0;
  double childCpu = 0;
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, report.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>("assimp"), const_cast<char*>("info"),
                               const_cast<char*>(file.c_str()), const_cast<char*>("-r"), nullptr};
    pid_t child = 0;
    const int failed = posix_spawnp(&child, "assimp", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (failed != 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("assimp info failed (is assimp-utils installed?)");
      return;
    }
    childCpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  // The machine may be shared: the process's own processor time is steadier than the clock's.
  state.counters["process_cpu_ms"] = childCpu / static_cast<double>(state.iterations());
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Faces:", 0) == 0) triangles = std::stoul(line.substr(6));
  Label(state, which, triangles);
}

// 0: OBJ, 1: binary STL, 2: text STL.
BENCHMARK(BM_OwnReader)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AssimpCommand)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AssimpInProcess)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
