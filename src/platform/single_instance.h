#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include <vector>

class QLocalServer;

namespace zelmor {

class HandOverConnection;

// The folder of this user's sockets, so no other user can take a name first: $XDG_RUNTIME_DIR
// when it is a folder of this user's that nobody else may enter, else "zelmor-<uid>" in the
// temporary folder, made with mode 0700 and checked likewise (a symbolic link, another owner or
// a wider mode is refused). Empty when neither can be had.
QString PrivateSocketFolder();

// The display and session this process shows on: the DISPLAY, WAYLAND_DISPLAY and
// XDG_SESSION_ID values, each when set.
QString CurrentSessionKey();

// The name of the single-instance server: one per executable file name, user and session, so
// copies of the executable under the same name in different folders meet, while other users and
// other displays or sessions of the same user never do.
QString InstanceServerName(const QString& executable_path, unsigned user_id,
                           const QString& session);
// The full socket path for this process: its executable, its real user and its session, in the
// private socket folder. Empty when there is no private folder.
QString CurrentInstanceServerName();

// The running editor's end of the hand-over: a local server only this user can reach. A second
// start connects, sends its file argument (possibly empty) and disconnects.
class SingleInstanceServer : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstanceServer(QObject* parent = nullptr);
  ~SingleInstanceServer() override;

  // Starts listening under the name. A name left behind by an editor that died is removed and
  // taken over; a name whose server answers is not: false then (another instance runs).
  bool Listen(const QString& name);
  QString FullServerName() const;

 signals:
  // A second start handed over this file (an absolute path). Empty arguments are not signalled.
  void FileHandedOver(const QString& file);

 private:
  friend class HandOverConnection;
  void AcceptConnections();
  // Called by a connection that is done; it is freed once control is back in the event loop.
  void Release(HandOverConnection* connection);

  std::unique_ptr<QLocalServer> server_;
  std::vector<std::unique_ptr<HandOverConnection>> connections_;
};

// The second start's end: connects to the running editor and hands the file over (an empty
// file only tells that another start happened). False when no editor answers under the name.
bool HandOverToRunningInstance(const QString& name, const QString& file, int timeout_ms = 2000);

// Whether this start is the first one. `file` is the first command-line argument, made absolute
// against the caller's folder before it travels (the running editor works in another folder).
// An empty name (no private socket folder) gives a start that neither serves nor hands over.
struct InstanceStart {
  // Set for the first instance: keep it alive for the whole run.
  std::unique_ptr<SingleInstanceServer> Server;
  // Set when a running editor took the hand-over: this process ends at once.
  bool HandedOver = false;
};
InstanceStart StartSingleInstance(const QString& name, const QString& file);

// Maximum size of a handed-over path, in bytes: a connection that sends more is dropped.
inline constexpr int kMaxHandOverBytes = 64 * 1024;

}  // namespace zelmor
