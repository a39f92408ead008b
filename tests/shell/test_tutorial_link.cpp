// The tutorials of the editor: the menu from the language file, the launch, and the link with the
// tutorial player over its local socket. The player is the real gidane (started by the editor)
// or, for the byte-level cases, a raw peer of the socket.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QLocalSocket>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <tuple>

#include "platform/tutorial_protocol.h"
#include "platform/tutorial_server.h"
#include "settings/language_texts.h"
#include "shell/tutorial_link.h"
#include "shell_fixture.h"
#include "support/run_zelmor.h"

namespace zelmor::test {
namespace {

namespace fs = std::filesystem;

// The player binary is expected next to the zelmor executable.
fs::path Gidane() {
  return ZelmorExecutable().parent_path() / "gidane";
}

// Splits each trace line at tabs into fields; a missing file gives no lines, so waits can poll
// before the player has written anything. A line without a tab is one field and a trailing tab
// adds an empty last field, e.g. "a\tb\t" gives "a", "b" and "".
std::vector<std::vector<std::string>> TraceLines(const fs::path& file) {
  std::vector<std::vector<std::string>> lines;
  std::error_code error;
  if (!fs::exists(file, error)) return lines;
  std::istringstream text(ReadFile(file));
  std::string line;
  while (std::getline(text, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    lines.push_back(std::move(fields));
  }
  return lines;
}

// Counts trace lines whose first field equals first; the waits below use it to tell how far the
// player has got.
int CountLines(const fs::path& file, const std::string& first) {
  int count = 0;
  for (const auto& fields : TraceLines(file))
    if (!fields.empty() && fields[0] == first) ++count;
  return count;
}

// A peer of the editor's socket that speaks bytes: the player as far as the link can tell.
class RawPlayer {
 public:
  // Send frames an encoded record; SendBytes lets a test put any bytes on the socket, including
  // frames that are not records.
  void Send(const TTutorialMessage& record) {
    const auto bytes = EncodeRecord(record);
    SendBytes(zelmor::Frame(std::string_view(bytes.data(), bytes.size())));
  }
  void SendBytes(const std::string& bytes) {
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket.flush();
  }
  // Waits for the next answer or notice.
  std::optional<TutorialAnswer> Next(int ms = 2000) {
    (void)QTest::qWaitFor(
        [this] {
          Pump();
          return !answers.empty();
        },
        ms);
    // A timeout is no error here: with nothing queued the caller gets nullopt, which tests use to
    // check that no answer came.
    if (answers.empty()) return std::nullopt;
    TutorialAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Ask returns the oldest queued answer, so an answer left over from an earlier request would be
  // returned instead of this one's.
  std::optional<TutorialAnswer> Ask(const TTutorialMessage& record) {
    Send(record);
    return Next();
  }
  // Every frame returned by the reader is decoded both ways; one that decodes as an answer goes to
  // answers, one that decodes as a record goes to records.
  void Pump() {
    const QByteArray bytes = socket.readAll();
    for (const std::string& frame :
         reader.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
      if (auto answer = DecodeAnswer(frame)) answers.push_back(*answer);
      if (auto record = DecodeRecord(frame)) records.push_back(*record);
    }
  }

  // Public, so tests connect the socket and read the queued answers and records directly.
  QLocalSocket socket;
  FrameReader reader;
  std::deque<TutorialAnswer> answers;
  std::deque<TTutorialMessage> records;
};

// Sequence and State are left as TTutorialMessage initialises them; the numbered-request test sets
// Sequence itself.
TTutorialMessage Request(std::int32_t code, std::string name1, std::string name2 = {},
                         std::string name3 = {}, std::int32_t x = 0, std::int32_t y = 0) {
  TTutorialMessage message;
  message.Code = code;
  message.Name1 = std::move(name1);
  message.Name2 = std::move(name2);
  message.Name3 = std::move(name3);
  message.PercentX = x;
  message.PercentY = y;
  return message;
}

// The answers the link should give, worked out from a widget's own mapToGlobal.
QPoint CentreOf(const QWidget& widget) {
  // Corners come from mapToGlobal of (0, 0) and (width, height), so a 100-wide widget at x 40 has
  // its centre at (40 + 140) / 2 = 90.
  const QPoint a = widget.mapToGlobal(QPoint(0, 0));
  const QPoint b = widget.mapToGlobal(QPoint(widget.width(), widget.height()));
  return QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
}

// Multiplies before dividing and truncates toward zero, e.g. a 90-wide rect at left 10 and 33 %
// gives 10 + 2970 / 100.0 = 39.7, so 39; percentages above 100 or below 0 place the point outside
// the rect.
QPoint AtPercent(const QRect& r, int px, int py) {
  return QPoint(static_cast<int>(r.left() + static_cast<double>(r.width() * px) / 100.0),
                static_cast<int>(r.top() + static_cast<double>(r.height() * py) / 100.0));
}

// The centre as the link measures it: halves of left + right, right just past the last pixel.
QPoint LinkCentre(const QRect& r) {
  // QRect::right() is left + width - 1, so the edge used here is left + width: a rect at left 10
  // and 31 wide gives (20 + 31) / 2 = 25.
  return QPoint((2 * r.left() + r.width()) / 2, (2 * r.top() + r.height()) / 2);
}

// The whole widget in screen coordinates, from its mapped top-left corner and its size.
QRect OnScreen(const QWidget& widget) {
  return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// actionGeometry is relative to the menu, so only its corner is mapped to the screen and the size
// is kept.
QRect ItemOnScreen(const QMenu& menu, QAction* item) {
  const QRect rect = menu.actionGeometry(item);
  return QRect(menu.mapToGlobal(rect.topLeft()), rect.size());
}

class TutorialLinkTest : public ShellTest {
 protected:
  // Every test starts with the user options written before the editor starts and an empty
  // Didacticiel folder under the program folder, where WriteSim puts tutorials.
  void SetUp() override {
    ShellTest::SetUp();
    WriteUserOptions("1", kNoViews);
    trace_ = dir_ / "trace.txt";
    starts_ = dir_ / "starts.txt";
    fs::create_directories(program_ / "Didacticiel");
  }

  // Clearing the variable keeps a script set by one test from being used by the next.
  void TearDown() override {
    qunsetenv(kTutorialPlayerVariable);
    ShellTest::TearDown();
  }

  // Only non-empty lines count, so a trailing newline adds no entry.
  static std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::error_code error;
    if (!fs::exists(file, error)) return lines;
    std::istringstream text(ReadFile(file));
    for (std::string line; std::getline(text, line);)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }

  // The player the editor starts: a script that notes each start (its process id) and runs
  // `command`.
  void UsePlayer(const std::string& command) {
    // Each start appends its shell's process id to starts_, so Lines(starts_).size() counts
    // starts; cwd.txt is overwritten and holds the working folder of the latest start.
    const fs::path script = dir_ / "player.sh";
    WriteFile(script, "#!/bin/sh\necho $$ >> '" + starts_.string() + "'\npwd > '" +
                          (dir_ / "cwd.txt").string() + "'\n" + command + "\n");
    fs::permissions(script, fs::perms::owner_all);
    qputenv(kTutorialPlayerVariable, QByteArray::fromStdString(script.string()));
  }

  // exec replaces the shell with gidane, so the recorded process id is the player's own; "$@"
  // passes on the arguments the editor gives.
  void UseGidane(bool walk) {
    UsePlayer("exec '" + Gidane().string() + "' --trace '" + trace_.string() + "'" +
              (walk ? " --walk" : "") + " \"$@\"");
  }

  // A long connect timeout keeps a slow start of the real player from being treated as a player
  // that never connects.
  TFObjet& StartShown() {
    TFObjet& window = Start();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Controller().Tutorials().ConnectTimeoutMs = 15000;
    return window;
  }

  // qWaitFor keeps the event loop running while it polls, so the editor answers the player
  // meanwhile.
  bool WaitForTrace(const std::string& first, int count = 1, int ms = 15000) {
    return QTest::qWaitFor([&] { return CountLines(trace_, first) >= count; }, ms);
  }

  // Connects a raw peer as the player.
  void ConnectRaw(TFObjet& window, RawPlayer& player) {
    // No player program is started here, so the test makes the server listen itself; WaitForPlayer
    // then takes the raw socket as the player.
    TutorialServer& server = window.Controller().Tutorials().Server();
    ASSERT_TRUE(server.Listen(TutorialServer::CurrentName()));
    player.socket.connectToServer(server.FullServerName());
    ASSERT_TRUE(server.WaitForPlayer(5000));
    ASSERT_TRUE(window.Controller().Tutorials().PlayerKnown());
  }

  // data, when given, becomes the Tutorial tag's data attribute; the steps go between the tags
  // unchanged.
  fs::path WriteSim(const std::string& name, const std::string& steps,
                    const std::string& data = {}) {
    const fs::path file = program_ / "Didacticiel" / name;
    WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tutorial title=\"Essai\"" +
                        (data.empty() ? std::string() : " data=\"" + data + "\"") + ">\n" + steps +
                        "</Tutorial>\n");
    return file;
  }

  fs::path trace_;
  fs::path starts_;
};

TEST_F(TutorialLinkTest, TheFirstFrameBuildsTheMenuFromTheLanguageFile) {
  TFObjet& window = Start();
  auto* menu = window.findChild<QMenu*>("PopupMenu_Didacticiel");
  auto* button = window.findChild<QToolButton*>("ToolButton_Didacticiel");
  ASSERT_TRUE(menu && button);
  EXPECT_TRUE(menu->isEmpty());
  EXPECT_FALSE(button->isEnabled());
  // The first frame reads the language file: one action per Help\Count entry, each Help\n text
  // giving a path under the tutorials folder.
  Frame(0.1);
  const auto& list = window.Controller().Tutorials().TutorialList();
  ASSERT_EQ(static_cast<int>(menu->actions().size()),
            CountAtPath(window.Controller().Language(), "Help\\Count"));
  ASSERT_GE(list.size(), 3u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(menu->actions()[static_cast<qsizetype>(i)]->text().toStdString(), list[i].first);
    EXPECT_EQ(list[i].second,
              window.Controller().Shell().TutorialsFolder /
                  window.Controller().Language().TextAtPath("Help\\" + std::to_string(i + 1)));
  }
  EXPECT_TRUE(button->isEnabled());
}

TEST_F(TutorialLinkTest, MenuItemsFindTheirTutorialsAndOnlyDotSimGoesToThePlayer) {
  TFObjet& window = Start();
  TutorialLink& link = window.Controller().Tutorials();
  std::vector<fs::path> opened;
  // Files that are not player tutorials are recorded here instead of being handed on.
  link.OpenOther = [&opened](const fs::path& file) { opened.push_back(file); };
  UsePlayer("exit 0");
  // The script exits at once without connecting, so a short timeout keeps the test quick.
  link.ConnectTimeoutMs = 300;
  QMenu menu;
  // Four entries but three actions expected: the entry that climbs out of the folder makes no menu
  // item.
  MapTexts texts({{"Help\\Count", "4"},
                  {"Help\\1", "Intro\\Debut.sim"},
                  {"Help\\2", "Guide.pdf"},
                  {"Help\\3", "Cours.SIM"},
                  {"Help\\4", "../../etc/passwd"}});
  const fs::path folder = dir_ / "tutos";
  link.BuildTutorialMenu(menu, texts, folder);
  ASSERT_EQ(menu.actions().size(), 3);
  // Captions are file stems without folders or extension; the backslash in Intro\Debut.sim becomes
  // a folder step, as the path below shows.
  EXPECT_EQ(menu.actions()[0]->text(), "Debut");
  EXPECT_EQ(menu.actions()[1]->text(), "Guide");
  EXPECT_EQ(menu.actions()[2]->text(), "Cours");
  EXPECT_EQ(link.TutorialList()[0].second, folder / "Intro" / "Debut.sim");
  EXPECT_EQ(link.TutorialList()[1].second, folder / "Guide.pdf");

  // A caption the menu system decorated with "&" still finds its tutorial.
  menu.actions()[1]->setText("Gui&de");
  menu.actions()[1]->trigger();
  // The extension test minds the case: ".SIM" is for the desktop's program.
  menu.actions()[2]->trigger();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], folder / "Guide.pdf");
  EXPECT_EQ(opened[1], folder / "Cours.SIM");
  // Neither file started the player: the script recorded no start.
  EXPECT_TRUE(Lines(starts_).empty());

