// Random sessions of the real editor: the main window, its views, the scene menu, the properties
// dialog and the animation window driven by the events a person makes, in random order, with
// the editor's invariants checked after every action.
//
// ZELMOR_RANDOM_SEED=<n> replays the run that printed that seed (a failure names the seed of its
// sequence and lists its actions); ZELMOR_RANDOM_ACTIONS=<n> runs that many actions in all
// (sequences of kSequenceLength each).

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "animation/obj_animations.h"
#include "animation/world_file_animations.h"
#include "editing/drag.h"
#include "editing/editor_session.h"
#include "editing/file_commands.h"
#include "editing/scene_commands.h"
#include "editing/selection.h"
#include "editing/session_writes.h"
#include "editing/world_edits.h"
#include "forms/animation_tree_model.h"
#include "forms/form_anim.h"
#include "persistence/material_library_record.h"
#include "persistence/world_files.h"
#include "persistence/xml_document.h"
#include "scene/camera.h"
#include "scene/component_stream.h"
#include "scene/object_streaming.h"
#include "shell/autosave.h"
#include "shell/outside_events.h"
#include "shell_fixture.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;

constexpr int kSequenceLength = 60;
// Default total: a few sequences, about a minute with the sanitizers.
constexpr int kDefaultActions = 300;
// The whole history is walked back and forth this often, and at the end of every sequence.
constexpr int kFullCheckEvery = 8;

std::optional<long long> EnvNumber(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return std::nullopt;
  return std::strtoll(text, nullptr, 10);
}

// Qt's complaint at every caption the editor sets (its titles carry no "[*]"): said once.
void QuietCaptions(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  static bool told = false;
  if (text.contains(QStringLiteral("'[*]' placeholder"))) {
    if (std::exchange(told, true)) return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(engine_) < p; }
  double Real(double a, double b) { return std::uniform_real_distribution<double>(a, b)(engine_); }
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
  }

 private:
  std::mt19937_64 engine_;
};

// Pictures named by their file names only, while it lives: a recovered world names the copies
// kept with its recovery copy.
class PictureNamesOnly {
 public:
  explicit PictureNamesOnly(TGLBaseSceneObject& world) { Visit(world); }
  ~PictureNamesOnly() {
    for (auto& [material, name] : kept_) material->Texture.PictureFileName = name;
  }
  PictureNamesOnly(const PictureNamesOnly&) = delete;
  PictureNamesOnly& operator=(const PictureNamesOnly&) = delete;

 private:
  void Visit(TGLBaseSceneObject& object) {
    if (auto* custom = dynamic_cast<TGLCustomSceneObject*>(&object)) {
      std::string& name = custom->Material.Texture.PictureFileName;
      if (!name.empty()) {
        kept_.emplace_back(&custom->Material, name);
        name = fs::path(name).filename().string();
      }
    }
    for (const auto& child : object.Children()) Visit(*child);
  }
  std::vector<std::pair<TGLMaterial*, std::string>> kept_;
};

// The objects (without the selection marks) and the material library.
std::string ObjectBytes(EditorSession& session) {
  std::string bytes;
  std::vector<TGLBaseSceneObject*> marked;
  for (TGLBaseSceneObject* o : Write(session).Selected().Objects())
    if (o->ShowAxes) {
      o->ShowAxes = false;
      marked.push_back(o);
    }
  for (const auto& child : Write(session).World().Children()) bytes += WriteObjectStream(*child);
  for (TGLBaseSceneObject* o : marked) o->ShowAxes = true;
  bytes += WriteComponentStream(MaterialLibraryToRecord(Write(session).Scene().GLMaterialLibrary1));
  return bytes;
}

// What undo must give back: the objects, the material library and the animations.
std::string WorldBytes(EditorSession& session) {
  TGmXML document;
  Write(session).Animations().WriteXml(document);
  return ObjectBytes(session) + "\n" + document.XmlText();
}

// The first difference of two byte strings, for the failure message.
std::string Difference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  auto excerpt = [at](const std::string& s) {
    const std::size_t from = at > 40 ? at - 40 : 0;
    std::string out;
    for (char c : s.substr(from, 100)) out += (c >= 32 && c < 127) ? c : '.';
    return out;
  };
  std::ostringstream text;
  text << "sizes " << a.size() << " and " << b.size() << ", first difference at " << at << ":\n  "
       << excerpt(a) << "\n  " << excerpt(b);
  return text.str();
}

// Frame states are read back by their first three components (the fourth is put back when a
// state is applied): the saved text of a state's vectors without their fourth.
std::string ThreeComponents(const std::string& bytes) {
  static const std::regex fourth("\\|[^|<]*</(Position|Direction|Up|Scale|Couleur)>");
  return std::regex_replace(bytes, fourth, "</$1>");
}

bool InWorld(TGLBaseSceneObject& world, const TGLBaseSceneObject* object) {
  for (const TGLBaseSceneObject* o = object; o; o = o->Parent())
    if (o == &world) return true;
  return false;
}

// The person at the screen: answers every question the editor asks through the Dialogs
// interface at random (from the sequence's generator, so a seed replays the answers), and
// writes each question and answer into the action log. `Inside` runs while a question is up.
class RandomDialogs : public Dialogs {
 public:
  RandomDialogs(fs::path folder, std::vector<fs::path> models, fs::path picture)
      : folder_(std::move(folder)), models_(std::move(models)), picture_(std::move(picture)) {}

  Random* random = nullptr;
  std::vector<std::string>* log = nullptr;
  std::function<void()> inside;
  // Answers the next questions of these kinds must have: a check that needs a given answer.
  std::optional<bool> forcedYesNo;
  std::optional<std::optional<bool>> forcedSaveQuestion;
  std::optional<fs::path> forcedOpen;
  std::vector<std::string> messages;
  std::vector<fs::path> worlds;  // files saved so far, offered by the open dialogs

