#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "base/byte_io.h"

namespace zelmor {
namespace {

// A frame is the path's byte count as a little-endian uint32, then its UTF-8 bytes.
QByteArray Frame(const QString& file) {
  QByteArray bytes = file.toUtf8();
  const auto size = static_cast<std::uint32_t>(bytes.size());
  QByteArray frame;
  for (int shift = 0; shift < 32; shift += 8)
    frame.append(static_cast<char>((size >> shift) & 0xFF));
  return frame + bytes;
}

}  // namespace

// Reads one frame from a connection of the hand-over, then closes it.
class HandOverConnection : public QObject {
 public:
  HandOverConnection(QLocalSocket* socket, SingleInstanceServer& server)
      : socket_(socket), server_(server) {
    socket_->setParent(this);
    connect(socket_, &QLocalSocket::readyRead, this, [this] { Read(); });
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
      Read();
      server_.Release(this);
    });
    Read();
  }
  ~HandOverConnection() override { QObject::disconnect(socket_, nullptr, this, nullptr); }

 private:
  void Read() {
    if (done_) return;
    buffer_ += socket_->readAll();
    if (buffer_.size() < 4) return;
    const std::uint32_t size = LoadU32(std::string_view(buffer_.constData(), 4));
    if (size > static_cast<std::uint32_t>(kMaxHandOverBytes)) {
      Finish();  // not one of ours: dropped unread
      return;
    }
    if (buffer_.size() < 4 + static_cast<qsizetype>(size)) return;
    const QString file = QString::fromUtf8(buffer_.mid(4, static_cast<qsizetype>(size)));
    Finish();
    // Told from the event loop, not from inside the socket's signal: the receiver may run
    // events that delete this connection and its socket.
    if (!file.isEmpty())
      QMetaObject::invokeMethod(
          &server_, [server = &server_, file] { emit server->FileHandedOver(file); },
          Qt::QueuedConnection);
  }

  void Finish() {
    done_ = true;
    buffer_.clear();
    socket_->disconnectFromServer();
  }

  QLocalSocket* socket_;
  SingleInstanceServer& server_;
  QByteArray buffer_;
  bool done_ = false;
};

namespace {

bool ServerAnswers(const QString& name) {
  QLocalSocket probe;
  probe.connectToServer(name);
  const bool answers = probe.waitForConnected(1000);
  probe.abort();
  return answers;
}

}  // namespace

namespace {

// A folder of this user's alone: a real folder (not a link), owned by the user, that neither the
// group nor others may enter.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat status {};
  if (::lstat(path.constData(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

}  // namespace

QString PrivateSocketFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && runtime.startsWith('/') && IsPrivateFolder(runtime))
    return QString::fromLocal8Bit(runtime);
  const QString fallback =
      QDir(QDir::tempPath()).filePath(QStringLiteral("zelmor-%1").arg(::getuid()));
  const QByteArray path = QFile::encodeName(fallback);
  // Made private from the start; one that exists already must have been made so by this user.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return QString();
  return IsPrivateFolder(path) ? fallback : QString();
}

QString CurrentSessionKey() {
  QStringList parts;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_ID"})
    parts << QString::fromLatin1(variable) + u'=' + qEnvironmentVariable(variable);
  return parts.join(u'\n');
}

QString InstanceServerName(const QString& executable_path, unsigned user_id,
                           const QString& session) {
  const QString file_name = QFileInfo(executable_path).fileName();
  QString safe;
  for (QChar c : file_name) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
    safe += plain ? c : QChar(u'_');
  }
  // Socket paths are short: a long or unusual name is replaced by its digest, which keeps
  // different names apart.
  if (safe != file_name || safe.size() > 40)
    safe = QString::fromLatin1(
        QCryptographicHash::hash(file_name.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
  // The session is hashed: display names may hold any character.
  const QString sessionDigest = QString::fromLatin1(
      QCryptographicHash::hash(session.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
  return QStringLiteral("zelmor-%1-%2-%3").arg(safe).arg(user_id).arg(sessionDigest);
}

QString CurrentInstanceServerName() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  const QString path = error ? QStringLiteral("zelmor") : QString::fromStdString(exe.string());
  const QString folder = PrivateSocketFolder();
  if (folder.isEmpty()) return QString();
  return QDir(folder).filePath(
      InstanceServerName(path, static_cast<unsigned>(::getuid()), CurrentSessionKey()));
}

SingleInstanceServer::SingleInstanceServer(QObject* parent)
    : QObject(parent), server_(std::make_unique<QLocalServer>()) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_.get(), &QLocalServer::newConnection, this, [this] { AcceptConnections(); });
}

SingleInstanceServer::~SingleInstanceServer() {
  connections_.clear();
}

bool SingleInstanceServer::Listen(const QString& name) {
  // A server restricted to its user is made aside and renamed over the name, which would take
  // the name from a running editor: ask first whether one answers.
  if (ServerAnswers(name)) return false;
  // Whatever is left is a name from an editor that ended without closing its server.
  QLocalServer::removeServer(name);
  return server_->listen(name);
}

QString SingleInstanceServer::FullServerName() const {
  return server_->fullServerName();
}

void SingleInstanceServer::AcceptConnections() {
  while (QLocalSocket* socket = server_->nextPendingConnection())
    connections_.push_back(std::make_unique<HandOverConnection>(socket, *this));
}

void SingleInstanceServer::Release(HandOverConnection* connection) {
  QMetaObject::invokeMethod(
      this,
      [this, connection] {
        std::erase_if(connections_, [connection](const auto& c) { return c.get() == connection; });
      },
      Qt::QueuedConnection);
}

bool HandOverToRunningInstance(const QString& name, const QString& file, int timeout_ms) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeout_ms)) return false;
  socket.write(Frame(file));
  socket.waitForBytesWritten(timeout_ms);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeout_ms);
  return true;
}

InstanceStart StartSingleInstance(const QString& name, const QString& file) {
  const QString absolute = file.isEmpty() ? file : QFileInfo(file).absoluteFilePath();
  InstanceStart start;
  // Without a folder of this user's alone, a name could be someone else's server.
  if (name.isEmpty()) return start;
  if (HandOverToRunningInstance(name, absolute)) {
    start.HandedOver = true;
    return start;
  }
  auto server = std::make_unique<SingleInstanceServer>();
  if (server->Listen(name)) {
    start.Server = std::move(server);
    return start;
  }
  // Another start took the name in the meantime: it is the running editor.
  start.HandedOver = HandOverToRunningInstance(name, absolute);
  return start;
}

}  // namespace zelmor