  // Lower case and an ampersand together still match Debut; this .sim file starts the player once
  // and goes nowhere near OpenOther.
  menu.actions()[0]->setText("&debut");
  menu.actions()[0]->trigger();
  EXPECT_EQ(Lines(starts_).size(), 1u);
  EXPECT_EQ(opened.size(), 2u);
  // Started in the program folder.
  EXPECT_EQ(fs::canonical(Lines(dir_ / "cwd.txt").at(0)), fs::canonical(program_));

  // Rebuilding with a count of zero clears both the actions and the list from the earlier build.
  link.BuildTutorialMenu(
      menu, MapTexts(std::map<std::string, std::string, std::less<>>{{"Help\\Count", "0"}}),
      folder);
  EXPECT_TRUE(menu.isEmpty());
  EXPECT_TRUE(link.TutorialList().empty());
}

TEST_F(TutorialLinkTest, GidaneIsAnsweredFromTheWidgetsOnTheScreen) {
  TFObjet& window = StartShown();
  UseGidane(true);
  auto* objets = window.findChild<QMenu*>("PopupMenu_Objet");
  auto* scene = window.findChild<QMenu*>("PopupMenu_Scene");
  ASSERT_TRUE(objets && scene);
  // The second item hidden: the third one's visible index is 1.
  window.findChild<QAction*>("mo_Sphere")->setVisible(false);
  // A sub-menu whose first two actions are hidden, so mnD comes second among its visible items.
  QMenu* sub = scene->addMenu("Sub");
  sub->setObjectName("SubMenu_Test");
  sub->menuAction()->setObjectName("mnSub");
  for (const char* name : {"mnA", "mnB", "mnC", "mnD"}) sub->addAction(name)->setObjectName(name);
  sub->actions()[0]->setVisible(false);
  sub->actions()[1]->setVisible(false);
  // PopupMenu_Objet is on show for the popup targets; PopupMenu_Scene is not, so its popup target
  // gets no answer.
  objets->popup(QPoint(300, 200));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(objets));