  void Message(const std::string& text) override {
    Inside();
    messages.push_back(text);
    Log("  message: " + text);
  }
  bool YesNo(const std::string& text) override {
    Inside();
    const bool yes = forcedYesNo ? *std::exchange(forcedYesNo, std::nullopt) : random->Chance(0.6);
    Log("  yes/no '" + text + "': " + (yes ? "yes" : "no"));
    return yes;
  }
  std::optional<bool> YesNoCancel(const std::string& text) override {
    Inside();
    std::optional<bool> answer;
    if (forcedSaveQuestion) {
      answer = *std::exchange(forcedSaveQuestion, std::nullopt);
    } else {
      const int k = random->Below(4);
      if (k < 2) answer = false;
      if (k == 2) answer = true;
    }
    Log("  yes/no/cancel '" + text + "': " + (answer ? (*answer ? "yes" : "no") : "cancel"));
    return answer;
  }
  std::optional<fs::path> OpenFile(const FileDialogRequest& request) override {
    Inside();
    std::vector<fs::path> offered;
    if (request.filter.find(".stl") != std::string::npos) {
      offered = models_;
    } else {
      for (const fs::path& world : worlds)
        if (request.filter.find("*" + world.extension().string()) != std::string::npos)
          offered.push_back(world);
    }
    std::optional<fs::path> answer;
    if (forcedOpen)
      answer = *std::exchange(forcedOpen, std::nullopt);
    else if (random->Chance(0.05))
      answer = folder_ / "missing.bjt";
    else if (!offered.empty() && random->Chance(0.85))
      answer = random->Pick(offered);
    Log("  open '" + request.title + "': " + (answer ? answer->filename().string() : "cancel"));
    return answer;
  }
  std::optional<fs::path> SaveFile(const FileDialogRequest& request) override {
    Inside();
    std::optional<fs::path> answer;
    if (!random->Chance(0.1)) {
      const std::string ext = request.defaultExtension.empty() ? ".bjt" : request.defaultExtension;
      answer = folder_ / ("saved" + std::to_string(random->Below(4)) + ext);
    }
    Log("  save '" + request.title + "': " + (answer ? answer->filename().string() : "cancel"));
    return answer;
  }
  std::optional<fs::path> Folder(const std::string& title, const fs::path&) override {
    Inside();
    Log("  folder '" + title + "': cancel");
    return std::nullopt;
  }
  std::optional<Rgba8> Colour(const Rgba8&) override {
    Inside();
    if (random->Chance(0.2)) {
      Log("  colour: cancel");
      return std::nullopt;
    }
    const Rgba8 c{static_cast<std::uint8_t>(random->Below(256)),
                  static_cast<std::uint8_t>(random->Below(256)),
                  static_cast<std::uint8_t>(random->Below(256)), 255};
    Log("  colour: " + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
    return c;
  }
  std::optional<fs::path> PictureFile(const FileDialogRequest&) override {
    Inside();
    std::optional<fs::path> answer;
    const int k = random->Below(5);
    if (k < 3) answer = picture_;
    if (k == 3) answer = folder_ / "no_picture.bmp";
    Log("  picture: " + (answer ? answer->filename().string() : std::string("cancel")));
    return answer;
  }
  std::optional<std::string> InputText(const std::string& title, const std::string&,
                                       const std::string& initial) override {
    Inside();
    std::optional<std::string> answer;
    const int k = random->Below(6);
    if (k == 0) answer = "";
    if (k == 1) answer = initial;
    if (k >= 2 && k <= 4) answer = "Name" + std::to_string(random->Below(5));
    Log("  input '" + title + "': " + (answer ? "'" + *answer + "'" : std::string("cancel")));
    return answer;
  }
  std::optional<int> Slider(const SliderRequest& request) override {
    Inside();
    int position = request.position;
    std::string moves;
    if (request.changed) request.changed(position);
    for (int i = random->Below(6); i > 0; --i) {
      position = random->Below(101);
      moves += " " + std::to_string(position);
      if (request.changed) request.changed(position);
    }
    const bool escape = random->Chance(0.3);
    Log("  slider '" + request.caption + "':" + moves + (escape ? " escape" : " enter"));
    if (escape) return std::nullopt;
    return position;
  }
  std::optional<double> Number(const NumberRequest& request) override {
    Inside();
    double value = request.value;
    std::string typed;
    if (request.changed) request.changed(value);
    for (int i = random->Below(4); i > 0; --i) {
      value =
          std::round(random->Real(request.minimum, request.maximum) / request.step) * request.step;
      value = std::clamp(value, request.minimum, request.maximum);
      typed += " " + std::to_string(value);
      if (request.changed) request.changed(value);
    }
    const bool ok = random->Chance(0.7);
    Log("  number '" + request.caption + "':" + typed + (ok ? " ok" : " cancel"));
    if (!ok) return std::nullopt;
    return value;
  }
  std::optional<int> Duration(const std::string& caption, int initial) override {
    Inside();
    const int value = random->Chance(0.3) ? initial : 10 + random->Below(3000);
    Log("  duration '" + caption + "': " + std::to_string(value));
    return value;
  }
  std::optional<int> NextAnimation(const NextAnimationRequest& request) override {
    Inside();
    std::optional<int> answer;
    if (!request.names.empty() && random->Chance(0.7))
      answer = random->Below(static_cast<int>(request.names.size()));
    Log("  next animation: " + (answer ? std::to_string(*answer) : std::string("cancel")));
    return answer;
  }

 private:
  // The editor's real questions are modal windows: `inside` runs while one is up, as a second
  // start would hand a file over while the person reads the question.
  void Inside() {
    if (!inside) return;
    std::function<void()> action = std::exchange(inside, nullptr);
    QDialog question;
    question.setModal(true);
    QTimer::singleShot(0, &question, [&] {
      action();
      question.reject();
    });
    question.exec();
  }
  void Log(const std::string& line) {
    if (log) log->push_back(line);
  }
  fs::path folder_;
  std::vector<fs::path> models_;
  fs::path picture_;
};

// Sees the world replaced (new, open, hand-over, recovery): the history starts over there.
class ResetWatch : public ChangeListener {
 public:
  void WorldReset() override { reset = true; }
  bool reset = false;
};

void Send(QWidget& viewer, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
  QMouseEvent event(type, QPointF(at), QPointF(viewer.mapToGlobal(at)), button, held, modifiers);
  QCoreApplication::sendEvent(&viewer, &event);
}

// The kind of each action: whether it may change the world without an undo step (animation
// nodes chosen and playback place the objects as the frames say; the world is replaced).
enum class Kind { Edit, Unstepped };

class RandomSessions : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    qInstallMessageHandler(QuietCaptions);
    folder_ = dir_ / "files";
    fs::create_directories(folder_);
    for (const char* model : {"quad_binary.stl", "tetra_ascii.stl", "two_groups.obj"})
      fs::copy_file(fs::path(ZELMOR_TEST_DATA) / "models" / model, folder_ / model);
    fs::copy_file(fs::path(ZELMOR_TEST_DATA) / "models" / "two_groups.mtl",
                  folder_ / "two_groups.mtl");
    picture_ = folder_ / "checker.bmp";
    QImage image(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) image.setPixel(x, y, ((x ^ y) & 4) ? 0xFF2040C0 : 0xFFF0E020);
    ASSERT_TRUE(image.save(QString::fromStdString(picture_.string())));
    std::vector<fs::path> models{folder_ / "quad_binary.stl", folder_ / "tetra_ascii.stl"};
    models.push_back(folder_ / "two_groups.obj");
    answers_ = std::make_unique<RandomDialogs>(folder_, models, picture_);
    answers_->log = &log_;
    WriteUserOptions("0", "");  // perspective, front and left views open
  }

  void TearDown() override {
    qInstallMessageHandler(nullptr);
    if (window_) window_->Session().Events().Unsubscribe(watch_);
    ShellTest::TearDown();
  }

  // A new editor on the same folders, answered by the random person.
  TFObjet& StartEditor() {
    if (window_) window_->Session().Events().Unsubscribe(watch_);
    window_ = std::make_unique<TFObjet>([&] {
      ShellEnvironment environment = Environment(1280);
      environment.UserDialogs = answers_.get();
      return environment;
    }());
    window_->Session().Events().Subscribe(watch_);
    window_->show();
    window_->Controller().Outside().RunWhenIdle();
    Settle();
    ResetBase();
    return *window_;
  }

  TFObjet& W() { return *window_; }
  EditorSession& S() { return window_->Session(); }

  // Lets the event loop and two frames of the editor's loop run.
  void Settle() {
    QCoreApplication::processEvents();
    for (int i = 0; i < 2; ++i) {
      Frame(now_ + 0.04);
      QCoreApplication::processEvents();
    }
  }

  void ResetBase() {
    base_ = WorldBytes(S());
    unstepped_ = false;
    clean_ = S().IsModified() ? -1 : 0;
    watch_.reset = false;
  }

  void Log(const std::string& line) { log_.push_back(line); }

  std::string Where() const {
    std::ostringstream text;
    text << "seed " << seed_ << " (replay: ZELMOR_RANDOM_SEED=" << seed_ << "), action " << action_
         << "; actions so far:\n";
    for (const std::string& line : log_) text << "  " << line << "\n";
    return text.str();
  }

  QAction* Item(QObject& in, const char* name) {
    return in.findChild<QAction*>(QString::fromLatin1(name));
  }
  QToolButton* Button(QWidget& in, const char* name) {
    return in.findChild<QToolButton*>(QString::fromLatin1(name));
  }

  // --- Taps and held keys, polled by the frame loop. ---
  void TapKeys(std::vector<Qt::Key> keys, bool held) {
    for (Qt::Key key : keys) QTest::keyPress(&W(), key);
    if (held)
      for (int i = 0; i < 3; ++i) Frame(now_ + 0.04);
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) QTest::keyRelease(&W(), *k);
    Frame(now_ + 0.04);
    QCoreApplication::processEvents();
  }

  SceneViewer* FrontViewer() {
    TViewForm* view = W().View(ViewKind::kVueFace);
    return view ? &view->Viewer() : nullptr;
  }
  // The pixel of the front view where a world point is drawn.
  QPoint Pixel(SceneViewer& viewer, glm::vec3 p) {
    const TGLCamera& camera = W().Session().View().GLCamera_VueFace();
    const float w = static_cast<float>(viewer.width()), h = static_cast<float>(viewer.height());
    const glm::vec3 origin = camera.ScreenToWorld(0, 0, 0, w, h);
    const glm::vec3 unit = camera.ScreenToWorld(1, 1, 0, w, h);
    return QPoint(static_cast<int>(std::lround((p.x - origin.x) / (unit.x - origin.x))),
                  static_cast<int>(std::lround((p.y - origin.y) / (unit.y - origin.y))));
  }
  // A point of the front view: often on an object of the context, else anywhere.
  QPoint SomePoint(SceneViewer& viewer) {
    const auto& children = Write(S()).State().GroupeCourant()->Children();
    if (!children.empty() && random_->Chance(0.7)) {
      const auto& object =
          children[static_cast<std::size_t>(random_->Below(static_cast<int>(children.size())))];
      const QPoint p = Pixel(viewer, object->AbsolutePosition());
      if (viewer.rect().contains(p)) return p;
    }
    return {random_->Below(viewer.width()), random_->Below(viewer.height())};
  }
  Qt::KeyboardModifiers SomeModifiers() {
    Qt::KeyboardModifiers m;
    if (random_->Chance(0.25)) m |= Qt::ControlModifier;
    if (random_->Chance(0.25)) m |= Qt::ShiftModifier;
    if (random_->Chance(0.15)) m |= Qt::AltModifier;
    return m;
  }
  static std::string ModifierText(Qt::KeyboardModifiers m) {
    std::string text;
    if (m & Qt::ControlModifier) text += "Ctrl+";
    if (m & Qt::ShiftModifier) text += "Shift+";
    if (m & Qt::AltModifier) text += "Alt+";
    return text;
  }
  static std::string PointText(QPoint p) {
    return "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
  }

  // A hand-over of one of the saved worlds, now or (with `later`) while the next question is up.
  void PostHandOver(const char* when) {
    const fs::path file =
        answers_->worlds.empty() ? folder_ / "nothing.bjt" : random_->Pick(answers_->worlds);
    Log(std::string("  hand-over of ") + file.filename().string() + " " + when);
    W().HandOver(QString::fromStdString(file.string()));
    // Under a gesture it waits.
    W().Controller().Outside().RunWhenIdle();
    if (std::string(when) != "at rest") {
      EXPECT_TRUE(W().Controller().Outside().Pending()) << "a hand-over ran " << when << "\n"
                                                        << Where();
    }
  }

  // --- The actions. ---
  struct Action {
    const char* name;
    int weight;
    Kind kind;
    std::function<void()> run;
  };

  std::vector<Action> Actions() {
    std::vector<Action> actions;
    actions.push_back({"add object", 10, Kind::Edit, [this] {
                         QMenu* menu = W().findChild<QMenu*>("PopupMenu_Objet");
                         std::vector<QAction*> items;
                         for (QAction* a : menu->actions())
                           if (a->objectName().startsWith("mo_") &&
                               !a->objectName().startsWith("mo_Importer"))
                             items.push_back(a);
                         QAction* item = random_->Pick(items);
                         Log("  " + item->objectName().toStdString());
                         item->trigger();
                       }});
    actions.push_back({"import", 2, Kind::Edit, [this] {
                         const char* item =
                             random_->Chance(0.6) ? "mo_ImporterFichier" : "mo_ImporterObjet";
                         Log(std::string("  ") + item);
                         Item(W(), item)->trigger();
                       }});
    actions.push_back(
        {"click in the front view", 8, Kind::Edit, [this] {
           SceneViewer* viewer = FrontViewer();
           if (!viewer) return;
           const QPoint p = SomePoint(*viewer);
           const bool shift = random_->Chance(0.3);
           Log("  at " + PointText(p) + (shift ? " with Shift held" : ""));
           if (shift) QTest::keyPress(&W(), Qt::Key_Shift);
           if (shift) Frame(now_ + 0.04);
           Send(*viewer, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, {});
           Send(*viewer, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, {});
           if (shift) QTest::keyRelease(&W(), Qt::Key_Shift);
         }});
    actions.push_back({"choose in the object chooser", 5, Kind::Edit, [this] {
                         auto* chooser = W().findChild<QComboBox*>("ComboBox1");
                         if (chooser->count() == 0) return;
                         const int row = random_->Below(chooser->count());
                         Log("  row " + std::to_string(row) + " " +
                             chooser->itemText(row).toStdString());
                         chooser->setFocus();
                         QCoreApplication::processEvents();
                         chooser->setCurrentIndex(row);
                         emit chooser->activated(row);
                         W().setFocus();
                       }});
    actions.push_back(
        {"drag in an orthographic view", 10, Kind::Edit, [this] {
           // Mostly the front view, where objects are aimed at; else the left.
           const bool left = random_->Chance(0.25);
           TViewForm* view = W().View(left ? ViewKind::kVueGauche : ViewKind::kVueFace);
           if (!view) return;
           SceneViewer* viewer = &view->Viewer();
           const QPoint from =
               left ? QPoint(random_->Below(viewer->width()), random_->Below(viewer->height()))
                    : SomePoint(*viewer);
           Log(left ? "  in the left view" : "  in the front view");
           const QPoint to = from + QPoint(random_->Below(161) - 80, random_->Below(161) - 80);
           const Qt::KeyboardModifiers m = SomeModifiers();
           const Qt::MouseButton button = random_->Chance(0.85) ? Qt::LeftButton : Qt::MiddleButton;
           const int moves = 5 + random_->Below(30);
           const bool handOver = random_->Chance(0.1);
           Log("  " + ModifierText(m) + (button == Qt::LeftButton ? "left " : "middle ") +
               PointText(from) + " to " + PointText(to) + " in " + std::to_string(moves) +
               " moves");
           Send(*viewer, QEvent::MouseButtonPress, from, button, button, m);
           for (int step = 1; step <= moves; ++step) {
             Send(*viewer, QEvent::MouseMove, from + (to - from) * step / moves, Qt::NoButton,
                  button, m);
             if (handOver && step == moves / 2) PostHandOver("during a drag");
           }
           Send(*viewer, QEvent::MouseButtonRelease, to, button, Qt::NoButton, m);
         }});
    actions.push_back({"scene menu command", 14, Kind::Edit, [this] {
                         QMenu* menu = W().Controller().SceneMenu();
                         std::vector<QAction*> items;
                         for (QAction* a : menu->actions())
                           if (!a->isSeparator() && a->isVisible() && a->isEnabled() &&
                               a->objectName() != "popup_Properties")
                             items.push_back(a);
                         if (items.empty()) return;
                         QAction* item = random_->Pick(items);
                         Log("  " + item->objectName().toStdString());
                         if (random_->Chance(0.1))
                           answers_->inside = [this] { PostHandOver("under a question"); };
                         item->trigger();
                         answers_->inside = nullptr;
                       }});
    actions.push_back({"properties dialog", 4, Kind::Edit, [this] { PropertiesDialog(); }});
    actions.push_back(
        {"undo or redo", 10, Kind::Edit, [this] {
           const int how = random_->Below(5);
           const bool undo = random_->Chance(0.6);
           const char* names[] = {"menu item", "toolbar button", "Ctrl+Z/Ctrl+Y", "Ctrl+Shift+Z",
                                  "menu item"};
           Log(std::string("  ") + (undo ? "undo" : "redo") + " by " + names[how]);
           if (how == 0 || how == 4) {
             QAction* a = Item(W(), undo ? "popup_Undo" : "popup_Redo");
             if (a->isEnabled()) a->trigger();
           } else if (how == 1) {
             QToolButton* b = Button(W(), undo ? "ToolButton_Annuler" : "ToolButton_Refaire");
             if (b->isEnabled()) b->click();
           } else if (how == 2 || undo) {
             QTest::keyClick(&W(), undo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
           } else {
             QTest::keyClick(&W(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
           }
         }});
    actions.push_back({"keyboard shortcut", 8, Kind::Edit, [this] {
                         const int which = random_->Below(4);
                         const bool held = random_->Chance(0.4);
                         std::vector<Qt::Key> keys;
                         if (which == 0) keys = {Qt::Key_Control, Qt::Key_A};
                         if (which == 1) keys = {Qt::Key_Control, Qt::Key_C};
                         if (which == 2) keys = {Qt::Key_Control, Qt::Key_V};
                         if (which == 3) keys = {Qt::Key_Delete};
                         const char* names[] = {"Ctrl+A", "Ctrl+C", "Ctrl+V", "Delete"};
                         Log(std::string("  ") + names[which] + (held ? " held" : " tapped"));
                         TapKeys(keys, held);
                       }});
    actions.push_back({"save", 4, Kind::Edit, [this] {
                         const char* item =
                             random_->Chance(0.5) ? "mnEnregistrer" : "mnEnregistrerSous";
                         Log(std::string("  ") + item);
                         Item(W(), item)->trigger();
                         QCoreApplication::processEvents();
                         AfterSave();
                       }});
    actions.push_back({"new or open", 3, Kind::Unstepped, [this] {
                         const int which = random_->Below(4);
                         const char* items[] = {"ToolButton_Nouveau", "mnouvrirobjet1",
                                                "mnouvriranim1", "mnouvrirtout1"};
                         Log(std::string("  ") + items[which]);
                         if (which == 0)
                           Button(W(), items[0])->click();
                         else
                           Item(W(), items[which])->trigger();
                       }});
    actions.push_back({"hand-over", 2, Kind::Unstepped, [this] { PostHandOver("at rest"); }});
    actions.push_back({"animation window", 14, Kind::Unstepped, [this] { AnimationWindow(); }});
    actions.push_back({"simulated crash and recovery", 1, Kind::Unstepped, [this] { Crash(); }});
    return actions;
  }

  // The properties dialog, worked by timers while it is up: sliders, number fields, then OK,
  // Cancel or Escape.
  void PropertiesDialog() {
    QAction* item = Item(W(), "popup_Properties");
    if (!item->isVisible() || !item->isEnabled()) return;
    const int moves = random_->Below(6);
    const int close = random_->Below(3);
    const bool handOver = random_->Chance(0.2);
    const char* closes[] = {"OK", "Cancel", "Escape"};
    Log("  " + std::to_string(moves) + " changes, then " + closes[close]);
    bool shown = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || dialog->objectName() != "FProperties") {
        timer.start(10);
        return;
      }
      shown = true;
      if (handOver) PostHandOver("under the properties dialog");
      for (int i = 0; i < moves; ++i) {
        if (random_->Chance(0.6)) {
          auto* slider =
              dialog->findChild<QSlider*>(QStringLiteral("TrackBar%1").arg(1 + random_->Below(3)));
          const int target =
              slider->minimum() + random_->Below(slider->maximum() - slider->minimum() + 1);
          // A hand moves a slider through the positions between.
          const int step = target > slider->value() ? 5 : -5;
          for (int v = slider->value(); std::abs(v - target) > 5; v += step) slider->setValue(v);
          slider->setValue(target);
          Log("    " + slider->objectName().toStdString() + " to " + std::to_string(target));
        } else {
          auto* field = dialog->findChild<QDoubleSpinBox*>(
              QStringLiteral("FloatSpinEdit%1").arg(1 + random_->Below(6)));
          const double value = std::round(random_->Real(-5, 5) * 10) / 10;
          field->setValue(value);
          Log("    " + field->objectName().toStdString() + " to " + std::to_string(value));
        }
      }
      if (close == 0)
        dialog->findChild<QPushButton*>("BitBtn1")->click();
      else if (close == 1)
        dialog->findChild<QPushButton*>("BitBtn2")->click();
      else
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    timer.start(0);
    item->trigger();
    timer.stop();
    EXPECT_TRUE(shown) << "the properties dialog did not show\n" << Where();
  }

  // The animation window: shown or hidden by its button, its buttons, its tree's pop-up menu,
  // a click on a node, play and stop.
  void AnimationWindow() {
    TForm_Anim& form = *W().Controller().FormAnim();
    if (!form.isVisible() || random_->Chance(0.05)) {
      Log("  ToolButton_Anim");
      Button(W(), "ToolButton_Anim")->click();
      return;
    }
    QTreeView& tree = form.TreeView1();
    AnimationTreeModel& model = form.TreeModel();
    const int what = random_->Below(10);
    if (what < 3) {
      const char* name =
          random_->Chance(0.6) ? "ToolButton_AjouteFrame" : "ToolButton_MetAJourFrame";
      Log(std::string("  ") + name);
      if (QToolButton* b = Button(form, name); b->isEnabled()) b->click();
    } else if (what < 6) {
      // The pop-up menu at the current node (or off the nodes), one of its enabled items.
      QPoint at(tree.viewport()->width() - 2, tree.viewport()->height() - 2);
      const QModelIndex current = tree.currentIndex();
      if (current.isValid() && random_->Chance(0.8)) {
        tree.scrollTo(current);
        at = tree.visualRect(current).topLeft() + QPoint(24, 4);
      }
      form.PreparePopup(at);
      QMenu* popup = form.findChild<QMenu*>("PopupMenu_TreeView");
      std::vector<QAction*> items;
      for (QAction* a : popup->actions())
        if (!a->isSeparator() && a->isEnabled()) items.push_back(a);
      if (items.empty()) return;
      QAction* item = random_->Pick(items);
      Log("  pop-up at " + PointText(at) + ": " + item->objectName().toStdString());
      if (random_->Chance(0.1)) answers_->inside = [this] { PostHandOver("under a question"); };
      item->trigger();
      answers_->inside = nullptr;
    } else if (what < 8) {
      // A click on some node.
      const int animations = model.rowCount();
      if (animations == 0) return;
      const int a = random_->Below(animations);
      const int frames = model.rowCount(model.IndexOf({a, -1}));
      const int f = frames > 0 && random_->Chance(0.7) ? random_->Below(frames) : -1;
      const QModelIndex index = model.IndexOf({a, f});
      if (!index.isValid()) return;
      tree.scrollTo(index);
      const QRect rect = tree.visualRect(index);
      Log("  click on node " + std::to_string(a) + "/" + std::to_string(f));
      QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(24, 4));
    } else {
      // Play for a few frames of the loop, then stop (by the button or by closing the window).
      const int frames = 1 + random_->Below(12);
      Log("  play for " + std::to_string(frames) + " frames");
      Button(form, "ToolButton_Lecture")->click();
      for (int i = 0; i < frames; ++i) {
        Frame(now_ + 0.05 + random_->Real(0, 0.3));
        QCoreApplication::processEvents();
      }
      if (random_->Chance(0.8)) {
        Log("  stop");
        Button(form, "ToolButton_Stop")->click();
      } else {
        Log("  ToolButton_Anim while playing");
        Button(W(), "ToolButton_Anim")->click();
      }
    }
  }

  // The saved file opens into the same world.
  void AfterSave() {
    if (S().IsModified() || S().CurrentFile.empty()) return;
    const fs::path file = S().CurrentFile;
    if (std::find(answers_->worlds.begin(), answers_->worlds.end(), file) == answers_->worlds.end())
      answers_->worlds.push_back(file);
    // The file holds the world now; without animations the objects come back exactly.
    const std::string read = ReadBack(file);
    const std::string aside = AsReadBack(S());
    EXPECT_EQ(read, aside) << "saved " << file.filename() << ": " << Difference(aside, read) << "\n"
                           << Where();
    if (Write(S()).Animations().Animations.empty()) {
      EditorSession reopened;
      SilentDialogs quiet;
      OuvreMonde(reopened, file, quiet, nullptr, false);
      const std::string objects = ObjectBytes(S());
      const std::string again = ObjectBytes(reopened);
      EXPECT_EQ(again, objects) << "saved and reopened " << file.filename() << ": "
                                << Difference(objects, again) << "\n"
                                << Where();
    }
    // Through a file and back settles after two trips (states read by three components may
    // then equal their previous frame's and drop out of a compacted frame): a third trip
    // changes nothing.
    std::unique_ptr<EditorSession> once = ReadInto(file);
    WriteAside(*once, "trip1");
    std::unique_ptr<EditorSession> twice = ReadInto(Aside(*once, "trip1"));
    WriteAside(*twice, "trip2");
    std::unique_ptr<EditorSession> thrice = ReadInto(Aside(*twice, "trip2"));
    const std::string second = ThreeComponents(WorldBytes(*twice));
    const std::string third = ThreeComponents(WorldBytes(*thrice));
    EXPECT_EQ(third, second) << "saved " << file.filename()
                             << " and read three times: " << Difference(second, third) << "\n"
                             << Where();
  }

  fs::path Aside(EditorSession& session, const char* name) {
    return folder_ /
           (name + std::string(Write(session).Animations().Animations.empty() ? ".bjt" : ".anm"));
  }
  // Writes the world as a save does, without marking it saved.
  void WriteAside(EditorSession& session, const char* name) {
    const fs::path file = Aside(session, name);
    SilentDialogs quiet;
    WorldContext context{session.Classes(), quiet,
                         session.Text(),    Write(session).Scene().GLMaterialLibrary1,
                         nullptr,           session.VersionText};
    SelectionAxesHidden axes(Write(session).Selected());
    WorldFileAnimations animations(Write(session).Animations(), session.Classes(), file.string());
    EnregistreFichier(Write(session).World(), &animations, file, context);
  }
  static std::unique_ptr<EditorSession> ReadInto(const fs::path& file) {
    auto session = std::make_unique<EditorSession>();
    SilentDialogs quiet;
    OuvreMonde(*session, file, quiet, nullptr, false);
    return session;
  }

  // The world as a file gives it back: written aside as a save writes it (without marking the
  // world saved) and read into a session of its own. A world with animations opens at frame 0 of
  // its first animation, with full frames whose states are read by their first three
  // components.
  std::string AsReadBack(EditorSession& session, bool pictureNames = false) {
    WriteAside(session, "aside");
    return ReadBack(Aside(session, "aside"), pictureNames);
  }
  static std::string ReadBack(const fs::path& file, bool pictureNames = false) {
    EditorSession reopened;
    SilentDialogs quiet;
    OuvreMonde(reopened, file, quiet, nullptr, false);
    std::optional<PictureNamesOnly> names;
    if (pictureNames) names.emplace(Write(reopened).World());
    return ThreeComponents(WorldBytes(reopened));
  }

  // The editor dies after its last recovery copy; the next start offers it back.
  void Crash() {
    if (child_) return;  // a child of AKilledSessionIsRecovered is killed from outside
    const Recoverable before = BeforeCrash();
    Log(std::string("  crash with a ") + (before.modified ? "modified" : "saved") + " world");
    S().Events().Unsubscribe(watch_);
    window_.reset();  // no close: nothing is asked, the copies stay
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ExpectRecovered(before);
  }

  // What a crash must not lose: the world as a file gives it back (pictures by file name).
  struct Recoverable {
    bool modified = false;
    bool animated = false;
    std::string bytes;
    std::string objects;
  };
  Recoverable BeforeCrash() {
    W().Controller().Recovery().SaveNow();
    W().Controller().Recovery().Flush();
    Recoverable r;
    r.modified = S().IsModified();
    r.animated = !Write(S()).Animations().Animations.empty();
    PictureNamesOnly names(Write(S()).World());
    r.bytes = AsReadBack(S(), true);
    r.objects = ObjectBytes(S());
    return r;
  }

  // The next start offers the world back, when it was modified, as it was.
  void ExpectRecovered(const Recoverable& before) {
    const std::size_t asked = log_.size();
    answers_->forcedYesNo = true;
    StartEditor();
    bool offered = false;
    for (std::size_t i = asked; i < log_.size(); ++i)
      offered |= log_[i].find("yes/no") != std::string::npos;
    answers_->forcedYesNo.reset();
    EXPECT_EQ(offered, before.modified) << "recovery offer after a crash\n" << Where();
    if (!before.modified) return;
    // The world as a file gives it back; without animations the objects exactly as they were.
    PictureNamesOnly names(Write(S()).World());
    const std::string recovered = ThreeComponents(WorldBytes(S()));
    EXPECT_EQ(recovered, before.bytes)
        << "recovered world: " << Difference(before.bytes, recovered) << "\n"
        << Where();
    if (!before.animated) {
      const std::string again = ObjectBytes(S());
      EXPECT_EQ(again, before.objects)
          << "recovered objects: " << Difference(before.objects, again) << "\n"
          << Where();
    }
    EXPECT_TRUE(S().IsModified()) << Where();
    EXPECT_TRUE(S().CurrentFile.empty()) << Where();
    clean_ = -1;
  }

  // --- The invariants. ---

  // What the windows show agrees with the session.
  void CheckShown() {
    QCoreApplication::processEvents();
    EditorSession& s = S();
    const bool modified = s.IsModified();
    EXPECT_EQ(W().isWindowModified(), modified) << Where();
    EXPECT_EQ(W().windowTitle().startsWith('*'), modified)
        << W().windowTitle().toStdString() << "\n"
        << Where();
    EXPECT_EQ(Item(W(), "popup_Undo")->isEnabled(), s.Undo().CanUndo()) << Where();
    EXPECT_EQ(Item(W(), "popup_Redo")->isEnabled(), s.Undo().CanRedo()) << Where();
    // The scene menu offers what the selection allows.
    const bool selected = !Write(s).Selected().Empty();
    for (const char* name : {"popup_Copy", "popup_Delete", "popup_Rename"})
      EXPECT_EQ(Item(W(), name)->isVisible(), selected) << name << "\n" << Where();
    // And exactly what the menu's own rules say for the selection now (a menu not brought up
    // to date after a change shows the items of an older selection).
    const SceneMenuItems rules = VisibleSceneItems(s);
    const std::vector<std::pair<const char*, bool>> items = {
        {"popup_Properties", rules.properties},
        {"popup_ObjectColor", rules.material},
        {"popup_ObjectTexture", rules.material},
        {"popup_TransparentTexture", rules.material},
        {"popup_Transparency", rules.material},
        {"popup_ToreMinorRadius", rules.torusRadius},
        {"popup_Group", rules.group},
        {"popup_Ungroup", rules.groupEdits},
        {"popup_UngroupAll", rules.groupEdits},
        {"popup_JoinGroup", rules.groupEdits},
        {"popup_SeparateFromGroup", rules.separateFromGroup}};
    for (const auto& [name, visible] : items)
      EXPECT_EQ(Item(W(), name)->isVisible(), visible) << name << "\n" << Where();
    if (Write(s).Selected().Main()) {
      EXPECT_TRUE(rules.properties || Write(s).Selected().Size() > 1) << Where();
    }
    const bool paste = Item(W(), "popup_Paste")->isVisible();
    EXPECT_EQ(paste, Write(s).State().PressePapiers.full) << Where();
    // The selection: children of the editing context, which is in the world.
    TGLBaseSceneObject* context = Write(s).State().GroupeCourant();
    EXPECT_TRUE(InWorld(Write(s).World(), context)) << "the editing context left the world\n"
                                                    << Where();
    const auto& chosen = Write(s).Selected().Objects();
    for (TGLBaseSceneObject* o : chosen) {
      EXPECT_EQ(o->Parent(), context) << o->Name << " selected outside the context\n" << Where();
      EXPECT_TRUE(o->ShowAxes) << o->Name << "\n" << Where();
    }
    if (!chosen.empty()) {
      EXPECT_EQ(Write(s).Selected().Main(), chosen.front()) << Where();
    }
    // The object chooser shows the main selected object.
    auto* chooser = W().findChild<QComboBox*>("ComboBox1");
    if (TGLBaseSceneObject* main = Write(s).Selected().Main()) {
      EXPECT_EQ(chooser->currentText().toStdString(), main->Name) << Where();
    } else {
      EXPECT_EQ(chooser->currentIndex(), -1) << Where();
    }
    // Nothing waits while the editor is idle.
    W().Controller().Outside().RunWhenIdle();
    if (W().Controller().IsIdle()) {
      EXPECT_FALSE(W().Controller().Outside().Pending()) << Where();
    }
    EXPECT_FALSE(Write(s).State().Occupe()) << "busy at rest\n" << Where();
    EXPECT_EQ(s.Undo().Depth(), 0) << "a step left open\n" << Where();
  }

  void Undo() { W().Controller().UndoClick(); }
  void Redo() { W().Controller().RedoClick(); }

  // The steps an action made undo to the world before it and redo to the world after it.
  void CheckSteps(const std::string& before, const std::string& after, std::size_t added) {
    for (std::size_t i = 0; i < added; ++i) Undo();
    const std::string undone = WorldBytes(S());
    EXPECT_EQ(undone, before) << "undo of the action's " << added
                              << " step(s): " << Difference(before, undone) << "\n"
                              << Where();
    for (std::size_t i = 0; i < added; ++i) Redo();
    const std::string redone = WorldBytes(S());
    EXPECT_EQ(redone, after) << "redo of the action's step(s): " << Difference(after, redone)
                             << "\n"
                             << Where();
  }

  // Undo all, then redo all: the world at the last reset, then the world now; the modified mark
  // follows, clean exactly at the clean point.
  void CheckWholeHistory() {
    const std::string end = WorldBytes(S());
    const std::size_t steps = S().Undo().UndoCount();
    const std::size_t redos = S().Undo().RedoCount();
    auto expectModified = [&](std::size_t at) {
      if (clean_ < 0) return;
      EXPECT_EQ(S().IsModified(), static_cast<int>(at) != clean_)
          << "modified at " << at << " steps, clean at " << clean_ << "\n"
          << Where();
      QCoreApplication::processEvents();
      EXPECT_EQ(W().isWindowModified(), S().IsModified()) << Where();
    };
    for (std::size_t i = steps; i > 0; --i) {
      Undo();
      expectModified(i - 1);
    }
    ASSERT_EQ(S().Undo().UndoCount(), 0u) << Where();
    if (!unstepped_) {
      const std::string start = WorldBytes(S());
      EXPECT_EQ(start, base_) << "undo all: " << Difference(base_, start) << "\n" << Where();
    }
    for (std::size_t i = 0; i < steps; ++i) {
      Redo();
      expectModified(i + 1);
    }
    EXPECT_EQ(S().Undo().RedoCount(), redos) << Where();
    if (!unstepped_) {
      const std::string again = WorldBytes(S());
      EXPECT_EQ(again, end) << "redo all: " << Difference(end, again) << "\n" << Where();
    }
    CheckShown();
  }

  // With `keep`, the editor is left open at the end, as it is.
  void RunSequence(std::uint64_t seed, int length, bool keep = false) {
    seed_ = seed;
    log_.clear();
    Random random(seed);
    random_ = &random;
    answers_->random = &random;
    std::printf("[ random   ] sequence seed %llu, %d actions\n",
                static_cast<unsigned long long>(seed), length);
    StartEditor();
    const std::vector<Action> actions = Actions();
    int total = 0;
    for (const Action& a : actions) total += a.weight;
    for (action_ = 1; action_ <= length; ++action_) {
      int pick = random.Below(total);
      const Action* chosen = &actions.front();
      for (const Action& a : actions) {
        if (pick < a.weight) {
          chosen = &a;
          break;
        }
        pick -= a.weight;
      }
      Log(std::to_string(action_) + ". " + chosen->name);
      const std::string before = WorldBytes(S());
      const std::size_t undos = S().Undo().UndoCount();
      const std::size_t redos = S().Undo().RedoCount();
      watch_.reset = false;
      chosen->run();
      Settle();
      ++actions_run_;
      if (::testing::Test::HasFailure()) break;
      const std::string after = WorldBytes(S());
      const std::size_t now = S().Undo().UndoCount();
      if (watch_.reset) {
        // A world replaced: its history starts empty.
        EXPECT_EQ(now, 0u) << Where();
        EXPECT_EQ(S().Undo().RedoCount(), 0u) << Where();
        ResetBase();
        if (S().IsModified()) clean_ = -1;
      } else if (now > undos) {
        CheckSteps(before, after, now - undos);
      } else if (now == undos && S().Undo().RedoCount() == redos && after != before) {
        if (chosen->kind == Kind::Edit)
          ADD_FAILURE() << "the world changed without an undo step: " << Difference(before, after)
                        << "\n"
                        << Where();
        unstepped_ = true;
      }
      // Saved: clean here. A new step below the clean point drops the steps that led to it.
      if (!S().IsModified())
        clean_ = static_cast<int>(now);
      else if (now > undos && static_cast<int>(undos) < clean_)
        clean_ = -1;
      CheckShown();
      if (action_ % kFullCheckEvery == 0 || action_ == length) CheckWholeHistory();
      if (::testing::Test::HasFailure()) break;
    }
    if (keep) {
      random_ = nullptr;
      answers_->random = nullptr;
      return;
    }
    // The end of the session: closed without saving.
    answers_->forcedSaveQuestion = std::optional<bool>(false);
    W().close();
    answers_->forcedSaveQuestion.reset();
    EXPECT_FALSE(W().isVisible()) << Where();
    S().Events().Unsubscribe(watch_);
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    random_ = nullptr;
    answers_->random = nullptr;
  }

  fs::path folder_;
  fs::path picture_;
  std::unique_ptr<RandomDialogs> answers_;
  std::vector<std::string> log_;
  Random* random_ = nullptr;
  std::uint64_t seed_ = 0;
  int action_ = 0;
  long long actions_run_ = 0;
  ResetWatch watch_;
  std::string base_;
  bool unstepped_ = false;
  // The count of steps done at which the world was last saved or opened; -1: none in reach.
  int clean_ = 0;
  bool child_ = false;
};

