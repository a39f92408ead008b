#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zelmor {

// The desktop's way of opening .bjt and .anm files with the editor: a MIME package that names
// the type and its two patterns, and an application entry that opens a file of that type with
// the executable, the file as first argument. Both live under the user's data folder.
struct FileTypeRegistration {
  std::filesystem::path DataHome;    // $XDG_DATA_HOME
  std::filesystem::path Executable;  // absolute
  std::filesystem::path Icon;        // absolute; none when empty
};

// The shared data folders of the environment: $XDG_DATA_DIRS, else /usr/local/share and
// /usr/share.
std::vector<std::filesystem::path> EnvironmentDataDirs();

// The installation the executable belongs to (<prefix>/bin/zelmor) already gives the desktop
// its entry and its file types in one of the desktop's shared data folders (<prefix>/share).
bool InstalledEntryServes(const FileTypeRegistration& registration,
                          const std::vector<std::filesystem::path>& system_data_dirs);

inline constexpr const char* kWorldMimeType = "application/x-zelmor";

std::filesystem::path MimePackageFile(const std::filesystem::path& data_home);
std::filesystem::path DesktopEntryFile(const std::filesystem::path& data_home);

// The texts of the two files.
std::string MimePackageText();
std::string DesktopEntryText(const FileTypeRegistration& registration);

// An argument of a desktop entry's Exec line: quoted, with the characters that are special
// inside quotes escaped, and the escaping of the entry's string values applied on top.
std::string DesktopExecArgument(const std::string& argument);

struct RegistrationResult {
  bool Changed = false;  // a file was written or removed: the desktop's caches need a refresh
  std::string Error;     // empty when everything was done
};

// Writes each file only when its text differs from what is there. An installed program whose
// installation provides the entry and the types writes nothing: it removes the user's copies
// instead, which would hide the installed entry behind one of their own. The desktop's shared
// data folders are the environment's unless given.
RegistrationResult RegisterFileTypes(const FileTypeRegistration& registration);
RegistrationResult RegisterFileTypes(const FileTypeRegistration& registration,
                                     const std::vector<std::filesystem::path>& system_data_dirs);
// Removes both files; files already gone are no error.
RegistrationResult UnregisterFileTypes(const std::filesystem::path& data_home);

}  // namespace zelmor

namespace zelmor {

// The registration of this editor, with what tells the desktop that its files changed.
class FileTypes {
 public:
  FileTypes(FileTypeRegistration registration, std::function<void()> refresh)
      : registration_(std::move(registration)), refresh_(std::move(refresh)) {}
  RegistrationResult Register();
  RegistrationResult Unregister();
  const FileTypeRegistration& Registration() const { return registration_; }

 private:
  FileTypeRegistration registration_;
  std::function<void()> refresh_;
};

}  // namespace zelmor