  // The trace records each target by request code and names: as the expected map shows, form is 1,
  // window 2, control 20, control with x and y 21, menu 22, submenu 23, popup 24 and popup with x
  // and y 25.
  const fs::path sim = WriteSim(
      "geometrie.sim",
      "<Step><Text>a</Text>\n"
      "<Target kind=\"form\" form=\"FObjet\"/>\n"
      "<Target kind=\"window\" form=\"FObjet\"/>\n"
      "<Target kind=\"control\" form=\"fobjet\" control=\"toolbutton_objet\"/>\n"
      "<Target kind=\"control\" form=\"FObjet\" control=\"FObjet\"/>\n"
      "<Target kind=\"control\" form=\"fobjet\" control=\"FObjet\"/>\n"
      "<Target kind=\"control\" form=\"FObjet\" control=\"CheckBox_Y\" x=\"0\" y=\"100\"/>\n"
      "<Target kind=\"control\" form=\"FObjet\" control=\"ComboBox1\" x=\"33\" y=\"67\"/>\n"
      "<Target kind=\"menu\" form=\"FObjet\" menu=\"PopupMenu_Objet\" item=\"mo_Cylindre\"/>\n"
      "<Target kind=\"submenu\" form=\"FObjet\" menu=\"mnSub\" item=\"mnD\"/>\n"
      "<Target kind=\"popup\" form=\"FObjet\" menu=\"PopupMenu_Objet\" item=\"mo_Cube\"/>\n"
      "<Target kind=\"popup\" form=\"FObjet\" menu=\"PopupMenu_Objet\" item=\"mo_Teapot\" "
      "x=\"10\" y=\"90\"/>\n"
      "<Target kind=\"popup\" form=\"FObjet\" menu=\"PopupMenu_Scene\" item=\"mnGrille\"/>\n"
      "<Target kind=\"control\" form=\"Form_Nowhere\" control=\"Button\"/>\n"
      "<Target kind=\"control\" form=\"FObjet\" control=\"mo_Cube\"/>\n"
      "</Step>\n");
  window.Controller().Tutorials().LaunchTutorial(sim);
  ASSERT_TRUE(WaitForTrace("end")) << ReadFile(trace_);

