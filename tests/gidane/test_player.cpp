// The player's own link and windows: answers matched to their requests over a real socket, and
// the pointer ring as it shows on a display without a compositor.

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "player_link.h"
#include "pointer_window.h"

// Leak checking: the session bus and font libraries keep per-process allocations that they never
// free, whatever the program does; only their own frames are exempt.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace gidane {
namespace {

using zelmor::TTutorialMessage;
using zelmor::TutorialAnswer;

QApplication& App() {
  static int argc = 1;
  static char name[] = "gidane_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// The editor's end, speaking bytes: it reads the player's requests and answers when told.
class RawEditor {
 public:
  RawEditor() {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    EXPECT_TRUE(server_.listen(QStringLiteral("gidane-test-") +
                               QUuid::createUuid().toString(QUuid::Id128).left(12)));
  }
  QString Name() const { return server_.fullServerName(); }
  bool Accept() {
    if (!server_.waitForNewConnection(5000)) return false;
    socket_ = server_.nextPendingConnection();
    return socket_ != nullptr;
  }
  // The next request the player sent.
  std::optional<TTutorialMessage> NextRequest() {
    (void)QTest::qWaitFor(
        [this] {
          const QByteArray bytes = socket_->readAll();
          for (const std::string& frame : reader_.Feed(
                   std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
            if (auto record = zelmor::DecodeRecord(frame)) requests_.push_back(*record);
          return !requests_.empty();
        },
        3000);
    if (requests_.empty()) return std::nullopt;
    TTutorialMessage request = requests_.front();
    requests_.pop_front();
    return request;
  }
  void Send(const TTutorialMessage& record) {
    const auto bytes = zelmor::EncodeRecord(record);
    const std::string frame = zelmor::Frame(std::string_view(bytes.data(), bytes.size()));
    socket_->write(frame.data(), static_cast<qint64>(frame.size()));
    socket_->flush();
  }

 private:
  QLocalServer server_;
  QLocalSocket* socket_ = nullptr;
  zelmor::FrameReader reader_;
  std::deque<TTutorialMessage> requests_;
};

TTutorialMessage Control(const char* name) {
  TTutorialMessage request;
  request.Code = zelmor::kCodeControl;
  request.Name1 = "FObjet";
  request.Name2 = name;
  return request;
}

TEST(PlayerLink, AnAnswerThatComesAfterItsWaitIsNotTakenForTheNextRequest) {
  App();
  RawEditor editor;
  PlayerLink link;
  link.AnswerWaitMs = 100;
  ASSERT_TRUE(link.Connect(editor.Name(), 5000));
  ASSERT_TRUE(editor.Accept());

  std::vector<EditorAnswer> first, second, third;
  link.Ask(Control("A"), [&](const EditorAnswer& answer) { first.push_back(answer); });
  const auto a = editor.NextRequest();
  ASSERT_TRUE(a);
  // The editor is slow: the player gives up on the first request and asks the next.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !first.empty(); }, 3000));
  EXPECT_FALSE(first[0].Point);
  link.AnswerWaitMs = 3000;
  link.Ask(Control("B"), [&](const EditorAnswer& answer) { second.push_back(answer); });
  link.Ask(Control("C"), [&](const EditorAnswer& answer) { third.push_back(answer); });
  const auto b = editor.NextRequest();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Name2, "B");
  EXPECT_NE(a->Sequence, 0);
  EXPECT_NE(b->Sequence, a->Sequence);
  // Then the late answer to the first arrives, then the second's own, disabled.
  editor.Send(zelmor::AnswerRecord(a->Sequence, zelmor::kTargetFound, TutorialAnswer{11, 11}));
  editor.Send(zelmor::AnswerRecord(b->Sequence, zelmor::kTargetDisabled, TutorialAnswer{22, 22}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !second.empty(); }, 3000));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].Point, (TutorialAnswer{22, 22}));
  EXPECT_EQ(second[0].State, zelmor::kTargetDisabled);
  EXPECT_EQ(first.size(), 1u);

  // The third request, not on show: told so without a point, and without waiting.
  const auto c = editor.NextRequest();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Name2, "C");
  editor.Send(zelmor::AnswerRecord(c->Sequence, zelmor::kTargetHidden, TutorialAnswer{33, 33}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !third.empty(); }, 1000));
  EXPECT_FALSE(third[0].Point);
  EXPECT_EQ(third[0].State, zelmor::kTargetHidden);
}

// The colour of a screen pixel.
QColor ScreenPixel(QPoint point) {
  const QPixmap picture =
      QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1);
  return picture.toImage().pixelColor(0, 0);
}

TEST(PointerWindow, IsARingOnADisplayWithoutCompositor) {
  App();
  // A white window under the pointer: what shows through the ring's middle and around it.
  QWidget background(nullptr, Qt::FramelessWindowHint);
  background.setStyleSheet(QStringLiteral("background: white;"));
  background.setAutoFillBackground(true);
  background.setGeometry(200, 200, 200, 200);
  background.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
  PointerWindow pointer;
  const QPoint centre(300, 300);
  pointer.PointAt(centre);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pointer));
  const QRect ring = pointer.geometry();

  // The mask is a ring: its middle and its corners are not in it, its band is.
  const QRegion mask = pointer.mask();
  const QPoint local = centre - ring.topLeft();
  EXPECT_FALSE(mask.contains(local));
  EXPECT_FALSE(mask.contains(QPoint(1, 1)));
  EXPECT_TRUE(mask.contains(QPoint(local.x(), 3)));

  // And the screen shows it so: the white window through the middle and past the corners, red
  // on the band.
  auto isRed = [](const QColor& c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
  auto isWhite = [](const QColor& c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return isRed(ScreenPixel(QPoint(centre.x(), ring.top() + 4))); }, 3000));
  for (const QPoint inside : {centre, centre + QPoint(10, 10), centre - QPoint(12, 0)})
    EXPECT_TRUE(isWhite(ScreenPixel(inside))) << inside.x() << "," << inside.y();
  for (const QPoint corner : {ring.topLeft() + QPoint(1, 1), ring.bottomRight() - QPoint(1, 1)})
    EXPECT_TRUE(isWhite(ScreenPixel(corner))) << corner.x() << "," << corner.y();
  EXPECT_TRUE(isRed(ScreenPixel(QPoint(ring.left() + 3, centre.y()))));
}

}  // namespace
}  // namespace gidane
