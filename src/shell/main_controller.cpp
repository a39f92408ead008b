#include "shell/main_controller.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QWidget>

#include <system_error>
#include <utility>

#include "base/file_names.h"
#include "batch/recording_commands.h"
#include "editing/selection_commands.h"
#include "forms/form_anim.h"
#include "persistence/recovery_store.h"
#include "platform/desktop_refresh.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_sound_output.h"
#include "platform/qt_text.h"
#include "settings/example_worlds.h"
#include "settings/file_association.h"
#include "settings/language_texts.h"
#include "shell/autosave.h"
#include "shell/main_window_host.h"
#include "shell/outside_events.h"
#include "shell/session_adapter.h"
#include "shell/tutorial_link.h"
#include "shell/view_windows.h"

namespace zelmor {

namespace {

// "0.9 - " and the executable's date in the user's short date format.
std::string MakeVersionText(const std::filesystem::path& executable) {
  const QFileInfo info(QString::fromStdString(executable.string()));
  const QString date = QLocale().toString(info.lastModified().date(), QLocale::ShortFormat);
  return "0.9 - " + date.toStdString();
}

}  // namespace

MainController::MainController(EditorSession& session, MainWindowHost& window,
                               ShellEnvironment environment)
    : session_(session),
      window_(window),
      environment_(std::move(environment)),
      ownDialogs_(environment_.UserDialogs ? nullptr
                                           : std::make_unique<QtDialogs>(&window.Window())),
      pausingDialogs_(std::make_unique<PausingDialogs>(
          environment_.UserDialogs ? *environment_.UserDialogs : *ownDialogs_,
          [this] { return Now(); })) {
  // Owned by the window, so it outlives the session whose animations play through it.
  session_.SetSoundOutput(new QtSoundOutput(&window.Window()));
  clock_.start();
  outside_ = std::make_unique<OutsideEvents>([this] { return IsIdle(); });
  frameLoop_ = std::make_unique<FrameLoop>(static_cast<FrameHost&>(*this));
  views_ = std::make_unique<ViewWindows>(session_, window_, *pausingDialogs_);
}

MainController::~MainController() {
  frameLoop_->Stop();
  outside_->Clear();
  // The views go first: they draw with the renderer and report to the window.
  views_.reset();
  formAnim_.reset();
  adapter_.reset();
  // The recordings' sound output goes before the recordings: the speakers take over.
  if (speakers_) session_.SetSoundOutput(speakers_);
  recordedSound_.reset();
}

double MainController::Now() const {
  if (environment_.Clock) return environment_.Clock();
  return static_cast<double>(clock_.nsecsElapsed()) * 1e-9;
}

int MainController::ScreenWidth() const {
  if (environment_.ScreenWidth) return environment_.ScreenWidth();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 1024;
}

Dialogs& MainController::UserDialogs() {
  return *pausingDialogs_;
}

const Texts& MainController::Language() const {
  return session_.Language;
}

void MainController::FormCreate() {
  const ProgramFolders& folders = environment_.Folders;
  shell_.VersionText = MakeVersionText(folders.Executable);
  shell_.StartingOrClosing = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  keys_.Install();
  QWidget& window = window_.Window();
  window.move(0, 0);
  window.resize(ScreenWidth(), window.height());
  shell_.CommandLineFile = environment_.CommandLineFile;
  session_.View().ResetCameras();

  shell_.ProgramFolder = folders.Program;
  shell_.TutorialsFolder = shell_.ProgramFolder / "Didacticiel";
  LoadedOptions loaded =
      LoadOptions(folders.Config, shell_.ProgramFolder,
                  DefaultFilesFolder(shell_.ProgramFolder / "Fichiers", folders.Documents));
  Options() = loaded.State;
  shell_.FirstRun = loaded.FirstRun;
  writtenOptions_ = Options();
  // A first start writes its options as soon as the language is chosen.
  optionsUnwritten_ = shell_.FirstRun;
  if (!loaded.Message.empty()) UserDialogs().Message(loaded.Message);
  const std::filesystem::path icon = shell_.ProgramFolder / "zelmor.png";
  std::error_code noIcon;
  const bool hasIcon = std::filesystem::is_regular_file(icon, noIcon);
  if (hasIcon) QApplication::setWindowIcon(QIcon(Q(icon.string())));
  const std::filesystem::path dataHome = folders.DataHome;
  fileTypes_ = std::make_unique<FileTypes>(
      FileTypeRegistration{dataHome, folders.Executable, hasIcon ? icon : std::filesystem::path()},
      [dataHome] { RefreshDesktopDatabases(dataHome); });
  // Renewed at every start while the option is on, so a moved program stays the one that opens
  // the files; a failure here is not worth a message at each start.
  if (Options().FileAssociation && !dataHome.empty()) fileTypes_->Register();

  const LanguageLoad language = LoadLanguage(
      session_.Language, shell_.ProgramFolder / kLanguagesFolderName, Options().LanguageFile);
  if (!language.LoadedFile.empty()) Options().LanguageFile = language.LoadedFile;
  if (!language.Message.empty()) UserDialogs().Message(language.Message);
  ApplyLanguage();

  const std::string title = session_.Language.TextAtPath("Title");
  shell_.TempFolder = folders.Temp / (title.empty() ? std::string("Zelmor") : title);
  std::error_code ignored;
  std::filesystem::create_directories(shell_.TempFolder, ignored);

  if (ScreenWidth() < 800) Options().SmallButtons = true;
  frameLoop_->CountTips();

  session_.VersionText = shell_.VersionText;
  session_.ShowBusyCursor = [](bool busy) {
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  adapter_ = std::make_unique<SessionAdapter>(
      session_, window_, [this](bool objectsAdded) { SceneChanged(objectsAdded); },
      [this] { ShowCaption(caption_); });
  adapter_->DeferLongList = [this](std::function<void()> refresh) {
    views_->AfterPerspectivePicture(std::move(refresh));
  };
  autosave_ = std::make_unique<Autosave>(session_, UserDialogs(), DefaultRecoveryFolder());
  // A copy taken in the middle of a drag or a dialog would hold half an edit.
  autosave_->Schedule = [this](std::function<void()> save) { outside_->Post(std::move(save)); };
  SetUpRecordings();
  formAnim_ = std::make_unique<TForm_Anim>(*this);
  startupBusy_.emplace(session_);
  SetUpTutorials();
}

void MainController::ApplyLanguage() {
  // No application display name: the window system would append it to every window's title.
  const QString title = Q(session_.Language.TextAtPath("Title"));
  QtDialogs::SetTitle(title);
  ShowCaption(title);
  window_.ApplyTexts(session_.Language);
  if (formAnim_) formAnim_->ApplyLanguage();
  const std::filesystem::path& program = shell_.ProgramFolder;
  if (auto help = PathInFolder(program, session_.Language.TextAtPath("Help\\HelpFile")))
    shell_.HelpFile = *help;
  if (auto tutorials = PathInFolder(program, session_.Language.TextAtPath("Help\\DidacticielDir")))
    shell_.TutorialsFolder = program / *tutorials;
}

void MainController::ChooseLanguage() {
  BusyGuard busy(session_);
  if (zelmor::ChooseLanguage(UserDialogs(), session_.Language,
                             shell_.ProgramFolder / kLanguagesFolderName, Options().LanguageFile)) {
    ApplyLanguage();
    BuildTutorialMenu();
    views_->ApplyCaptions();
    frameLoop_->CountTips();
  }
}

void MainController::FormShow() {
  shown_ = true;
  if (shell_.FirstRun) ChooseFirstLanguage();
  // The command-line world opens before the views are made, so that their first picture shows
  // it. Behind a recovery copy waiting to be offered, it waits too (below).
  if (!shell_.CommandLineFile.empty() && !autosave_->HasRecovery() &&
      !IsPlayerTutorial(shell_.CommandLineFile)) {
    const std::filesystem::path file(std::exchange(shell_.CommandLineFile, std::string()));
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) OuvreMonde(file);
  }
  views_->OpenShown();
  SelectNothing(session_);
  frameLoop_->ShowNextTip();
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  LayoutToolbar();
  shell_.StartingOrClosing = false;
  startupBusy_.reset();
  // A world an editor could not save before it ended: offered back as modified and unsaved.
  outside_->Post([this] {
    autosave_->OfferRecovery([this](const std::filesystem::path& copy) {
      const std::filesystem::path files = Options().FilesFolder;
      const bool opened = OuvreMonde(copy, false);
      Options().FilesFolder = files;
      session_.CurrentFile.clear();
      return opened;
    });
  });
  // The command-line file after it: a recovered world is not replaced without the question.
  if (!shell_.CommandLineFile.empty()) {
    const std::filesystem::path file(std::exchange(shell_.CommandLineFile, std::string()));
    outside_->Post([this, file] {
      std::error_code error;
      if (std::filesystem::is_regular_file(file, error)) OuvreMonde(file);
    });
  }
  autosave_->SetInterval(Options().AutosaveMinutes);
  WriteChangedOptions();
  QObject::connect(&optionsTimer_, &QTimer::timeout, &optionsTimer_,
                   [this] { WriteChangedOptions(); });
  optionsTimer_.start(1000);
  // A long object list of the command-line world is made after the first picture.
  if (!adapter_->Deferred()) adapter_->Refresh();
  frameLoop_->Start();
}

void MainController::LayoutToolbar() {
  BusyGuard busy(session_);
  const int size =
      window_.LayoutStrip(Options().SmallButtons ? 32 : 46, ScreenWidth(), shell_.ProgramFolder);
  if (formAnim_) formAnim_->SetButtonSize(size);
}

int MainController::ButtonSize() const {
  return window_.ButtonSize();
}

void MainController::SetActive(bool active) {
  // The editor rests while another program has the user's attention.
  if (active)
    inactiveBusy_.reset();
  else if (!inactiveBusy_)
    inactiveBusy_.emplace(session_, BusyReason::kResting);
}

void MainController::SetUpTutorials() {
  tutorial_ =
      std::make_unique<TutorialLink>(window_.Window(), shell_.ProgramFolder,
                                     environment_.Folders.Executable, session_.TutorialDataFolder);
  ShortcutCommands keys = window_.SceneShortcuts();
  keys.TutorialNotice = [this] { tutorial_->SendF5Notice(); };
  frameLoop_->SetShortcuts(std::move(keys));
  tutorial_->Defer = [this](std::function<void()> action) { outside_->Post(std::move(action)); };
  tutorial_->PlayerMissing = [this](const std::string& program) {
    std::string text = session_.Language.TextAtPath("Divers\\NoTutorialPlayer");
    // A language file of an older version lacks the text: the person is still told.
    if (text.empty()) text = "The tutorial player %s cannot be started.";
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, program);
    UserDialogs().Message(text);
  };
  // A first run in a files folder of the user's own gets the example worlds beside it.
  if (shell_.FirstRun) CopyExampleWorlds(shell_.ProgramFolder / "Fichiers", Options().FilesFolder);
}

void MainController::BuildTutorialMenu() {
  QMenu& menu = window_.TutorialMenu();
  tutorial_->BuildTutorialMenu(menu, session_.Language, shell_.TutorialsFolder);
  // The button opens the tutorials as soon as there are some.
  window_.EnableTutorialButton(!menu.isEmpty());
}

}  // namespace zelmor