  using Key = std::tuple<std::string, std::string, std::string, std::string>;
  std::map<Key, QPoint> answered;
  std::vector<Key> unanswered;
  // answer lines carry code, form, control and item, then X and Y; none lines carry the same four
  // names.
  for (const auto& f : TraceLines(trace_)) {
    if (f[0] == "answer")
      answered[{f[1], f[2], f[3], f[4]}] = QPoint(std::stoi(f[5]), std::stoi(f[6]));
    if (f[0] == "none") unanswered.push_back({f[1], f[2], f[3], f[4]});
  }
  auto* button = window.findChild<QWidget*>("ToolButton_Objet");
  auto* box = window.findChild<QWidget*>("CheckBox_Y");
  auto* combo = window.findChild<QWidget*>("ComboBox1");
  const QRect boxRect = OnScreen(*box);
  // The window kind answers with the window's id in X and 0 in Y, and menu and submenu items with
  // 0 and the item's visible index, 1 for both here since hidden items are skipped.
  const std::map<Key, QPoint> expected = {
      {{"1", "FObjet", "", ""}, window.mapToGlobal(QPoint(0, 0))},
      {{"2", "FObjet", "", ""}, QPoint(static_cast<int>(window.winId()), 0)},
      {{"20", "fobjet", "toolbutton_objet", ""}, CentreOf(*button)},
      {{"20", "FObjet", "FObjet", ""}, CentreOf(window)},
      {{"21", "FObjet", "CheckBox_Y", ""},
       QPoint(boxRect.left(), boxRect.top() + boxRect.height())},
      {{"21", "FObjet", "ComboBox1", ""}, AtPercent(OnScreen(*combo), 33, 67)},
      {{"22", "FObjet", "PopupMenu_Objet", "mo_Cylindre"}, QPoint(0, 1)},
      {{"23", "FObjet", "mnSub", "mnD"}, QPoint(0, 1)},
      {{"24", "FObjet", "PopupMenu_Objet", "mo_Cube"},
       LinkCentre(ItemOnScreen(*objets, window.findChild<QAction*>("mo_Cube")))},
      {{"25", "FObjet", "PopupMenu_Objet", "mo_Teapot"},
       AtPercent(ItemOnScreen(*objets, window.findChild<QAction*>("mo_Teapot")), 10, 90)},
  };
  // Equal sizes together with every expected key found mean the answered set is exactly the
  // expected one.
  EXPECT_EQ(answered.size(), expected.size());
  for (const auto& [key, point] : expected) {
    const auto found = answered.find(key);
    ASSERT_NE(found, answered.end()) << std::get<0>(key) << " " << std::get<2>(key);
    EXPECT_EQ(found->second, point) << std::get<0>(key) << " " << std::get<2>(key);
  }
  // A hidden pop-up, a form that is not there, the same names in another case, and an action
  // where a control is asked: no answer.
  const std::vector<Key> silent = {{"20", "fobjet", "FObjet", ""},
                                   {"24", "FObjet", "PopupMenu_Scene", "mnGrille"},
                                   {"20", "Form_Nowhere", "Button", ""},
                                   {"20", "FObjet", "mo_Cube", ""}};
  // The none lines must come in the order of their targets in the step.
  EXPECT_EQ(unanswered, silent);
  objets->hide();
  // The player's end forgot it.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !window.Controller().Tutorials().PlayerKnown(); }, 5000));
}

TEST_F(TutorialLinkTest, ThePlayerSaysWhenTheStepsPlaceIsDisabledOrHidden) {
  TFObjet& window = StartShown();
  UseGidane(true);
  // A disabled and a hidden control; the missing NoSuchButton in step 2 adds no note of its own,
  // as the expected list shows.
  window.findChild<QWidget*>("ComboBox1")->setEnabled(false);
  window.findChild<QWidget*>("CheckBox_Y")->hide();
  const fs::path sim = WriteSim(
      "etat.sim",
      "<Step><Text>a</Text><Target kind=\"control\" form=\"FObjet\" control=\"ComboBox1\"/>"
      "</Step>\n"
      "<Step><Text>b</Text><Target kind=\"control\" form=\"FObjet\" control=\"CheckBox_Y\"/>"
      "<Target kind=\"control\" form=\"FObjet\" control=\"NoSuchButton\"/></Step>\n"
      "<Step><Text>c</Text><Target kind=\"control\" form=\"FObjet\" "
      "control=\"ToolButton_Objet\"/></Step>\n");
  window.Controller().Tutorials().LaunchTutorial(sim);
  ASSERT_TRUE(WaitForTrace("end")) << ReadFile(trace_);
  std::vector<std::string> seen;
  for (const auto& f : TraceLines(trace_))
    if (f[0] == "step" || f[0] == "note") seen.push_back(f[0] + " " + f[1]);
  EXPECT_EQ(seen, (std::vector<std::string>{"step 1", "note disabled", "step 2", "note hidden",
                                            "step 3"}));
}

