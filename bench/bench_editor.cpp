// The real editor under a display (run under xvfb-run): time from process start to the first
// picture of the perspective view, and the processor time it takes while it sits idle.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <cmath>

#include "editing/editor_session.h"
#include "editing/file_commands.h"
#include "editing/session_writes.h"
#include "scene/primitives.h"
#include "world/dialogs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWaitForFrameMs = 60000;
// After the first picture the editor still draws the other views and warms the renderer up
// (shader code for every way a frame draws); idle means after that, so the window starts later.
constexpr auto kSettle = std::chrono::seconds(4);
constexpr auto kIdleWindow = std::chrono::seconds(3);

std::int64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

fs::path EditorExecutable() {
  return fs::read_symlink("/proc/self/exe").parent_path() / "zelmor";
}

// A folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "zelmor-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A user who has run the editor before: an options file (so the first-run language choice does
// not open) with the default windows, and nothing else. Caches live in `cache`, which the caller
// may share between starts.
class FreshUser {
 public:
  explicit FreshUser(const fs::path& cache) : cache_(cache) {
    const fs::path& root = folder_.path();
    for (const char* sub : {"home", "config/zelmor", "data", "tmp"})
      fs::create_directories(root / sub);
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all);
    std::ofstream(root / "config" / "zelmor" / "ConfigZelmor.xml")
        << "<?xml version=\"1.0\"?>\n<Config>\n<optLangage>English.xml</optLangage>\n"
           "<optPetitsBoutons>0</optPetitsBoutons>\n"
           "<optAssociationFichiers>0</optAssociationFichiers>\n</Config>\n";
  }

  fs::path Root() const { return folder_.path(); }

  // This process's environment with the user's folders replaced. The temporary folder is the
  // user's own too: the single-instance socket lives there, so no editor outside the benchmark
  // can take the start over.
  std::vector<std::string> Environment(int first_frame_fd,
                                       const char* variable = "ZELMOR_FIRST_FRAME_FD") const {
    const fs::path& root = folder_.path();
    const std::vector<std::pair<std::string, std::string>> replaced = {
        {"HOME", (root / "home").string()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_DATA_HOME", (root / "data").string()},
        {"XDG_STATE_HOME", (root / "state").string()},
        {"XDG_CACHE_HOME", cache_.string()},
        {"XDG_RUNTIME_DIR", (root / "runtime").string()},
        {"TMPDIR", (root / "tmp").string()},
        {variable, std::to_string(first_frame_fd)},
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view text(*entry);
      const std::string_view key = text.substr(0, text.find('='));
      bool kept = true;
      for (const auto& [name, value] : replaced) kept = kept && key != name;
      if (kept) environment.emplace_back(text);
    }
    for (const auto& [name, value] : replaced) environment.push_back(name + "=" + value);
    return environment;
  }

 private:
  ScratchFolder folder_;
  fs::path cache_;
};

std::string Tail(const fs::path& file, std::size_t bytes = 1500) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

