#include "support/run_zelmor.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "support/temp_dir.h"

extern char** environ;

namespace zelmor::test {

// Every program lands in the same bin folder, the editor included.
std::filesystem::path ZelmorExecutable() {
#ifdef ZELMOR_EXECUTABLE
  return ZELMOR_EXECUTABLE;
#else
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "zelmor";
#endif
}

namespace {

RunResult RunOnce(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                  const RunOptions& options) {
  const std::filesystem::path exe = ZelmorExecutable();
  const std::filesystem::path outFile = scratch / "stdout.txt";
  const std::filesystem::path errFile = scratch / "stderr.txt";
  // The names the run sets or leaves out replace the inherited ones: the first of two entries of
  // one name is the one a program reads.
  std::vector<std::string> replaced{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  for (const std::string& entry : options.environment)
    replaced.push_back(entry.substr(0, entry.find('=')));
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (std::find(replaced.begin(), replaced.end(), name) != replaced.end()) continue;
    env.emplace_back(entry);
  }
  for (const std::string& entry : options.environment)
    if (entry.find('=') != std::string::npos) env.push_back(entry);
  std::vector<std::string> argv{exe.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argp, envp;
  for (auto& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  if (!options.folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
  pid_t pid;
  RunResult run;
  int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.err = std::string("spawn failed: ") + std::strerror(spawned);
    return run;
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = ReadFile(outFile);
  run.err = ReadFile(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return run;
}

}  // namespace

RunResult RunZelmor(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                    const RunOptions& options) {
  RunResult run = RunOnce(args, scratch, options);
  // Under the sanitizers, the leak checker's own tracer now and then crashes as the child ends
  // (its threads half gone); that says nothing of the program, which is run again.
  for (int again = 0;
       again < 2 && run.status != 0 &&
       run.err.find("LeakSanitizer has encountered a fatal error") != std::string::npos;
       ++again)
    run = RunOnce(args, scratch, options);
  return run;
}

}  // namespace zelmor::test