// The runs of the test suite replay one fixed set of sequences, so that a red run is the fault of
// the change at hand; ZELMOR_RANDOM_SEED explores others.
constexpr std::uint64_t kDefaultSeed = 4031187231;

TEST_F(RandomSessions, EveryActionKeepsTheEditorsInvariants) {
  const std::optional<long long> seedVariable = EnvNumber("ZELMOR_RANDOM_SEED");
  const std::uint64_t first =
      seedVariable ? static_cast<std::uint64_t>(*seedVariable) : kDefaultSeed;
  const long long wanted = EnvNumber("ZELMOR_RANDOM_ACTIONS").value_or(kDefaultActions);
  std::printf("[ random   ] seed %llu (ZELMOR_RANDOM_SEED), %lld actions (ZELMOR_RANDOM_ACTIONS)\n",
              static_cast<unsigned long long>(first), wanted);
  std::uint64_t seed = first;
  for (long long left = wanted; left > 0 && !HasFailure(); left -= kSequenceLength, ++seed)
    RunSequence(seed, static_cast<int>(std::min<long long>(left, kSequenceLength)));
  std::printf("[ random   ] %lld actions run\n", actions_run_);
}

// A killed editor: a child process runs a random session, makes its recovery copy, says what
// its world was and is killed; the next start offers the world back as it was.
TEST_F(RandomSessions, AKilledSessionIsRecovered) {
  const std::optional<long long> seedVariable = EnvNumber("ZELMOR_RANDOM_SEED");
  const std::uint64_t seed =
      seedVariable ? static_cast<std::uint64_t>(*seedVariable) : kDefaultSeed;
  std::printf("[ random   ] killed session, seed %llu (ZELMOR_RANDOM_SEED)\n",
              static_cast<unsigned long long>(seed));
  const fs::path said = dir_ / "child.said";
  // The child's environment, made before the fork: only exec runs after it.
  std::vector<std::string> variables;
  for (char** v = environ; *v; ++v) {
    const std::string variable(*v);
    if (!variable.starts_with("ZELMOR_RANDOM_") && !variable.starts_with("GTEST_"))
      variables.push_back(variable);
  }
  variables.push_back("ZELMOR_RANDOM_CHILD=" + said.string());
  variables.push_back("ZELMOR_RANDOM_CHILD_STATE=" + (dir_.path() / "state").string());
  variables.push_back("ZELMOR_RANDOM_SEED=" + std::to_string(seed));
  std::vector<char*> environment;
  for (std::string& v : variables) environment.push_back(v.data());
  environment.push_back(nullptr);
  std::string program = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=RandomSessions.ChildProcessEditsUntilKilled";
  char* arguments[] = {program.data(), filter.data(), nullptr};
  const pid_t child = ::fork();
  if (child == 0) {
    ::execve(program.c_str(), arguments, environment.data());
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  // Waits for the child's word (a safety limit, not a measure of speed).
  fs::path ready = said;
  ready += ".ready";
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 6000 && !fs::exists(ready); ++i) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    QTest::qWait(20);
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(fs::exists(ready)) << "the child said nothing (seed " << seed << ")";
  {
    std::string word;
    std::ifstream(ready) >> word;
    EXPECT_EQ(word, "ready") << "the child's session failed (its report is above), seed " << seed;
  }
  std::ifstream in(said, std::ios::binary);
  std::string childDir, modified;
  std::getline(in, childDir);
  std::getline(in, modified);
  Recoverable before;
  before.modified = modified == "1";
  std::string animated;
  std::getline(in, animated);
  before.animated = animated == "1";
  std::string size;
  std::getline(in, size);
  before.bytes.resize(std::stoul(size));
  in.read(before.bytes.data(), static_cast<std::streamsize>(before.bytes.size()));
  std::getline(in, size);
  before.objects.resize(std::stoul(size));
  in.read(before.objects.data(), static_cast<std::streamsize>(before.objects.size()));
  std::error_code ignored;
  if (childDir.starts_with(fs::temp_directory_path().string())) fs::remove_all(childDir, ignored);
  seed_ = seed;
  log_ = {"(a random session of " + std::to_string(kSequenceLength) +
          " actions in a child process, replayed by ZELMOR_RANDOM_SEED; then killed)"};
  Random random(seed);
  answers_->random = &random;
  std::printf("[ random   ] killed with a %s world\n", before.modified ? "modified" : "saved");
  ExpectRecovered(before);
  answers_->random = nullptr;
}

