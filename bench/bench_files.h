#pragma once

// What the file benchmarks share: a folder of their own and the context a world is read in.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "persistence/world_files.h"
#include "world/dialogs.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"
#include "world/texts.h"

namespace zelmor::bench {

// A folder for a benchmark's files, removed at exit.
struct BenchFolder {
  explicit BenchFolder(const std::string& name)
      : path(std::filesystem::temp_directory_path() /
             ("zelmor-bench-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  std::filesystem::path path;
};

// A scene and the context the world files are read and written in, without a user.
struct Editor {
  MainScene scene;
  const ClassRegistry classes = EditorClasses();
  SilentDialogs dialogs;
  MapTexts texts;
  WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1, nullptr, "0.9 - bench"};
};

}  // namespace zelmor::bench
