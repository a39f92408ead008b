/*
 * Writes a file by way of a hidden temporary file in the same folder, then renames it onto the
 * target, so a failure before the rename leaves any old target untouched. PendingFile reserves the
 * temporary name when built, Write fills it and Commit renames it. Without a successful Commit,
 * the destructor deletes the temporary file. WriteFileSafely runs those three steps in that order.
 */
#include "persistence/safe_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "scene/file_error.h"

namespace zelmor {

namespace fs = std::filesystem;

namespace {

// Closes a C stream on every path out of a scope.
struct CFile {
  std::FILE* f = nullptr;
  ~CFile() {
    if (f) std::fclose(f);
  }
  // Clears f, so the destructor does not close the stream a second time; fclose's result is
  // returned because buffered bytes are flushed there and can fail.
  int Close() { return std::fclose(std::exchange(f, nullptr)); }
};

std::string ErrnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

PendingFile::PendingFile(fs::path target) : target_(std::move(target)) {
  // A path such as "scenes/" has no file name to build the temporary name from.
  if (target_.filename().empty()) throw FileError(target_.string(), "is not a file name");
  // A random part keeps two processes apart; "x" (exclusive) makes a clash a retry, never a
  // shared file.
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const fs::path folder = target_.parent_path();
  const std::string stem = target_.stem().string();
  const std::string extension = target_.extension().string();
  int lastError = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // For "scene.pov" this gives ".scene.tmp123456_0.pov", beside the target, so the rename stays
    // within one folder.
    const std::string name = "." + stem + ".tmp" + std::to_string(random() % 1000000u) + "_" +
                             std::to_string(counter++) + extension;
    fs::path candidate = folder / name;
    CFile file{std::fopen(candidate.c_str(), "wbx")};
    if (file.f) {
      if (file.Close() != 0) {
        RemoveQuietly(candidate);
        throw FileError(target_.string(), "cannot be created");
      }
      temp_ = std::move(candidate);
      return;
    }
    lastError = errno;
    // Only a name clash is retried; any other error, such as a missing folder, fails at once.
    if (lastError != EEXIST) break;
  }
  throw FileError(target_.string(), "cannot be created: " + ErrnoText(lastError));
}

PendingFile::~PendingFile() {
  if (!committed_) RemoveQuietly(temp_);
}

void PendingFile::Write(std::string_view bytes) {
  // "wb" truncates, so a second Write replaces the bytes rather than adding to them.
  CFile file{std::fopen(temp_.c_str(), "wb")};
  if (!file.f) throw FileError(target_.string(), "cannot be created: " + ErrnoText(errno));
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.f) != bytes.size())
    throw FileError(target_.string(), "write error: " + ErrnoText(errno));
  if (file.Close() != 0) throw FileError(target_.string(), "write error: " + ErrnoText(errno));
}

void PendingFile::Commit() {
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) throw FileError(target_.string(), "cannot replace the file: " + ec.message());
  // Set only after the rename succeeds; otherwise the destructor removes the temporary file.
  committed_ = true;
}

void WriteFileSafely(const fs::path& path, std::string_view bytes) {
  PendingFile pending(path);
  pending.Write(bytes);
  pending.Commit();
}

}  // namespace zelmor