TEST_F(TutorialLinkTest, ASecondTutorialGoesToTheRunningPlayerAndClosingTheEditorEndsIt) {
  TFObjet& window = StartShown();
  UseGidane(false);
  const fs::path first = WriteSim("un.sim",
                                  "<Step><Text>a</Text><Target kind=\"control\" form=\"FObjet\" "
                                  "control=\"ToolButton_Objet\"/></Step>\n");
  const fs::path second = WriteSim("deux.sim",
                                   "<Step><Text>b</Text><Target kind=\"control\" form=\"FObjet\" "
                                   "control=\"ComboBox1\"/></Step>\n");
  window.Controller().Tutorials().LaunchTutorial(first);
  // The first tutorial has placed its pointer before the second is launched, so the second goes to
  // a player already connected.
  ASSERT_TRUE(WaitForTrace("pointer")) << ReadFile(trace_);
  window.Controller().Tutorials().LaunchTutorial(second);
  ASSERT_TRUE(WaitForTrace("play", 2));
  // One start, one greeting and one script start: the second tutorial reused the running player.
  EXPECT_EQ(CountLines(trace_, "start"), 1);
  EXPECT_EQ(CountLines(trace_, "greeting"), 1);
  EXPECT_EQ(Lines(starts_).size(), 1u);
  const auto lines = TraceLines(trace_);
  // The greeting, the trace's second line, carries the editor's process id.
  EXPECT_EQ(lines[1], (std::vector<std::string>{"greeting", std::to_string(::getpid())}));

  // F5 held in the editor tells the player on every frame.
  window.Controller().Keys().Press(Qt::Key_F5);
  Frame(0.1);
  Frame(0.2);
  window.Controller().Keys().Release(Qt::Key_F5);
  Frame(0.3);
  ASSERT_TRUE(WaitForTrace("f5", 2));
  // The extra wait gives a third notice time to arrive; only the two frames with F5 held may send
  // one.
  QTest::qWait(200);
  EXPECT_EQ(CountLines(trace_, "f5"), 2);

  // Closing the editor must make the player see its link lost once and then exit.
  window.close();
  ASSERT_TRUE(WaitForTrace("exit")) << ReadFile(trace_);
  EXPECT_EQ(CountLines(trace_, "lost"), 1);
}

TEST_F(TutorialLinkTest, APlayerThatNeverConnectsLeavesTheEditorWorkingAndIsTriedAgain) {
  TFObjet& window = Start();
  // The script sleeps without connecting, so the launch waits out the whole connect timeout.
  UsePlayer("exec sleep 5");
  TutorialLink& link = window.Controller().Tutorials();
  link.ConnectTimeoutMs = 1000;
  const fs::path sim = WriteSim("un.sim", "<Step><Text>a</Text></Step>\n");
  QElapsedTimer clock;
  clock.start();
  link.LaunchTutorial(sim);
  // LaunchTutorial blocks: at least 900 of the 1000 ms asked for pass before it returns.
  EXPECT_GE(clock.elapsed(), 900);
  EXPECT_FALSE(link.PlayerKnown());
  // The person is told, by the program's name, in the language's words.
  const std::string script = (dir_ / "player.sh").string();
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_NE(dialogs_.Messages()[0].find(script), std::string::npos) << dialogs_.Messages()[0];
  EXPECT_NE(dialogs_.Messages()[0].find("tutorial player"), std::string::npos);
  // After the failure the server no longer listens, no override cursor is left, and after the next
  // frame the shell's StartingOrClosing flag is clear.
  EXPECT_FALSE(link.Server().IsListening());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  Frame(0.5);
  EXPECT_FALSE(window.Controller().Shell().StartingOrClosing);
  // A second launch starts the program again rather than remembering the failure.
  link.LaunchTutorial(sim);
  EXPECT_EQ(Lines(starts_).size(), 2u);
  EXPECT_FALSE(link.PlayerKnown());

  // A player program that cannot be started at all.
  qputenv(kTutorialPlayerVariable, QByteArray::fromStdString((dir_ / "nothing").string()));
  link.LaunchTutorial(sim);
  EXPECT_FALSE(link.PlayerKnown());
  EXPECT_FALSE(link.Server().IsListening());
  // Messages go from one to three: the second launch reported the timeout again and this one names
  // the program that could not start.
  ASSERT_EQ(dialogs_.Messages().size(), 3u);
  EXPECT_NE(dialogs_.Messages()[2].find((dir_ / "nothing").string()), std::string::npos);
}