// One editor process from its start to its end.
class RunningEditor {
 public:
  // Starts the editor as `user`; the start time is taken just before the process is made.
  // With a file, the time reported is that of the first picture showing the file's world.
  explicit RunningEditor(const FreshUser& user, const fs::path& file = {})
      : log_(user.Root() / "editor.log") {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    read_fd_ = fds[0];
    // The write end goes to the editor under its own number, without close-on-exec.
    ::fcntl(fds[1], F_SETFD, 0);

    const std::string program = EditorExecutable().string();
    std::vector<std::string> environment =
        user.Environment(fds[1], file.empty() ? "ZELMOR_FIRST_FRAME_FD" : "ZELMOR_WORLD_FRAME_FD");
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string argv0 = program;
    std::string argv1 = file.string();
    char* argv[] = {argv0.data(), file.empty() ? nullptr : argv1.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    start_ns_ = MonotonicNs();
    const int failed = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (failed != 0) {
      pid_ = -1;
      ::close(read_fd_);
      throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
    }
  }

  ~RunningEditor() {
    Stop();
    ::close(read_fd_);
  }
  RunningEditor(const RunningEditor&) = delete;
  RunningEditor& operator=(const RunningEditor&) = delete;

  pid_t Pid() const { return pid_; }
  std::int64_t StartNs() const { return start_ns_; }

  // The time the perspective view reported its first picture, or an error text: the editor
  // ended first (a running editor took the start over, or it failed) or took too long.
  std::int64_t WaitForFirstFrame() {
    std::string line;
    const std::int64_t deadline = MonotonicNs() + kWaitForFrameMs * 1000000LL;
    while (line.find('\n') == std::string::npos) {
      const auto left = static_cast<int>((deadline - MonotonicNs()) / 1000000);
      pollfd ready{read_fd_, POLLIN, 0};
      if (left <= 0 || ::poll(&ready, 1, left) == 0)
        throw std::runtime_error("no first frame after " + std::to_string(kWaitForFrameMs) +
                                 " ms; editor output:\n" + Tail(log_));
      char buffer[64];
      const ssize_t got = ::read(read_fd_, buffer, sizeof(buffer));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0)
        throw std::runtime_error("the editor " + Reap() +
                                 " before drawing its first frame; editor output:\n" + Tail(log_));
      line.append(buffer, static_cast<std::size_t>(got));
    }
    std::int64_t ns = 0;
    const char* end = line.data() + line.find('\n');
    if (std::from_chars(line.data(), end, ns).ptr != end)
      throw std::runtime_error("unreadable first-frame line: " + line);
    return ns;
  }

  // Processor time (user + system, all threads) used so far, in seconds.
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces: fields are counted after its closing parenthesis.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) throw std::runtime_error("the editor is gone");
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // utime and stime are fields 14 and 15; the state (field 3) comes first here.
    for (int number = 3; number <= 15 && fields >> field; ++number)
      if (number >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

  // Processor time of all the editor's threads so far, in milliseconds, to the nanosecond (the
  // scheduler's own count; CpuSeconds counts in ticks of 10 ms).
  double CpuMsPrecise() const {
    double ns = 0;
    std::error_code error;
    const fs::path tasks = "/proc/" + std::to_string(pid_) + "/task";
    for (fs::directory_iterator it(tasks, error), end; !error && it != end; it.increment(error)) {
      std::ifstream in(it->path() / "schedstat");
      double running = 0;
      if (in >> running) ns += running;
    }
    return ns * 1e-6;
  }

  // Ends the editor (it has no unsaved work here) and waits for it.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // Waits for an editor that closed its end of the pipe; tells how it ended.
  std::string Reap() {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (done < 0) return "vanished";
    // A start that finds a running editor hands over to it and ends at once, with success.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
      return "handed the start over to an editor already running and exited";
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "died of signal " + std::to_string(WTERMSIG(status));
    return "ended";
  }

  fs::path log_;
  int read_fd_ = -1;
  pid_t pid_ = -1;
  std::int64_t start_ns_ = 0;
};

