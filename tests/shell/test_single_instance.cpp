/*
 * Tests how a started editor either becomes the one instance listening on a local socket or hands
 * its file to the instance already listening, and where that socket may be placed.
 * StartSingleInstance returns an InstanceStart whose Server is set when this process now listens
 * and whose HandedOver is set when a running instance took the file; a listening server reports
 * each received path through its FileHandedOver signal, which QSignalSpy counts. Environment swaps
 * variables such as XDG_RUNTIME_DIR and DISPLAY for one test and restores them when destroyed. The
 * cross-process cases start this same test binary again, filtered to ChildProcess.HandOver, and
 * read its exit code.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt_text.h"
#include "platform/single_instance.h"
#include "platform/tutorial_server.h"
#include "qt_app.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;

// The first twelve hex digits of a fresh UUID keep each test's server name apart from other tests
// and other runs.
QString UniqueName() {
  return QStringLiteral("zelmor-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Sets environment variables for one test and puts the old values back.
class Environment {
 public:
  // A variable that was unset before the test is unset again, not left set to an empty value.
  ~Environment() {
    for (const auto& [name, value] : saved_)
      if (value)
        qputenv(name.constData(), *value);
      else
        qunsetenv(name.constData());
  }
  void Set(const char* name, const QByteArray& value) {
    Save(name);
    qputenv(name, value);
  }
  void Unset(const char* name) {
    Save(name);
    qunsetenv(name);
  }

 private:
  // Only the first Save of a name records anything, so a variable set twice in one test goes back
  // to its value from before the test, not to the test's first value.
  void Save(const char* name) {
    for (const auto& entry : saved_)
      if (entry.first == name) return;
    saved_.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name)
                                              ? std::optional<QByteArray>(qgetenv(name))
                                              : std::nullopt);
  }
  // Each entry pairs a name with its value before the test; nullopt marks a variable that was not
  // set at all.
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

// Creates the folder and replaces its mode with owner read, write and search only (0700), the
// state these tests give a folder that must count as private.
fs::path PrivateFolder(const fs::path& path) {
  fs::create_directories(path);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
  return path;
}

// Going by the expectations below, the name follows the program's file name, the user id and the
// display string, but not the folder the program sits in.
TEST(InstanceServerName, SameFileNameMeetsAcrossFoldersUsersAndSessionsNever) {
  const QString a = QStringLiteral("DISPLAY=:0");
  EXPECT_EQ(InstanceServerName("/opt/a/zelmor", 1000, a),
            InstanceServerName("/home/b/zelmor", 1000, a));
  EXPECT_NE(InstanceServerName("/opt/a/zelmor", 1000, a),
            InstanceServerName("/opt/a/zelmor", 1001, a));
  EXPECT_NE(InstanceServerName("/opt/a/zelmor", 1000, a),
            InstanceServerName("/opt/a/zelmor2", 1000, a));
  EXPECT_NE(InstanceServerName("/opt/a/zelmor", 1000, a),
            InstanceServerName("/opt/a/zelmor", 1000, QStringLiteral("DISPLAY=:1")));
  // Odd characters never reach the socket name, and different odd names stay apart.
  const QString odd = InstanceServerName("/x/zel mor/../é", 5, QStringLiteral("DISPLAY=é/ :0"));
  // Only one character of the path differs from the line above, so the two names must stay
  // distinct after the odd characters are dropped.
  const QString other = InstanceServerName("/x/zel mor/../è", 5, QStringLiteral("DISPLAY=é/ :0"));
  EXPECT_NE(odd, other);
  for (QChar c : odd) EXPECT_TRUE(c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u'_');
}

TEST(PrivateSocketFolder, SocketsGoToAFolderOfTheUsersAlone) {
  test::App();
  test::TempDir root;
  Environment environment;
  // TMPDIR points into the temporary root, so the fallback folder is created inside it.
  environment.Set("TMPDIR", QFile::encodeName(Q(root.path())));

  // The runtime folder when it is private: both servers listen there.
  const fs::path runtime = PrivateFolder(root / "runtime");
  environment.Set("XDG_RUNTIME_DIR", QFile::encodeName(Q(runtime)));
  EXPECT_EQ(PrivateSocketFolder(), Q(runtime));
  {
    // The inner block destroys both servers before the runtime folder is changed below.
    InstanceStart start = StartSingleInstance(CurrentInstanceServerName(), QString());
    ASSERT_TRUE(start.Server);
    EXPECT_EQ(QFileInfo(start.Server->FullServerName()).absolutePath(), Q(runtime));
    TutorialServer tutorial;
    ASSERT_TRUE(tutorial.Listen(TutorialServer::CurrentName()));
    EXPECT_EQ(QFileInfo(tutorial.FullServerName()).absolutePath(), Q(runtime));
  }

  // Without it, or with one that others may enter, a folder of the user's own in the temporary
  // folder, made private.
  const fs::path own = root / ("zelmor-" + std::to_string(::getuid()));
  for (const bool set : {false, true}) {
    SCOPED_TRACE(set);
    if (set) {
      // others_all opens the runtime folder to everyone, so it must be passed over just as when
      // the variable is unset.
      fs::permissions(runtime, fs::perms::owner_all | fs::perms::others_all,
                      fs::perm_options::replace);
      environment.Set("XDG_RUNTIME_DIR", QFile::encodeName(Q(runtime)));
    } else {
      environment.Unset("XDG_RUNTIME_DIR");
    }
    // The folder is removed first, so each pass checks that PrivateSocketFolder creates it itself,
    // e.g. as zelmor-1000 under TMPDIR for uid 1000, with mode 0700.
    fs::remove_all(own);
    EXPECT_EQ(PrivateSocketFolder(), Q(own));
    EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);
    InstanceStart start = StartSingleInstance(CurrentInstanceServerName(), QString());
    ASSERT_TRUE(start.Server);
    EXPECT_EQ(QFileInfo(start.Server->FullServerName()).absolutePath(), Q(own));
  }

  // A fallback folder that another could have made or can enter is not used: no server then.
  environment.Unset("XDG_RUNTIME_DIR");
  const fs::path elsewhere = PrivateFolder(root / "elsewhere");
  // Three ways the fallback path can exist before the editor makes it: a directory open to all, a
  // symbolic link to another private folder, and a plain file.
  const std::vector<std::function<void()>> takenFirst = {
      [&] {
        fs::create_directory(own);
        fs::permissions(own, fs::perms::all, fs::perm_options::replace);
      },
      [&] { fs::create_directory_symlink(elsewhere, own); },
      [&] { test::WriteFile(own, "x"); },
  };
  for (std::size_t i = 0; i < takenFirst.size(); ++i) {
    SCOPED_TRACE(i);
    fs::remove_all(own);
    takenFirst[i]();
    // An empty folder makes both server names empty, and a start with an empty name neither
    // listens nor hands over.
    EXPECT_TRUE(PrivateSocketFolder().isEmpty());
    EXPECT_TRUE(CurrentInstanceServerName().isEmpty());
    EXPECT_TRUE(TutorialServer::CurrentName().isEmpty());
    InstanceStart start = StartSingleInstance(CurrentInstanceServerName(), QString());
    EXPECT_FALSE(start.Server);
    EXPECT_FALSE(start.HandedOver);
  }
  // Removes the plain file left by the last case.
  fs::remove_all(own);
}

TEST(SingleInstance, HandsTheFileToTheRunningServer) {
  test::App();
  const QString name = UniqueName();
  SingleInstanceServer server;
  ASSERT_TRUE(server.Listen(name));
  QSignalSpy spy(&server, &SingleInstanceServer::FileHandedOver);

  // A second server under the same name is refused while the first answers.
  SingleInstanceServer second;
  // Listening on a name that is already served fails rather than replacing the first server.
  EXPECT_FALSE(second.Listen(name));

  // Both hand-overs succeed on the client side, but only the second one, which carries a path, is
  // expected to reach the signal.
  EXPECT_TRUE(HandOverToRunningInstance(name, QString()));
  EXPECT_TRUE(HandOverToRunningInstance(name, QStringLiteral("/tmp/monde été.bjt")));
  ASSERT_TRUE(spy.wait(3000));
  // The empty hand-over (a start without argument) is not signalled.
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("/tmp/monde été.bjt"));
}

TEST(SingleInstance, NoServerMeansNoHandOver) {
  test::App();
  EXPECT_FALSE(HandOverToRunningInstance(UniqueName(), QStringLiteral("/a.bjt"), 300));
}

TEST(SingleInstance, AStaleNameIsTakenOver) {
  test::App();
  const QString name = UniqueName();
  // A socket file nobody listens on, as an editor that died leaves it.
  const QByteArray path = QDir(QDir::tempPath()).filePath(name).toLocal8Bit();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // address was zeroed and strncpy copies at most one byte less than sun_path, so the path always
  // ends with a zero byte.
  std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
  // bind creates the socket file; closing the descriptor without a listen leaves a file on which
  // nothing accepts.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);

  // The start is expected to take over the name despite the leftover file, and nothing is handed
  // over because nothing answered there.
  InstanceStart start = StartSingleInstance(name, QString());
  ASSERT_TRUE(start.Server);
  EXPECT_FALSE(start.HandedOver);
  QSignalSpy spy(start.Server.get(), &SingleInstanceServer::FileHandedOver);
  EXPECT_TRUE(HandOverToRunningInstance(name, QStringLiteral("/b.anm")));
  ASSERT_TRUE(spy.wait(3000));
  EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("/b.anm"));
}

TEST(SingleInstance, AnOversizedFrameIsDropped) {
  test::App();
  const QString name = UniqueName();
  SingleInstanceServer server;
  ASSERT_TRUE(server.Listen(name));
  QSignalSpy spy(&server, &SingleInstanceServer::FileHandedOver);
  QLocalSocket socket;
  socket.connectToServer(name);
  ASSERT_TRUE(socket.waitForConnected(2000));
  // A frame header the server must reject, followed by 100 bytes; no signal may come within 500
  // ms, and the server must keep running.
  socket.write(QByteArray("\xff\xff\xff\x7f", 4) + QByteArray(100, 'x'));
  socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  EXPECT_FALSE(spy.wait(500));
  // The server still takes the next hand-over.
  EXPECT_TRUE(HandOverToRunningInstance(name, QStringLiteral("/c.bjt")));
  ASSERT_TRUE(spy.wait(3000));
  EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("/c.bjt"));
}

// The second process of the tests below: a start of this program with the given name (or this
// process's own name, "current") and file. Ends with 0 when it handed over, 4 when it serves.
TEST(ChildProcess, HandOver) {
  // Without the variable this test is skipped, so a plain run of the whole suite does nothing
  // here.
  const char* name = std::getenv("ZELMOR_HANDOVER_NAME");
  if (!name) GTEST_SKIP() << "only run as the second process";
  test::App();
  const char* file = std::getenv("ZELMOR_HANDOVER_FILE");
  // With current, the child works out its own name from its environment, which is what the display
  // and session cases vary.
  const QString server =
      std::strcmp(name, "current") == 0 ? CurrentInstanceServerName() : QString::fromUtf8(name);
  InstanceStart start = StartSingleInstance(server, QString::fromUtf8(file));
  // std::_Exit ends the child at once with the code the parent checks: 0 handed over, 4 listening,
  // 3 neither.
  if (start.HandedOver && !start.Server) std::_Exit(0);
  std::_Exit(start.Server ? 4 : 3);
}

TEST(SingleInstance, AnEditorOnAnotherDisplayOrSessionIsNotHandedTheFile) {
  test::App();
  test::TempDir root;
  Environment environment;
  const fs::path runtime = PrivateFolder(root / "runtime");
  environment.Set("XDG_RUNTIME_DIR", QFile::encodeName(Q(runtime)));
  // The parent's display and session; each child below changes one of them, and only the unchanged
  // child must hand over (exit 0).
  environment.Set("DISPLAY", ":41");
  environment.Unset("WAYLAND_DISPLAY");
  environment.Set("XDG_SESSION_ID", "7");
  InstanceStart first = StartSingleInstance(CurrentInstanceServerName(), QString());
  ASSERT_TRUE(first.Server);
  QSignalSpy spy(first.Server.get(), &SingleInstanceServer::FileHandedOver);

  struct Case {
    const char* display;
    const char* wayland;
    const char* session;
    int exitCode;
  };
  // The window system of the children is offscreen: only the names differ.
  for (const Case& c : {Case{":42", "", "7", 4}, Case{":41", "wayland-1", "7", 4},
                        Case{":41", "", "8", 4}, Case{":41", "", "7", 0}}) {
    SCOPED_TRACE(std::string(c.display) + " " + c.wayland + " " + c.session);
    QProcess second;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.insert("ZELMOR_HANDOVER_NAME", "current");
    childEnvironment.insert("ZELMOR_HANDOVER_FILE", "/w/monde.bjt");
    childEnvironment.insert("QT_QPA_PLATFORM", "offscreen");
    childEnvironment.insert("DISPLAY", c.display);
    // An empty field leaves WAYLAND_DISPLAY unset in the child, since the parent unset it before
    // copying its environment.
    if (*c.wayland) childEnvironment.insert("WAYLAND_DISPLAY", c.wayland);
    childEnvironment.insert("XDG_SESSION_ID", c.session);
    second.setProcessEnvironment(childEnvironment);
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ChildProcess.HandOver")});
    // Polling the state keeps this process's event loop running, so the first server can accept
    // the child's connection while it waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), c.exitCode);
  }
  // Only the start on the same display and session handed its file over.
  QTest::qWait(50);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("/w/monde.bjt"));
}

TEST(SingleInstance, ASecondProcessHandsItsRelativeFileOverAsAnAbsolutePath) {
  test::App();
  test::TempDir folder;
  const QString name = UniqueName();
  InstanceStart first = StartSingleInstance(name, QString());
  ASSERT_TRUE(first.Server);
  QSignalSpy spy(first.Server.get(), &SingleInstanceServer::FileHandedOver);

  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ZELMOR_HANDOVER_NAME", name);
  environment.insert("ZELMOR_HANDOVER_FILE", "monde.bjt");
  second.setProcessEnvironment(environment);
  // The child runs in another folder, so its relative file name must be made absolute against the
  // child's working folder, not the parent's.
  second.setWorkingDirectory(QString::fromStdString(folder.path().string()));
  second.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=ChildProcess.HandOver")});
  ASSERT_TRUE(spy.wait(10000));
  // The wait above runs the event loop, so the child may already be reaped.
  ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(spy.at(0).at(0).toString(),
            QString::fromStdString((folder.path() / "monde.bjt").string()));
}

}  // namespace
}  // namespace zelmor
