// A model of a million triangles imported in the real editor (the add-object menu's model
// import), from the command to its first picture in the perspective view (the time) and in every
// view on show (counter all_views_ms), next to `zelmor --dump` of a world that holds the same
// model (counter dump_ms, a whole process as a user would time it). Goal: the perspective view
// within 1.5 times the dump. Runs under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_editor_import
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_gl_app.h"
#include "editing/editor_session.h"
#include "editing/file_commands.h"
#include "editing/object_commands.h"
#include "editing/session_writes.h"
#include "platform/program_folders.h"
#include "shell/main_controller.h"
#include "shell/main_window.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"
#include "world/dialogs.h"

extern char** environ;

namespace zelmor {
namespace {

namespace fs = std::filesystem;

constexpr int kSide = 708;  // 707 x 707 quads cut in two: 999,698 triangles

// Nobody at the screen, but the open dialogs choose the model.
class ChoosingDialogs final : public SilentDialogs {
 public:
  explicit ChoosingDialogs(fs::path file) : file_(std::move(file)) {}
  std::optional<fs::path> OpenFile(const FileDialogRequest&) override { return file_; }

 private:
  fs::path file_;
};

QApplication& App() {
  return GlBenchApp("bench_editor_import");
}

// The benchmark's own folders: the user's (options with every view on show), the model and a
// world holding it.
struct Files {
  fs::path root = fs::temp_directory_path() / ("zelmor-bench-import-" + std::to_string(::getpid()));
  fs::path model = root / "models" / "grid.obj";
  fs::path world = root / "models" / "grid.bjt";

  Files() {
    for (const char* sub : {"config/zelmor", "data", "state", "tmp", "documents", "models"})
      fs::create_directories(root / sub);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    std::ofstream(root / "config" / "zelmor" / "ConfigZelmor.xml")
        << "<?xml version=\"1.0\"?>\n<Config>\n<optLangage>English.xml</optLangage>\n"
           "<optPetitsBoutons>0</optPetitsBoutons>\n"
           "<optAssociationFichiers>0</optAssociationFichiers>\n</Config>\n";
    WriteModel();
    EditorSession session;
    ChoosingDialogs dialogs(model);
    ImporterFichier(session, dialogs, "File");
    if (Write(session).World().Count() != 1 || !WriteWorld(session, dialogs, world))
      throw std::runtime_error("cannot write the world holding the model");
  }
  ~Files() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // A wavy grid of quads cut in two, as exporters write them.
  void WriteModel() const {
    std::string text;
    text.reserve(110u << 20);
    char line[256];
    text += "# a million triangles\no grid\n";
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const double h = std::sin(x * 0.05) * std::cos(y * 0.07);
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", x * 0.01, h, y * 0.01);
        text += line;
      }
    for (int y = 0; y + 1 < kSide; ++y)
      for (int x = 0; x + 1 < kSide; ++x) {
        const int a = y * kSide + x + 1, b = a + 1, c = a + kSide, d = c + 1;
        std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, c, b, b, c, d);
        text += line;
      }
    std::ofstream(model, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
  }
};

Files& Shared() {
  static Files files;
  return files;
}

fs::path EditorExecutable() {
  return fs::read_symlink("/proc/self/exe").parent_path() / "zelmor";
}

// `zelmor --dump FILE` from its start to its end, its output thrown away; seconds.
double TimeDump(const fs::path& world) {
  const std::string program = EditorExecutable().string();
  std::string argv0 = program, argv1 = "--dump", argv2 = world.string();
  char* argv[] = {argv0.data(), argv1.data(), argv2.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("zelmor --dump failed");
  return seconds;
}

// Processes events until `done` or the time is up.
template <class Done>
bool WaitFor(Done done, int milliseconds = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The editor, its views on show and drawn once, with the picture swaps of each view counted.
class Editor {
 public:
  explicit Editor(Dialogs& dialogs) {
    ShellEnvironment environment;
    environment.Folders = CurrentProgramFolders();
    environment.Folders.Temp = Shared().root / "tmp";
    environment.Folders.Documents = Shared().root / "documents";
    environment.UserDialogs = &dialogs;
    window_ = std::make_unique<TFObjet>(std::move(environment));
    window_->show();
    for (ViewKind kind : kViewKinds)
      if (TViewForm* view = window_->Controller().View(kind)) {
        auto& count = swaps_[static_cast<std::size_t>(kind)];
        QObject::connect(&view->Viewer(), &QOpenGLWidget::frameSwapped, &view->Viewer(),
                         [&count] { ++count; });
        shown_.push_back(kind);
      }
    if (shown_.empty()) throw std::runtime_error("no view on show");
    if (!WaitFor([this] { return AllSwapped(); }))
      throw std::runtime_error("the views did not draw");
    QCoreApplication::processEvents();
  }
  ~Editor() {
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void ResetSwaps() { swaps_.fill(0); }
  bool Swapped(ViewKind kind) const { return swaps_[static_cast<std::size_t>(kind)] > 0; }
  bool AllSwapped() const {
    for (ViewKind kind : shown_)
      if (!Swapped(kind)) return false;
    return true;
  }
  TFObjet& Window() { return *window_; }

 private:
  std::unique_ptr<TFObjet> window_;
  std::array<int, 5> swaps_{};
  std::vector<ViewKind> shown_;
};

void BM_EditorImportModel(benchmark::State& state) {
  try {
    App();
    Files& files = Shared();
    ChoosingDialogs dialogs(files.model);
    double dump = 0, all = 0;
    for (auto _ : state) {
      Editor editor(dialogs);
      editor.ResetSwaps();
      const auto start = std::chrono::steady_clock::now();
      editor.Window().Controller().mo_ImporterFichierClick();
      if (!WaitFor([&] { return editor.Swapped(ViewKind::kPerspective); }))
        throw std::runtime_error("the perspective view did not draw the model");
      const auto perspective = std::chrono::steady_clock::now();
      if (!WaitFor([&] { return editor.AllSwapped(); }))
        throw std::runtime_error("the views did not draw the model");
      const auto every = std::chrono::steady_clock::now();
      if (Write(editor.Window().Session()).World().Count() != 1)
        throw std::runtime_error("the model was not imported");
      state.SetIterationTime(std::chrono::duration<double>(perspective - start).count());
      all += std::chrono::duration<double, std::milli>(every - start).count();
      dump += TimeDump(files.world) * 1e3;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["all_views_ms"] = all / n;
    state.counters["dump_ms"] = dump / n;
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(BM_EditorImportModel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zelmor
