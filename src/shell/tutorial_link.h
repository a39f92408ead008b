#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/tutorial_protocol.h"
#include "platform/tutorial_server.h"

class QAction;
class QMenu;
class QWidget;

namespace zelmor {

class Texts;

// Environment variable naming the tutorial player program; without it, gidane next to the
// editor's executable.
inline constexpr const char* kTutorialPlayerVariable = "ZELMOR_TUTORIAL_PLAYER";

// True for a tutorial that the player plays: its extension is exactly ".sim" (".SIM" is not).
bool IsPlayerTutorial(const std::filesystem::path& file);

// The path sent with a play record: the full path when it fits the record's 255 characters,
// else the path relative to the program folder (the player's working folder) when that fits,
// else the full path cut to 255 characters.
std::string PlayerPath(const std::filesystem::path& file, const std::filesystem::path& program);

// The folder that a data-folder request names: program folder + name, made absolute, with a
// trailing separator. A folder that does not exist gives the process's current folder. A name
// that would leave the program folder (absolute, with "..", or through a link that leads out)
// gives none (empty).
std::filesystem::path DataFolderOf(const std::filesystem::path& program, std::string_view name);

// The editor's side of the tutorials: the list of the tutorials menu, their launch, and the
// link with the tutorial player, which it starts, feeds with tutorial files and answers.
class TutorialLink : public QObject {
 public:
  // `window` is the main window: owner of the menu items, minimised while another program shows
  // a tutorial. The player is looked for next to `executable`. `dataFolder` is the editor's
  // tutorial data folder, which the player sets and the open and import dialogs start in.
  TutorialLink(QWidget& window, std::filesystem::path programFolder,
               std::filesystem::path executable, std::filesystem::path& dataFolder);
  ~TutorialLink() override;

  // Fills the tutorial list and the menu from "Help\Count" and "Help\1", "Help\2", ...: one item
  // per tutorial, captioned with its file name without folder and extension.
  void BuildTutorialMenu(QMenu& menu, const Texts& texts,
                         const std::filesystem::path& tutorialsFolder);
  // Name and full path of each tutorial, in menu order.
  const std::vector<std::pair<std::string, std::filesystem::path>>& TutorialList() const {
    return tutorialList_;
  }

  // Click of a tutorials menu item: the tutorial whose name is the item's caption.
  void LanceDidacticiel(const QAction& item);
  // A ".sim" file goes to the player (PlayerMissing tells when it cannot be started); any other
  // to the desktop's program, and the editor waits.
  void LaunchTutorial(const std::filesystem::path& file);

  // Starts the player unless one is connected, and greets it once it connects. False when no
  // player connected in time.
  bool StartPlayer();
  void SendTutorialFile(const std::filesystem::path& file);
  // Closes the player's link; the player ends when it sees it closed.
  void ClosePlayer();
  void SendF5Notice();
  // A record from the player.
  void HandlePlayerRequest(const TTutorialMessage& request);

  bool PlayerKnown() const { return server_.HasPlayer(); }
  // The player program that StartPlayer runs.
  QString PlayerProgram() const;
  // Set by the player for the tutorial's files; empty when none.
  const std::filesystem::path& TutorialDataFolder() const { return dataFolder_; }
  TutorialServer& Server() { return server_; }

  // How long a freshly started player has to connect.
  int ConnectTimeoutMs = 1000;
  // Opens a tutorial that the player does not play and waits for its program; tests replace it.
  std::function<void(const std::filesystem::path&)> OpenOther;
  // Runs the player's requests that change the editor once it is idle; at once when unset.
  std::function<void(std::function<void()>)> Defer;
  // Tells the person that the player program (its path) could not be started or did not
  // connect: the tutorial does not show.
  std::function<void(const std::string&)> PlayerMissing;

 private:
  void Act(std::function<void()> action);

  QWidget& window_;
  std::filesystem::path programFolder_;
  std::filesystem::path executable_;
  std::vector<std::pair<std::string, std::filesystem::path>> tutorialList_;
  std::filesystem::path& dataFolder_;
  TutorialServer server_;
};

}  // namespace zelmor
