#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "platform/tutorial_protocol.h"

class QLocalServer;
class QLocalSocket;

namespace zelmor {

// The editor's end of the link with the tutorial player: a local server that only this user can
// reach, listening from the player's start until one player has connected. Messages either way
// are frames (Frame()): records from the player, records and answers to it. Frames of any other
// size are dropped and the link stays up.
class TutorialServer : public QObject {
  Q_OBJECT
 public:
  explicit TutorialServer(QObject* parent = nullptr);
  ~TutorialServer() override;

  // The server's name for this user and editor process.
  static QString NameFor(unsigned userId, long long processId);
  // That name as a full path in this user's private socket folder; empty without one.
  static QString CurrentName();

  // Starts listening under the name (a name left behind by a dead process is taken over).
  bool Listen(const QString& name);
  // Stops listening; a connected player stays connected.
  void StopListening();
  bool IsListening() const;
  QString FullServerName() const;
  // Waits up to `timeoutMs` for a player to connect; true once one is connected.
  bool WaitForPlayer(int timeoutMs);
  bool HasPlayer() const { return player_ != nullptr; }

  // Writes a record to the player and waits until it has left this process (nothing when no
  // player is connected).
  void Send(const TTutorialMessage& record);
  // Writes an answer or notice to the player without waiting.
  void Reply(TutorialAnswer answer);
  // Writes an answer record (to a numbered request) without waiting.
  void ReplyRecord(const TTutorialMessage& record);
  // Closes the player's connection; the player ends when it sees it closed.
  void DropPlayer();

 signals:
  void RecordReceived(const zelmor::TTutorialMessage& record);
  // The player closed its end or was dropped.
  void PlayerGone();

 private:
  void Accept();
  void Read();
  void Forget();

  std::unique_ptr<QLocalServer> server_;
  QLocalSocket* player_ = nullptr;  // owned by this object
  FrameReader reader_;
};

}  // namespace zelmor
