/*
 * Writes and removes the two files that tell the desktop to open world files with this program,
 * and builds their texts. RegisterFileTypes first checks whether an installed copy already
 * provides both files in a shared data folder; if so it removes the user's copies, otherwise it
 * writes the MIME package and then the desktop entry. FileTypes wraps these calls and runs its
 * refresh callback only after a file actually changed.
 */
#include "settings/file_association.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "base/file_error.h"
#include "base/safe_file.h"

namespace zelmor {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened reads as empty, so it is rewritten unless the wanted text is
  // empty too.
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the text unless the file already holds it; true when it wrote.
bool WriteIfChanged(const std::filesystem::path& file, const std::string& text) {
  std::error_code error;
  // Skipping an identical file keeps Changed false, which spares the desktop a cache refresh.
  if (std::filesystem::is_regular_file(file, error) && ReadAll(file) == text) return false;
  std::filesystem::create_directories(file.parent_path(), error);
  // Thrown as FileError so RegisterFileTypes can turn it into the result's Error.
  if (error) throw FileError(file.parent_path().string(), error.message());
  WriteFileSafely(file, text);
  return true;
}

// The escaping of an entry's string values.
std::string EntryString(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    // Each backslash is doubled, e.g. "C:\x" becomes "C:\\x".
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

std::vector<std::filesystem::path> EnvironmentDataDirs() {
  std::vector<std::filesystem::path> dirs;
  const char* value = std::getenv("XDG_DATA_DIRS");
  const std::string list = value && *value ? value : "/usr/local/share:/usr/share";
  std::size_t start = 0;
  // Using <= lets a trailing empty piece be read: "/a::/b" gives "/a", "" and "/b", and the empty
  // one is dropped as not absolute. At the end find returns npos, min turns it into size, and
  // start moves past size.
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::filesystem::path dir = list.substr(start, end - start);
    // Relative entries are invalid for the desktop and ignored there too.
    if (dir.is_absolute()) dirs.push_back(dir);
    start = end + 1;
  }
  return dirs;
}

bool InstalledEntryServes(const FileTypeRegistration& registration,
                          const std::vector<std::filesystem::path>& system_data_dirs) {
  const std::filesystem::path executable = registration.Executable.lexically_normal();
  for (std::filesystem::path dir : system_data_dirs) {
    dir = dir.lexically_normal();
    // A trailing slash leaves the filename empty: "/usr/share/" becomes "/usr/share", so an
    // executable "/usr/bin/zelmor" matches "/usr" / "bin".
    if (!dir.has_filename()) dir = dir.parent_path();
    if (executable.parent_path() != dir.parent_path() / "bin") continue;
    std::error_code error;
    // Both files must exist in that folder; one alone does not count as serving.
    if (std::filesystem::is_regular_file(DesktopEntryFile(dir), error) &&
        std::filesystem::is_regular_file(MimePackageFile(dir), error))
      return true;
  }
  return false;
}

std::filesystem::path MimePackageFile(const std::filesystem::path& data_home) {
  return data_home / "mime" / "packages" / "zelmor.xml";
}

std::filesystem::path DesktopEntryFile(const std::filesystem::path& data_home) {
  return data_home / "applications" / "zelmor.desktop";
}

std::string MimePackageText() {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  text += "  <mime-type type=\"" + std::string(kWorldMimeType) + "\">\n";
  text += "    <comment>Fichier Zelmor</comment>\n";
  text += "    <glob pattern=\"*.bjt\"/>\n";
  text += "    <glob pattern=\"*.anm\"/>\n";
  text += "  </mime-type>\n";
  text += "</mime-info>\n";
  return text;
}

std::string DesktopExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    switch (c) {
      // Inside quotes these four take a backslash; the entry's own escaping then doubles every
      // backslash again.
      case '"':
      case '`':
      case '$':
        // A quote becomes backslash, backslash, quote in the file, which the entry's escaping
        // reads back as backslash-quote inside the quotes.
        quoted += "\\\\";
        quoted += c;
        break;
      case '\\':
        // Four backslashes become two after the entry's escaping, and two mean one literal
        // backslash inside quotes.
        quoted += "\\\\\\\\";
        break;
      // A literal percent sign would otherwise start a field code.
      case '%':
        quoted += "%%";
        break;
      default:
        quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

std::string DesktopEntryText(const FileTypeRegistration& registration) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=Zelmor\n";
  text += "Comment=Fichier Zelmor\n";
  // The %f field code hands the opened file to the program as its single argument after the quoted
  // executable.
  text += "Exec=" + DesktopExecArgument(registration.Executable.string()) + " %f\n";
  if (!registration.Icon.empty()) text += "Icon=" + EntryString(registration.Icon.string()) + "\n";
  text += "MimeType=" + std::string(kWorldMimeType) + ";\n";
  text += "Terminal=false\n";
  text += "Categories=Graphics;3DGraphics;Education;\n";
  return text;
}

RegistrationResult RegisterFileTypes(const FileTypeRegistration& registration) {
  return RegisterFileTypes(registration, EnvironmentDataDirs());
}

RegistrationResult RegisterFileTypes(const FileTypeRegistration& registration,
                                     const std::vector<std::filesystem::path>& system_data_dirs) {
  // With no DataHome there are no user copies to remove, so an empty result is returned.
  if (InstalledEntryServes(registration, system_data_dirs))
    return registration.DataHome.empty() ? RegistrationResult{}
                                         : UnregisterFileTypes(registration.DataHome);
  RegistrationResult result;
  // The icon path is joined with the executable path so one search covers both.
  const std::string paths = registration.Executable.string() + registration.Icon.string();
  // A line break would end the entry's line early and let the rest read as new keys.
  if (paths.find_first_of("\r\n") != std::string::npos) {
    result.Error = registration.Executable.string() +
                   ": a program path with a line break cannot "
                   "be registered";
    return result;
  }
  try {
    // The |= keeps Changed true if either write happened; a FileError from the first write skips
    // the second.
    result.Changed |= WriteIfChanged(MimePackageFile(registration.DataHome), MimePackageText());
    result.Changed |=
        WriteIfChanged(DesktopEntryFile(registration.DataHome), DesktopEntryText(registration));
  } catch (const FileError& error) {
    result.Error = error.what();
  }
  return result;
}

RegistrationResult UnregisterFileTypes(const std::filesystem::path& data_home) {
  RegistrationResult result;
  // remove returns false without an error for a missing file; only the first error is kept, and
  // the second file is still tried.
  for (const auto& file : {MimePackageFile(data_home), DesktopEntryFile(data_home)}) {
    std::error_code error;
    if (std::filesystem::remove(file, error)) result.Changed = true;
    if (error && result.Error.empty()) result.Error = file.string() + ": " + error.message();
  }
  return result;
}

}  // namespace zelmor

namespace zelmor {

RegistrationResult FileTypes::Register() {
  RegistrationResult result = RegisterFileTypes(registration_);
  // Changed gates the refresh so repeating a registration does not reload the desktop's caches.
  if (result.Changed && refresh_) refresh_();
  return result;
}

RegistrationResult FileTypes::Unregister() {
  RegistrationResult result = UnregisterFileTypes(registration_.DataHome);
  if (result.Changed && refresh_) refresh_();
  return result;
}

}  // namespace zelmor