TEST_F(TutorialLinkTest, AMalformedTutorialIsReportedByItsLineAndThePlayerEnds) {
  TFObjet& window = StartShown();
  UseGidane(true);
  const fs::path sim = WriteSim("faux.sim",
                                "<Step><Text>a</Text>\n"
                                "<Target kind=\"control\" form=\"FObjet\"/>\n</Step>\n");
  window.Controller().Tutorials().LaunchTutorial(sim);
  ASSERT_TRUE(WaitForTrace("error")) << ReadFile(trace_);
  for (const auto& f : TraceLines(trace_)) {
    if (f[0] == "error") {
      EXPECT_EQ(f[1], sim.string() + ", line 4: <Target> needs a control attribute");
    }
  }
  // It closes cleanly: the editor is told and forgets it.
  ASSERT_TRUE(WaitForTrace("exit"));
  // The malformed tutorial still leaves exactly one end line in the trace.
  EXPECT_EQ(CountLines(trace_, "end"), 1);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !window.Controller().Tutorials().PlayerKnown(); }, 5000));
}

TEST_F(TutorialLinkTest, RecordsOfTheRawSocket) {
  TFObjet& window = StartShown();
  TutorialLink& link = window.Controller().Tutorials();
  RawPlayer player;
  ConnectRaw(window, player);
  const auto corner = window.mapToGlobal(QPoint(0, 0));
  const TutorialAnswer expected{corner.x(), corner.y()};

  // Frames of a wrong size, unknown codes and names: no answer, and the link stays up.
  player.SendBytes(zelmor::Frame("short"));
  // Besides the short frame, a frame of answer size, one a byte longer than a record and one of
  // 70000 bytes are each ignored.
  player.SendBytes(zelmor::Frame(std::string(kTutorialAnswerSize, '\0')));
  player.SendBytes(zelmor::Frame(std::string(kTutorialRecordSize + 1, '\1')));
  player.SendBytes(zelmor::Frame(std::string(70000, '\2')));
  player.Send(Request(99, "FObjet", "ToolButton_Objet"));
  player.Send(Request(20, "FObjet", "NoSuchButton"));
  player.Send(Request(22, "FObjet", "ToolButton_Objet", "mo_Cube"));  // not a menu
  player.Send(Request(-2, "FObjet"));
  // The first answer must be for this request, so none of the requests sent before it was
  // answered.
  EXPECT_EQ(player.Ask(Request(1, "FObjet")), expected);
  // A pause and one more read make sure no late answer follows.
  QTest::qWait(100);
  player.Pump();
  EXPECT_TRUE(player.answers.empty());
  EXPECT_TRUE(link.PlayerKnown());

  // Code 10: the data folder, absolute with a trailing separator, and the open dialogs start
  // there without moving the files folder.
  player.Send(Request(10, "Fichiers"));
  // The folder is set once the request has been read, so the test polls for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !link.TutorialDataFolder().empty(); }, 2000));
  // Appending an empty element to the canonical path gives the trailing separator.
  EXPECT_EQ(link.TutorialDataFolder(), fs::canonical(program_ / "Fichiers") / "");
  const fs::path filesFolder = window.Session().Options.FilesFolder;
  const fs::path world = program_ / "Fichiers" / "monde.bjt";
  WriteFile(world,
            "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n<NbObjets>0</NbObjets>\r\n<Objets>\r\n"
            "</Objets>\r\n</FichierZelmor>\r\n");
  dialogs_.Queue(world);
  window.Controller().OpenCommand("mnouvrirtout1");
  ASSERT_EQ(dialogs_.FileRequests().size(), 1u);
  // The open command's file request starts in the tutorial data folder, while FilesFolder keeps
  // its value and no message appears.
  EXPECT_EQ(dialogs_.FileRequests()[0].initialFolder, link.TutorialDataFolder());
  EXPECT_TRUE(dialogs_.Messages().empty());
  EXPECT_EQ(window.Session().Options.FilesFolder, filesFolder);
  // An unknown name gives the current working folder with a trailing separator, as DataFolderOf
  // does for absent.
  player.Send(Request(10, "nowhere"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return link.TutorialDataFolder() == fs::current_path() / ""; }, 2000));
  // A name that climbs out of the program folder leaves no folder: the dialogs start in the
  // files folder again.
  player.Send(Request(10, "Fichiers"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return link.TutorialDataFolder() != fs::current_path() / ""; }, 2000));
  player.Send(Request(10, "../.."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return link.TutorialDataFolder().empty(); }, 2000));

  // F5 while held, framed as the notice.
  window.Controller().Keys().Press(Qt::Key_F5);
  Frame(0.1);
  window.Controller().Keys().Release(Qt::Key_F5);
  // Only the frame with F5 down sends a notice, an answer made of kF5NoticeX and kF5NoticeY; the
  // next frame sends none.
  EXPECT_EQ(player.Next(), (TutorialAnswer{kF5NoticeX, kF5NoticeY}));
  Frame(0.2);
  EXPECT_FALSE(player.Next(200));

  // The player ends: forgotten, its folder emptied, its socket closed.
  player.Send(Request(0, ""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !link.PlayerKnown(); }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return link.TutorialDataFolder().empty(); }, 2000));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return player.socket.state() == QLocalSocket::UnconnectedState; }, 2000));
  // Nothing is listening any more, and notices go nowhere.
  link.SendF5Notice();
  // SendF5Notice with no player must not make the server listen again.
  EXPECT_FALSE(link.Server().IsListening());
}