// The child of AKilledSessionIsRecovered (left out of the test list: see CMakeLists.txt).
TEST_F(RandomSessions, ChildProcessEditsUntilKilled) {
  const char* said = std::getenv("ZELMOR_RANDOM_CHILD");
  if (!said) GTEST_SKIP() << "run by AKilledSessionIsRecovered";
  qputenv("XDG_STATE_HOME", qgetenv("ZELMOR_RANDOM_CHILD_STATE"));
  child_ = true;
  RunSequence(static_cast<std::uint64_t>(EnvNumber("ZELMOR_RANDOM_SEED").value_or(1)),
              kSequenceLength, true);
  const Recoverable before = BeforeCrash();
  {
    std::ofstream out(said, std::ios::binary);
    out << dir_.path().string() << "\n"
        << (before.modified ? 1 : 0) << "\n"
        << (before.animated ? 1 : 0) << "\n"
        << before.bytes.size() << "\n"
        << before.bytes << before.objects.size() << "\n"
        << before.objects;
  }
  // Its own failures were printed above; the parent fails with them.
  std::ofstream(std::string(said) + ".ready") << (HasFailure() ? "failed\n" : "ready\n");
  for (;;) ::pause();  // killed here
}

// A model imported with its materials (an .obj with its .mtl) adds them to the material library
// inside the import's step: undo takes them out with the model. Found by the random sessions
// (seed 2093586894, action 26).
TEST_F(RandomSessions, UndoOfAnImportTakesItsMaterialsOut) {
  StartEditor();
  Item(W(), "mo_Cube")->trigger();
  Settle();
  const std::string before = WorldBytes(S());
  answers_->forcedOpen = folder_ / "two_groups.obj";
  Item(W(), "mo_ImporterFichier")->trigger();
  Settle();
  ASSERT_EQ(S().Undo().UndoCount(), 2u);
  ASSERT_NE(ObjectBytes(S()).find("Red"), std::string::npos) << "no materials imported";
  const std::string imported = WorldBytes(S());
  W().Controller().UndoClick();
  Settle();
  const std::string after = WorldBytes(S());
  EXPECT_EQ(after, before) << Difference(before, after);
  W().Controller().RedoClick();
  Settle();
  EXPECT_EQ(WorldBytes(S()), imported);
}

// An edit of the animations alone (a frame added from the animation window, which announces only
// the frame) leaves the world modified: the autosave copies it, and a crash loses nothing.
// Found by the random sessions (seed 3004, action 22).
TEST_F(RandomSessions, AnimationEditsAloneMakeARecoveryCopy) {
  StartEditor();
  Item(W(), "mo_Cube")->trigger();
  Settle();
  SilentDialogs quiet;
  ASSERT_TRUE(WriteWorld(S(), quiet, folder_ / "cube.bjt"));
  Button(W(), "ToolButton_Anim")->click();
  Settle();
  Button(*W().Controller().FormAnim(), "ToolButton_AjouteFrame")->click();
  Settle();
  ASSERT_TRUE(S().IsModified());
  W().Controller().Recovery().SaveNow();
  W().Controller().Recovery().Flush();
  S().Events().Unsubscribe(watch_);
  window_.reset();  // a crash
  std::vector<std::string> log;
  answers_->log = &log;
  answers_->forcedYesNo = true;
  StartEditor();
  ASSERT_FALSE(answers_->forcedYesNo.has_value()) << "no recovery offered";
  EXPECT_EQ(Write(S()).Animations().Animations.size(), 1u);
}

}  // namespace
}  // namespace zelmor