// Start to first frame. Argument 1: the caches of the shader compilers and fonts survive from
// one start to the next (after one start that is not timed), as on a user's machine; 0: every
// start finds them empty, as the very first start does.
void BM_EditorFirstFrame(benchmark::State& state) {
  const bool warm = state.range(0) != 0;
  std::optional<ScratchFolder> sharedCache;
  try {
    if (warm) {
      sharedCache.emplace();
      FreshUser user(sharedCache->path());
      RunningEditor editor(user);
      editor.WaitForFirstFrame();
    }
    for (auto _ : state) {
      std::optional<ScratchFolder> ownCache;
      if (!warm) ownCache.emplace();
      FreshUser user(warm ? sharedCache->path() : ownCache->path());
      RunningEditor editor(user);
      const std::int64_t frame = editor.WaitForFirstFrame();
      state.SetIterationTime(static_cast<double>(frame - editor.StartNs()) * 1e-9);
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(BM_EditorFirstFrame)
    ->ArgName("warm_caches")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// A world of `count` cubes written as the editor writes it.
fs::path WriteCubeWorld(const fs::path& folder, int count) {
  zelmor::EditorSession session;
  const int side = static_cast<int>(std::sqrt(static_cast<double>(count))) + 1;
  for (int i = 0; i < count; ++i) {
    auto cube = std::make_unique<zelmor::TGLCube>();
    cube->Name = "Cube" + std::to_string(i);
    cube->Position.SetPoint(static_cast<float>(i % side), 0, static_cast<float>(i / side));
    Write(session).World().AddChild(std::move(cube));
  }
  zelmor::SilentDialogs dialogs;
  const fs::path file = folder / ("cubes" + std::to_string(count) + ".bjt");
  if (!zelmor::WriteWorld(session, dialogs, file)) throw std::runtime_error("cannot write a world");
  return file;
}

double ThreadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Opening a world in the editor: from the start of a process given the file to its first
// picture showing the world, less the start to the first picture of an empty editor, next to the
// core's own open of the same file (counter core_open_ms). The same in processor time (counters
// editor_open_cpu_ms, all the editor's threads until the picture is reported, and
// core_open_cpu_ms): steadier than wall time on a machine others use.
void BM_EditorOpenWorld(benchmark::State& state) {
  try {
    ScratchFolder cache;
    ScratchFolder worlds;
    const fs::path file = WriteCubeWorld(worlds.path(), static_cast<int>(state.range(0)));
    {  // caches warm, as on a user's machine
      FreshUser user(cache.path());
      RunningEditor editor(user);
      editor.WaitForFirstFrame();
    }
    double empty = 0, opened = 0, core = 0, emptyCpu = 0, openedCpu = 0, coreCpu = 0;
    int runs = 0;
    for (auto _ : state) {
      {
        FreshUser user(cache.path());
        RunningEditor editor(user);
        empty += static_cast<double>(editor.WaitForFirstFrame() - editor.StartNs()) * 1e-6;
        emptyCpu += editor.CpuMsPrecise();
      }
      {
        FreshUser user(cache.path());
        RunningEditor editor(user, file);
        const double ms = static_cast<double>(editor.WaitForFirstFrame() - editor.StartNs()) * 1e-6;
        openedCpu += editor.CpuMsPrecise();
        opened += ms;
        state.SetIterationTime(ms * 1e-3);
      }
      zelmor::EditorSession session;
      zelmor::SilentDialogs dialogs;
      const auto start = std::chrono::steady_clock::now();
      const double startCpu = ThreadCpuMs();
      zelmor::OuvreMonde(session, file, dialogs, nullptr, false);
      core += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
      coreCpu += ThreadCpuMs() - startCpu;
      ++runs;
    }
    state.counters["editor_open_ms"] = (opened - empty) / runs;
    state.counters["core_open_ms"] = core / runs;
    state.counters["editor_open_cpu_ms"] = (openedCpu - emptyCpu) / runs;
    state.counters["core_open_cpu_ms"] = coreCpu / runs;
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(BM_EditorOpenWorld)
    ->Arg(1)
    ->Arg(20000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The editor shown with nothing moving: processor time over a few seconds of wall time, in
// percent of one core. The benchmark's own time is the length of the measured window.
void BM_EditorIdleCpu(benchmark::State& state) {
  try {
    ScratchFolder cache;
    for (auto _ : state) {
      FreshUser user(cache.path());
      RunningEditor editor(user);
      editor.WaitForFirstFrame();
      std::this_thread::sleep_for(kSettle);
      const std::int64_t wallStart = MonotonicNs();
      const double cpuStart = editor.CpuSeconds();
      std::this_thread::sleep_for(kIdleWindow);
      const double cpuEnd = editor.CpuSeconds();
      const double wall = static_cast<double>(MonotonicNs() - wallStart) * 1e-9;
      state.SetIterationTime(wall);
      state.counters["cpu_percent"] = 100.0 * (cpuEnd - cpuStart) / wall;
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(BM_EditorIdleCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