TEST_F(TutorialLinkTest, PercentagesBeyondAThousandAreNotAnswered) {
  TFObjet& window = StartShown();
  RawPlayer player;
  ConnectRaw(window, player);
  auto* combo = window.findChild<QWidget*>("ComboBox1");
  const QRect rect = OnScreen(*combo);
  const QPoint corner = window.mapToGlobal(QPoint(0, 0));
  struct Case {
    std::int32_t x, y;
    bool answered;
  };
  // 1000 and -1000 in either axis are answered at AtPercent; 1001, -1001 and the int32 extremes
  // are not, so the first answer is then the corner request's.
  for (const Case& c :
       {Case{1000, -1000, true}, Case{-1000, 1000, true}, Case{1001, 0, false},
        Case{0, -1001, false}, Case{std::numeric_limits<std::int32_t>::max(), 0, false},
        Case{0, std::numeric_limits<std::int32_t>::min(), false}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // Each request is followed by one for the window's corner: requests are answered in order,
    // so the first answer tells whether the percentages were.
    player.Send(Request(21, "FObjet", "ComboBox1", {}, c.x, c.y));
    const auto answer = player.Ask(Request(1, "FObjet"));
    ASSERT_TRUE(answer);
    if (c.answered) {
      // An answered case leaves the corner answer queued after it, which Next must return.
      EXPECT_EQ(QPoint(answer->X, answer->Y), AtPercent(rect, c.x, c.y));
      EXPECT_EQ(player.Next(), (TutorialAnswer{corner.x(), corner.y()}));
    } else {
      // Unanswered: the corner answer came first.
      EXPECT_EQ(QPoint(answer->X, answer->Y), corner);
    }
  }
  // The same for a pop-up menu's item.
  auto* objets = window.findChild<QMenu*>("PopupMenu_Objet");
  objets->popup(QPoint(300, 200));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(objets));
  // 1001 in Y is past the limit, so only the corner comes back; the same item at 1000 is answered.
  player.Send(Request(25, "FObjet", "PopupMenu_Objet", "mo_Cube", 50, 1001));
  EXPECT_EQ(player.Ask(Request(1, "FObjet")), (TutorialAnswer{corner.x(), corner.y()}));
  const QRect item = ItemOnScreen(*objets, window.findChild<QAction*>("mo_Cube"));
  const auto answer = player.Ask(Request(25, "FObjet", "PopupMenu_Objet", "mo_Cube", 50, 1000));
  ASSERT_TRUE(answer);
  EXPECT_EQ(QPoint(answer->X, answer->Y), AtPercent(item, 50, 1000));
  objets->hide();
}

// Whatever the editor finds for a numbered request, in an answer record with the number.
TEST_F(TutorialLinkTest, NumberedRequestsGetTheirNumberAndWhatWasFound) {
  TFObjet& window = StartShown();
  RawPlayer player;
  ConnectRaw(window, player);
  auto* button = window.findChild<QWidget*>("ToolButton_Objet");
  auto* combo = window.findChild<QWidget*>("ComboBox1");
  auto* box = window.findChild<QWidget*>("CheckBox_Y");
  // One control disabled, one hidden and one menu item disabled, so the records cover found,
  // disabled, hidden and missing.
  combo->setEnabled(false);
  box->hide();
  auto* objets = window.findChild<QMenu*>("PopupMenu_Objet");
  QAction* cube = window.findChild<QAction*>("mo_Cube");
  QAction* teapot = window.findChild<QAction*>("mo_Teapot");
  cube->setEnabled(false);
  objets->popup(QPoint(300, 200));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(objets));

  struct Case {
    TTutorialMessage request;
    TargetState state;
    std::optional<QPoint> point;
  };
  // A hidden or missing target answers at (0, 0) while a disabled one still gives its place; 5000
  // % is past the limit and counts as missing, as does the unknown code 77.
  const std::vector<Case> cases = {
      {Request(20, "FObjet", "ToolButton_Objet"), kTargetFound, CentreOf(*button)},
      {Request(20, "FObjet", "ComboBox1"), kTargetDisabled, CentreOf(*combo)},
      {Request(21, "FObjet", "ComboBox1", {}, 0, 0), kTargetDisabled, OnScreen(*combo).topLeft()},
      {Request(20, "FObjet", "CheckBox_Y"), kTargetHidden, std::nullopt},
      {Request(20, "FObjet", "NoSuchButton"), kTargetMissing, std::nullopt},
      {Request(21, "FObjet", "ToolButton_Objet", {}, 5000, 0), kTargetMissing, std::nullopt},
      {Request(24, "FObjet", "PopupMenu_Objet", "mo_Cube"), kTargetDisabled,
       LinkCentre(ItemOnScreen(*objets, cube))},
      {Request(24, "FObjet", "PopupMenu_Objet", "mo_Teapot"), kTargetFound,
       LinkCentre(ItemOnScreen(*objets, teapot))},
      {Request(24, "FObjet", "PopupMenu_Scene", "mnGrille"), kTargetMissing, std::nullopt},
      {Request(77, "FObjet"), kTargetMissing, std::nullopt},
  };
  // Asked all at once: each answer comes in order, with its own number.
  std::int32_t sequence = 1000;
  // Sequence numbers run 1001 to 1010, one per case in order.
  for (Case c : cases) {
    c.request.Sequence = ++sequence;
    player.Send(c.request);
  }
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        player.Pump();
        return player.records.size() >= cases.size();
      },
      3000));
  // Numbered requests come back as full records with code kCodeAnswer, never as short answers.
  EXPECT_TRUE(player.answers.empty());
  ASSERT_EQ(player.records.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const TTutorialMessage& record = player.records[i];
    EXPECT_EQ(record.Code, kCodeAnswer);
    EXPECT_EQ(record.Sequence, 1001 + static_cast<std::int32_t>(i));
    EXPECT_EQ(record.State, cases[i].state);
    const QPoint point = cases[i].point.value_or(QPoint(0, 0));
    EXPECT_EQ(QPoint(record.PercentX, record.PercentY), point);
  }
  objets->hide();
}

