#include "world/file_to_write.h"

#include <system_error>

namespace zelmor {

std::string ReplaceFileQuestion(const Texts& texts, const std::filesystem::path& file) {
  std::string question = texts.TextAtPath("Divers\\ReplaceFile");
  // A language file of an older version lacks the text: the question is still asked.
  if (question.empty()) question = "%s already exists. Replace it?";
  const std::size_t at = question.find("%s");
  if (at != std::string::npos) question.replace(at, 2, file.filename().string());
  return question;
}

std::optional<std::filesystem::path> FileToWrite(Dialogs& dialogs, const Texts& texts,
                                                 const FileDialogRequest& request) {
  std::optional<std::filesystem::path> file = dialogs.SaveFile(request);
  if (!file) return std::nullopt;
  std::error_code ignored;
  // A folder of that name is not replaced: the write fails and tells so.
  if (std::filesystem::exists(*file, ignored) && !std::filesystem::is_directory(*file, ignored) &&
      !dialogs.YesNo(ReplaceFileQuestion(texts, *file)))
    return std::nullopt;
  return file;
}

}  // namespace zelmor
