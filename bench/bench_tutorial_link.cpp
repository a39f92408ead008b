// The real editor answering a tutorial player (run under xvfb-run): the time from a request on
// the link's socket to its answer, over 1,000 requests of the kinds a tutorial asks most (a
// control's centre, a point in a control, a form's corner, a menu item's index). The benchmark
// is the player: the editor starts a stand-in that hands it the link's name, and the benchmark
// connects in its place.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/tutorial_protocol.h"

// This is the process's own environment, which Spawn copies with changes for the editor.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using zelmor::TTutorialMessage;

// CLOCK_MONOTONIC does not jump when the wall clock is changed, so it is used both for deadlines
// and for request timing.
std::int64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Reads exactly `size` bytes within `ms` milliseconds.
std::string ReadExactly(int fd, std::size_t size, int ms) {
  std::string bytes;
  const std::int64_t deadline = MonotonicNs() + ms * 1000000LL;
  while (bytes.size() < size) {
    // The remaining time is worked out again on each pass, so several short reads share one
    // deadline; integer truncation makes less than 1 ms left count as out of time.
    const auto left = static_cast<int>((deadline - MonotonicNs()) / 1000000);
    pollfd ready{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&ready, 1, left) <= 0) throw std::runtime_error("no answer in time");
    char buffer[1024];
    // It never asks for more than is still missing, so the bytes of a later frame stay in the
    // socket for the next call.
    const ssize_t got = ::read(fd, buffer, std::min(sizeof(buffer), size - bytes.size()));
    // A read interrupted by a signal is retried, and the deadline is checked again at the top of
    // the loop.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw std::runtime_error("the link closed");
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may accept only part of the bytes, and the rest is sent on the next pass.
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw std::runtime_error("cannot write to the link");
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// An editor started on a tutorial, with this process connected as its player.
class EditorWithPlayer {
 public:
  EditorWithPlayer() {
    // mkdtemp replaces the trailing XXXXXX in place with a unique name.
    std::string pattern = (fs::temp_directory_path() / "zelmor-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    root_ = pattern;
    // Spawn points HOME, the XDG variables and TMPDIR at these folders, so the editor's files stay
    // inside the temporary root.
    for (const char* sub : {"home", "config/zelmor", "data", "tmp", "runtime"})
      fs::create_directories(root_ / sub);
    // Owner-only access, as the XDG base directory rules ask of XDG_RUNTIME_DIR.
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    std::ofstream(root_ / "config" / "zelmor" / "ConfigZelmor.xml")
        << "<?xml version=\"1.0\"?>\n<Config>\n<optLangage>English.xml</optLangage>\n"
           "<optAssociationFichiers>0</optAssociationFichiers>\n</Config>\n";
    std::ofstream(root_ / "bench.sim")
        << "<Tutorial title=\"b\"><Step><Text>b</Text></Step></Tutorial>\n";
    // The stand-in player passes the link's name on and waits.
    const fs::path fifo = root_ / "link";
    if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("cannot make a fifo");
    // The script writes its pid for the destructor, sends its second argument and a newline into
    // the fifo, then execs sleep, which keeps the same pid alive.
    std::ofstream(root_ / "player.sh")
        << "#!/bin/sh\necho $$ > '" << (root_ / "player.pid").string() << "'\necho \"$2\" > '"
        << fifo.string() << "'\nexec sleep 120\n";
    fs::permissions(root_ / "player.sh", fs::perms::owner_all);
    // The read end is opened without blocking before the spawn; with a reader already open, the
    // script's write to the fifo can open at once instead of waiting.
    const int names = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    Spawn();
    std::string name;
    const std::int64_t deadline = MonotonicNs() + 60000 * 1000000LL;
    while (name.find('\n') == std::string::npos) {
      pollfd ready{names, POLLIN, 0};
      const auto left = static_cast<int>((deadline - MonotonicNs()) / 1000000);
      if (left <= 0) throw std::runtime_error("the editor did not start the player");
      // The fifo is polled in slices of at most 100 ms; a timeout or an empty read simply loops
      // until the 60-second deadline.
      if (::poll(&ready, 1, std::min(left, 100)) <= 0) continue;
      char buffer[512];
      const ssize_t got = ::read(names, buffer, sizeof(buffer));
      if (got > 0) name.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(names);
    // Only the text before the first newline is kept, which is the name the script echoed.
    name.resize(name.find('\n'));

    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and at most sun_path minus one bytes are copied, so the path stays
    // NUL-terminated; a longer name would be cut off.
    std::strncpy(address.sun_path, name.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
      throw std::runtime_error("cannot connect to " + name);
    // The greeting and the tutorial file.
    ReadExactly(socket_, 2 * (4 + zelmor::kTutorialRecordSize), 10000);
  }

  ~EditorWithPlayer() {
    if (socket_ >= 0) ::close(socket_);
    std::ifstream stand_in(root_ / "player.pid");
    // If the pid file was never written, player stays 0 and no signal is sent.
    if (pid_t player = 0; stand_in >> player && player > 0) ::kill(player, SIGTERM);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, error);
  }

  // One request and its answer; throws when the editor gave none in time.
  zelmor::TutorialAnswer Ask(const TTutorialMessage& request) {
    const auto record = zelmor::EncodeRecord(request);
    WriteAll(socket_, zelmor::Frame(std::string_view(record.data(), record.size())));
    // The answer frame is a 4-byte header followed by kTutorialAnswerSize bytes, and the header is
    // skipped before decoding.
    const std::string frame = ReadExactly(socket_, 4 + zelmor::kTutorialAnswerSize, 5000);
    return *zelmor::DecodeAnswer(std::string_view(frame).substr(4));
  }

 private:
  void Spawn() {
    // The editor is expected as zelmor, next to this benchmark's own executable.
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "zelmor";
    std::vector<std::string> environment;
    const std::vector<std::pair<std::string, std::string>> replaced = {
        {"HOME", (root_ / "home").string()},
        {"XDG_CONFIG_HOME", (root_ / "config").string()},
        {"XDG_DATA_HOME", (root_ / "data").string()},
        {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
        {"TMPDIR", (root_ / "tmp").string()},
        {"ZELMOR_TUTORIAL_PLAYER", (root_ / "player.sh").string()},
    };
    // Every entry whose key is not replaced is kept, and the replacements are appended after it,
    // so each replaced key appears exactly once with its new value.
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view text(*entry);
      const std::string_view key = text.substr(0, text.find('='));
      bool kept = true;
      for (const auto& [name, value] : replaced) kept = kept && key != name;
      if (kept) environment.emplace_back(text);
    }
    for (const auto& [name, value] : replaced) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    // envp points into the strings of environment, which must outlive the posix_spawn call.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string argv0 = program.string();
    std::string file = (root_ / "bench.sim").string();
    char* argv[] = {argv0.data(), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawn returns an error number instead of setting errno.
    const int failed = ::posix_spawn(&pid_, argv0.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + argv0);
  }

  fs::path root_;
  // pid_ and socket_ start at -1, so the destructor skips whatever was never set up.
  pid_t pid_ = -1;
  int socket_ = -1;
};

// Names left out are empty and the point defaults to 0, 0; x and y fill PercentX and PercentY.
TTutorialMessage Request(std::int32_t code, std::string name1, std::string name2 = {},
                         std::string name3 = {}, std::int32_t x = 0, std::int32_t y = 0) {
  TTutorialMessage message;
  message.Code = code;
  message.Name1 = std::move(name1);
  message.Name2 = std::move(name2);
  message.Name3 = std::move(name3);
  message.PercentX = x;
  message.PercentY = y;
  return message;
}

void BM_PlayerRequest(benchmark::State& state) {
  try {
    EditorWithPlayer editor;
    const std::vector<TTutorialMessage> requests = {
        Request(zelmor::kCodeControl, "FObjet", "ToolButton_Objet"),
        Request(zelmor::kCodeControlPoint, "fobjet", "ComboBox1", {}, 25, 75),
        Request(zelmor::kCodeFormCorner, "FObjet"),
        Request(zelmor::kCodeMenuItem, "FObjet", "PopupMenu_Enregistrer", "mnEnregistrerAvi"),
    };
    // A few rounds first: the first lookups warm the editor's caches.
    for (int i = 0; i < 20; ++i) editor.Ask(requests[static_cast<std::size_t>(i) % 4]);
    std::vector<double> ms;
    std::size_t i = 0;
    for (auto _ : state) {
      const std::int64_t start = MonotonicNs();
      try {
        // Requests rotate through the four kinds in order.
        benchmark::DoNotOptimize(editor.Ask(requests[i++ % requests.size()]));
      } catch (const std::exception& error) {
        // A failed request marks the benchmark as errored and ends the loop, but the latencies
        // gathered so far are still reported.
        state.SkipWithError(error.what());
        break;
      }
      const double seconds = static_cast<double>(MonotonicNs() - start) * 1e-9;
      state.SetIterationTime(seconds);
      ms.push_back(seconds * 1000);
    }
    // With no samples there is nothing to index.
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    // Nearest rank at index floor(q * n), capped at n - 1: with 1,000 samples, p50 is ms[500] and
    // p99 is ms[990].
    auto at = [&ms](double q) {
      return ms[std::min(ms.size() - 1,
                         static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.back();
  } catch (const std::exception& error) {
    // A failure to start the editor or to connect skips this benchmark with the reason instead of
    // ending the whole run.
    state.SkipWithError(error.what());
  }
}
// Exactly 1,000 timed requests, each timed as one manual round trip.
BENCHMARK(BM_PlayerRequest)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