TEST_F(TutorialLinkTest, TheSocketIsForThisUserOnly) {
  TFObjet& window = Start();
  TutorialServer& server = window.Controller().Tutorials().Server();
  ASSERT_TRUE(server.Listen(TutorialServer::CurrentName()));
  const std::string path = server.FullServerName().toStdString();
  // The socket path holds both the user id and the process id, so each editor of each user has its
  // own.
  EXPECT_NE(path.find(std::to_string(::getuid())), std::string::npos);
  EXPECT_NE(path.find(std::to_string(::getpid())), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, ::getuid());
  // No group or other permission bits, so only the owner may connect.
  EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;

  if (::getuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
  // A process of another user tries to connect.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit 3 when the user change fails, so a failed change is not mistaken for a refused connect.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::_exit(connected == 0 ? 1 : (errno == EACCES ? 0 : 2));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: connected, 2: another error, 3: no user change";
  // The refused connection left no player behind.
  EXPECT_FALSE(server.HasPlayer());
  // The same user can.
  RawPlayer player;
  player.socket.connectToServer(server.FullServerName());
  EXPECT_TRUE(server.WaitForPlayer(2000));
}

TEST(TutorialPaths, LongPathsAndDataFolders) {
  const fs::path program = fs::path("/opt") / std::string(100, 'p');
  // A path inside the program folder that fits a record is passed whole.
  EXPECT_EQ(PlayerPath(program / "Didacticiel" / "a.sim", program),
            (program / "Didacticiel" / "a.sim").string());
  // Too long for a record: relative to the player's working folder, the program folder.
  const fs::path deep = program / std::string(150, 'd') / "a.sim";
  EXPECT_EQ(PlayerPath(deep, program), (fs::path(std::string(150, 'd')) / "a.sim").string());
  const fs::path elsewhere = fs::path("/home") / std::string(300, 'h') / "a.sim";
  // A long path outside the program folder cannot be made relative and is cut to its first 255
  // characters.
  EXPECT_EQ(PlayerPath(elsewhere, program), elsewhere.string().substr(0, 255));
  // Only a lower-case .sim ending counts, and only as the last extension.
  EXPECT_TRUE(IsPlayerTutorial("a.sim"));
  EXPECT_FALSE(IsPlayerTutorial("a.SIM"));
  EXPECT_FALSE(IsPlayerTutorial("a.sim.pdf"));
}

TEST(TutorialPaths, TheDataFolderStaysInsideTheProgramFolder) {
  TempDir dir;
  const fs::path program = dir / "program";
  fs::create_directories(program / "Fichiers" / "Monde");
  fs::create_directories(dir / "outside");
  // inner is a link inside the program folder to Fichiers and is accepted; away leads from
  // Fichiers to a folder outside and is refused.
  fs::create_directory_symlink(program / "Fichiers", program / "inner");
  fs::create_directory_symlink(dir / "outside", program / "Fichiers" / "away");
  const fs::path files = fs::canonical(program / "Fichiers") / "";
  // An absent name gives the working folder with a trailing separator.
  const std::vector<std::pair<std::string, fs::path>> cases = {
      {"Fichiers", files},
      {"inner", files},
      {"Fichiers/Monde", fs::canonical(program / "Fichiers" / "Monde") / ""},
      // Tutorials of the older platform separate folders with backslashes.
      {"Fichiers\\Monde", fs::canonical(program / "Fichiers" / "Monde") / ""},
      {"absent", fs::current_path() / ""},
  };
  for (const auto& [name, folder] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DataFolderOf(program, name), folder);
  }
  // Names with a .. step are refused even when they land inside, e.g. Fichiers/Monde/.. and
  // ../program/Fichiers, as are absolute names and paths through away, whose link leads outside.
  for (const std::string& name :
       std::vector<std::string>{"..", "../outside", "Fichiers/../../outside", "/", "/Fichiers",
                                (dir / "outside").string(), "Fichiers/away", "inner/away",
                                "Fichiers/away/..", "../program/Fichiers", "Fichiers/Monde/..",
                                "..\\outside", "Fichiers\\..\\..\\outside"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DataFolderOf(program, name), fs::path());
  }
}

}  // namespace
}  // namespace zelmor::test
