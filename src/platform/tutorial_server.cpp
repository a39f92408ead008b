/*
 * Runs the editor's end of a local socket link to one tutorial player. Listen opens a server under
 * a name built from the user id and process id; Accept takes the first connection, turns the
 * others away and closes the server. Incoming bytes pass through a FrameReader, and each frame
 * that decodes as a record is emitted as RecordReceived. Send, Reply and ReplyRecord frame encoded
 * records or answers and write them. The link ends through Forget, when the socket reports a
 * disconnect and PlayerGone is emitted, or through DropPlayer, which cuts the socket's signals
 * first so Forget does not run for it.
 */
#include "platform/tutorial_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

#include "platform/single_instance.h"

namespace zelmor {

TutorialServer::TutorialServer(QObject* parent)
    : QObject(parent), server_(std::make_unique<QLocalServer>()) {
  // The socket file is made for this user alone: no other user's process can connect.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_.get(), &QLocalServer::newConnection, this, [this] { Accept(); });
}

TutorialServer::~TutorialServer() {
  // The signals are cut before abort so that Forget cannot run and emit PlayerGone from an object
  // being destroyed; abort discards anything still unsent.
  if (player_) {
    QObject::disconnect(player_, nullptr, this, nullptr);
    player_->abort();
  }
  server_->close();
}

// For example, user 1000 and process 4242 give "zelmor-tutorial-1000-4242".
QString TutorialServer::NameFor(unsigned userId, long long processId) {
  return QStringLiteral("zelmor-tutorial-%1-%2").arg(userId).arg(processId);
}

QString TutorialServer::CurrentName() {
  const QString folder = PrivateSocketFolder();
  // Without a private socket folder the name is empty, and Listen then refuses it.
  if (folder.isEmpty()) return QString();
  return QDir(folder).filePath(
      NameFor(static_cast<unsigned>(::getuid()), QCoreApplication::applicationPid()));
}

bool TutorialServer::Listen(const QString& name) {
  // A second call while listening keeps the existing server and reports success.
  if (server_->isListening()) return true;
  if (name.isEmpty()) return false;
  // The name holds this process's id: whatever is there was left by a process that died.
  QLocalServer::removeServer(name);
  return server_->listen(name);
}

void TutorialServer::StopListening() {
  server_->close();
}

bool TutorialServer::IsListening() const {
  return server_->isListening();
}

QString TutorialServer::FullServerName() const {
  return server_->fullServerName();
}

// Each pass waits only for the time still left, so the total wait stays within timeoutMs: with 500
// ms and 320 ms gone, the next wait is 180 ms. The loop also ends when Accept has set player_ or
// the server has stopped listening.
bool TutorialServer::WaitForPlayer(int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!player_ && server_->isListening()) {
    const int left = timeoutMs - static_cast<int>(clock.elapsed());
    if (left <= 0) break;
    server_->waitForNewConnection(left);
  }
  return player_ != nullptr;
}

void TutorialServer::Accept() {
  // The loop drains every pending connection, so connections beyond the first are aborted rather
  // than left queued.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (player_) {
      // One player at a time.
      socket->abort();
      socket->deleteLater();
      continue;
    }
    player_ = socket;
    player_->setParent(this);
    // A fresh reader, so no partial frame from an earlier player carries over.
    reader_ = FrameReader();
    connect(player_, &QLocalSocket::readyRead, this, [this] { Read(); });
    connect(player_, &QLocalSocket::disconnected, this, [this] { Forget(); });
    // Nobody else connects once the player is there.
    server_->close();
    // Bytes that arrived before readyRead was connected would otherwise wait for the next signal.
    Read();
  }
}

void TutorialServer::Read() {
  if (!player_) return;
  const QByteArray bytes = player_->readAll();
  for (const std::string& frame :
       reader_.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    // Frames that do not decode as a record are skipped and the link stays up.
    if (auto record = DecodeRecord(frame)) emit RecordReceived(*record);
    // A handler may have dropped the player.
    if (!player_) return;
  }
}

void TutorialServer::Send(const TTutorialMessage& record) {
  if (!player_) return;
  const auto bytes = EncodeRecord(record);
  const std::string frame = Frame(std::string_view(bytes.data(), bytes.size()));
  player_->write(frame.data(), static_cast<qint64>(frame.size()));
  // Unlike Reply and ReplyRecord, which only flush, this blocks for up to one second until the
  // bytes are written.
  player_->waitForBytesWritten(1000);
}

void TutorialServer::Reply(TutorialAnswer answer) {
  if (!player_) return;
  const auto bytes = EncodeAnswer(answer);
  const std::string frame = Frame(std::string_view(bytes.data(), bytes.size()));
  player_->write(frame.data(), static_cast<qint64>(frame.size()));
  player_->flush();
}

void TutorialServer::ReplyRecord(const TTutorialMessage& record) {
  if (!player_) return;
  const auto bytes = EncodeRecord(record);
  const std::string frame = Frame(std::string_view(bytes.data(), bytes.size()));
  player_->write(frame.data(), static_cast<qint64>(frame.size()));
  player_->flush();
}

void TutorialServer::DropPlayer() {
  if (!player_) return;
  QLocalSocket* socket = player_;
  // player_ is cleared before the socket is closed, so handlers reached from here see no player.
  player_ = nullptr;
  QObject::disconnect(socket, nullptr, this, nullptr);
  // What was written still reaches the player before the end of the stream.
  socket->disconnectFromServer();
  if (socket->state() != QLocalSocket::UnconnectedState) socket->waitForDisconnected(1000);
  // deleteLater, because this may run from within one of the socket's own signals.
  socket->deleteLater();
}

void TutorialServer::Forget() {
  if (!player_) return;
  // Forget runs from the socket's disconnected signal, so the socket is deleted later and not
  // inside its own signal.
  player_->deleteLater();
  player_ = nullptr;
  emit PlayerGone();
}

}  // namespace zelmor
