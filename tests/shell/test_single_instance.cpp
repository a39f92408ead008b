#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/single_instance.h"
#include "qt_app.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

QString UniqueName() {
  return QStringLiteral("zelmor-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

TEST(InstanceServerName, SameFileNameMeetsAcrossFoldersAndUsersNever) {
  EXPECT_EQ(InstanceServerName("/opt/a/zelmor", 1000), InstanceServerName("/home/b/zelmor", 1000));
  EXPECT_NE(InstanceServerName("/opt/a/zelmor", 1000), InstanceServerName("/opt/a/zelmor", 1001));
  EXPECT_NE(InstanceServerName("/opt/a/zelmor", 1000), InstanceServerName("/opt/a/zelmor2", 1000));
  // Odd characters never reach the socket name, and different odd names stay apart.
  const QString odd = InstanceServerName("/x/zel mor/../é", 5);
  const QString other = InstanceServerName("/x/zel mor/../è", 5);
  EXPECT_NE(odd, other);
  for (QChar c : odd) EXPECT_TRUE(c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u'_');
}

TEST(SingleInstance, HandsTheFileToTheRunningServer) {
  test::App();
  const QString name = UniqueName();
  SingleInstanceServer server;
  ASSERT_TRUE(server.Listen(name));
  QSignalSpy spy(&server, &SingleInstanceServer::FileHandedOver);

  // A second server under the same name is refused while the first answers.
  SingleInstanceServer second;
  EXPECT_FALSE(second.Listen(name));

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
  std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);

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
  socket.write(QByteArray("\xff\xff\xff\x7f", 4) + QByteArray(100, 'x'));
  socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  EXPECT_FALSE(spy.wait(500));
  // The server still takes the next hand-over.
  EXPECT_TRUE(HandOverToRunningInstance(name, QStringLiteral("/c.bjt")));
  ASSERT_TRUE(spy.wait(3000));
  EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("/c.bjt"));
}

// The second process of the test below: a start of this program with the given name and file.
TEST(HandOverChild, Run) {
  const char* name = std::getenv("ZELMOR_HANDOVER_NAME");
  if (!name) GTEST_SKIP() << "only run as the second process";
  test::App();
  const char* file = std::getenv("ZELMOR_HANDOVER_FILE");
  InstanceStart start = StartSingleInstance(QString::fromUtf8(name), QString::fromUtf8(file));
  std::_Exit(start.HandedOver && !start.Server ? 0 : 3);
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
  second.setWorkingDirectory(QString::fromStdString(folder.path().string()));
  second.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=HandOverChild.Run")});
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
