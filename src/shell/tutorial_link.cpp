#include "shell/tutorial_link.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <system_error>

#include "base/file_names.h"
#include "platform/open_and_wait.h"
#include "platform/qt_text.h"
#include "settings/language_texts.h"
#include "shell/tutorial_targets.h"
#include "world/texts.h"

namespace zelmor {
namespace {

constexpr std::size_t kShortStringLength = 255;

// The file name of a "Help\n" text without folder (either separator) and extension.
std::string TutorialName(std::string_view file) {
  const std::size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  const std::size_t dot = file.rfind('.');
  if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
  return std::string(file);
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return Q(a).compare(Q(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool IsPlayerTutorial(const std::filesystem::path& file) {
  return file.extension() == ".sim";
}

std::string PlayerPath(const std::filesystem::path& file, const std::filesystem::path& program) {
  const std::string full = file.string();
  if (full.size() <= kShortStringLength) return full;
  // The player works in the program folder: a path inside it may go relative.
  const std::string inside =
      file.lexically_normal().lexically_relative(program.lexically_normal()).string();
  if (!inside.empty() && !inside.starts_with("..") && inside.size() <= kShortStringLength)
    return inside;
  return full.substr(0, kShortStringLength);
}

std::filesystem::path DataFolderOf(const std::filesystem::path& program, std::string_view name) {
  // The name comes from a tutorial file: it may only name a folder inside the program folder.
  const auto inside = PathInFolder(program, name);
  if (!inside) return {};
  std::error_code error;
  const std::filesystem::path& asked = *inside;
  if (!std::filesystem::is_directory(asked, error)) {
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : current / "";
  }
  // Links inside it may not lead out of it either.
  const std::filesystem::path root = std::filesystem::canonical(program, error);
  if (error) return {};
  const std::filesystem::path folder = std::filesystem::canonical(asked, error);
  if (error) return {};
  if (std::mismatch(root.begin(), root.end(), folder.begin(), folder.end()).first != root.end())
    return {};
  return folder / "";
}

TutorialLink::TutorialLink(QWidget& window, std::filesystem::path programFolder,
                           std::filesystem::path executable, std::filesystem::path& dataFolder)
    : QObject(nullptr),
      window_(window),
      programFolder_(std::move(programFolder)),
      executable_(std::move(executable)),
      dataFolder_(dataFolder),
      server_() {
  OpenOther = [this](const std::filesystem::path& file) {
    window_.showMinimized();
    OpenAndWait(file);
    window_.showNormal();
  };
  connect(&server_, &TutorialServer::RecordReceived, this,
          [this](const TTutorialMessage& request) { HandlePlayerRequest(request); });
  // A player that went away without saying so is forgotten like one that did.
  connect(&server_, &TutorialServer::PlayerGone, this, [this] { dataFolder_.clear(); });
}

TutorialLink::~TutorialLink() {
  ClosePlayer();
}

void TutorialLink::BuildTutorialMenu(QMenu& menu, const Texts& texts,
                                     const std::filesystem::path& tutorialsFolder) {
  tutorialList_.clear();
  menu.clear();
  const int count = CountAtPath(texts, "Help\\Count");
  for (int i = 1; i <= count; ++i) {
    const std::string file = texts.TextAtPath("Help\\" + std::to_string(i));
    // A path that is absolute or climbs out of the tutorials folder is not followed.
    const auto path = PathInFolder(tutorialsFolder, file);
    const std::string name = TutorialName(file);
    if (!path || file.empty()) continue;
    tutorialList_.emplace_back(name, *path);
    // Owned by the main window, named from its language key like the other run-time items.
    auto* item = new QAction(Q(name), &window_);
    item->setObjectName(QStringLiteral("popup_%1").arg(i));
    connect(item, &QAction::triggered, this, [this, item] { LanceDidacticiel(*item); });
    menu.addAction(item);
  }
}

void TutorialLink::LanceDidacticiel(const QAction& item) {
  const std::string name = StripAmpersands(item.text().toStdString());
  for (const auto& [entry, path] : tutorialList_)
    if (SameTextIgnoringCase(entry, name)) {
      LaunchTutorial(path);
      return;
    }
}

void TutorialLink::LaunchTutorial(const std::filesystem::path& file) {
  if (!IsPlayerTutorial(file)) {
    if (OpenOther) OpenOther(file);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  dataFolder_.clear();
  const bool started = StartPlayer();
  QApplication::restoreOverrideCursor();
  // Without a player the tutorial would not show at all: the person is told why.
  if (!started) {
    if (PlayerMissing) PlayerMissing(PlayerProgram().toStdString());
    return;
  }
  SendTutorialFile(file);
}

QString TutorialLink::PlayerProgram() const {
  const QString named = qEnvironmentVariable(kTutorialPlayerVariable);
  if (!named.isEmpty()) return named;
  return QString::fromStdString((executable_.parent_path() / "gidane").string());
}

bool TutorialLink::StartPlayer() {
  if (server_.HasPlayer()) return true;
  if (!server_.Listen(TutorialServer::CurrentName())) return false;
  const bool started =
      QProcess::startDetached(PlayerProgram(), {QStringLiteral("--link"), server_.FullServerName()},
                              QString::fromStdString(programFolder_.string()));
  const bool connected = started && server_.WaitForPlayer(ConnectTimeoutMs);
  // A player that missed its time finds no server and ends; the next launch tries again.
  server_.StopListening();
  if (!connected) return false;
  TTutorialMessage greeting;
  greeting.Code = kCodeGreeting;
  greeting.WindowHandle = static_cast<std::int32_t>(QCoreApplication::applicationPid());
  server_.Send(greeting);
  return true;
}

void TutorialLink::SendTutorialFile(const std::filesystem::path& file) {
  TTutorialMessage play;
  play.Code = kCodePlayFile;
  play.Name1 = PlayerPath(file, programFolder_);
  server_.Send(play);
}

void TutorialLink::ClosePlayer() {
  server_.DropPlayer();
}

void TutorialLink::SendF5Notice() {
  server_.Reply(TutorialAnswer{kF5NoticeX, kF5NoticeY});
}

void TutorialLink::Act(std::function<void()> action) {
  if (Defer)
    Defer(std::move(action));
  else
    action();
}

void TutorialLink::HandlePlayerRequest(const TTutorialMessage& request) {
  switch (request.Code) {
    case kCodePlayerEnds:
      ClosePlayer();
      Act([this] { dataFolder_.clear(); });
      return;
    case kCodeDataFolder:
      Act([this, name = request.Name1] { dataFolder_ = DataFolderOf(programFolder_, name); });
      return;
    default: {
      const TargetAnswer found = LocateTarget(request);
      // A numbered request is always answered, with its number, so the player can tell a late
      // answer from the one it waits for.
      if (request.Sequence != 0)
        server_.ReplyRecord(AnswerRecord(request.Sequence, found.State, found.Point));
      else if (found.Point)
        server_.Reply(*found.Point);
    }
  }
}

}  // namespace zelmor
