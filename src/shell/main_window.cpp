/*
 * TFObjet is the editor's main window. It owns the EditorSession and builds the strip of toolbars,
 * drop-down menus, object chooser, axis boxes and tips line, wiring each button and item to its
 * own click methods. The constructor builds the widgets, and FormCreate loads the options and
 * language and creates the session's helpers. The first showEvent runs FormShow, which opens the
 * views, lays out the toolbar, posts recovery and the command-line file, and starts the options
 * timer and the frame loop. Outside work such as HandOver waits in outside_ until IsIdle holds.
 * Closing goes through closeEvent and FormCloseQuery, or through Terminate, each tearing down in a
 * fixed order.
 */
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QStringListModel>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "base/file_error.h"
#include "base/file_names.h"
#include "editing/busy_guard.h"
#include "editing/export_commands.h"
#include "editing/file_commands.h"
#include "editing/object_commands.h"
#include "editing/selection_commands.h"
#include "forms/about_box.h"
#include "forms/compressor_dialog.h"
#include "forms/form_anim.h"
#include "forms/progress_window.h"
#include "forms/properties_form.h"
#include "media/view_recordings.h"
#include "persistence/recovery_store.h"
#include "platform/desktop_refresh.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_sound_output.h"
#include "platform/qt_text.h"
#include "settings/language_texts.h"
#include "settings/window_texts.h"
#include "shell/autosave.h"
#include "shell/configuration_dialog.h"
#include "shell/frame_loop.h"
#include "shell/object_chooser.h"
#include "shell/outside_events.h"
#include "shell/picture_to_png.h"
#include "shell/recording_commands.h"
#include "shell/scene_menu.h"
#include "shell/session_adapter.h"
#include "shell/toolbar_images.h"
#include "shell/tutorial_link.h"
#include "shell/view_picture.h"
#include "views/ortho_mouse.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"
#include "world/editor_classes.h"

namespace zelmor {

namespace {

// "0.9 - " and the executable's date in the user's short date format.
std::string MakeVersionText(const std::filesystem::path& executable) {
  const QFileInfo info(QString::fromStdString(executable.string()));
  const QString date = QLocale().toString(info.lastModified().date(), QLocale::ShortFormat);
  return "0.9 - " + date.toStdString();
}

}  // namespace

// The window makes its own dialogs only when the environment gives none. Either way they are
// wrapped in PausingDialogs, whose clock is Now.
TFObjet::TFObjet(ShellEnvironment environment)
    : QWidget(nullptr),
      session_(std::make_unique<EditorSession>()),
      Options(session_->Options),
      environment_(std::move(environment)),
      ownDialogs_(environment_.UserDialogs ? nullptr : std::make_unique<QtDialogs>(this)),
      pausingDialogs_(std::make_unique<PausingDialogs>(
          environment_.UserDialogs ? *environment_.UserDialogs : *ownDialogs_,
          [this] { return Now(); })),
      dialogs_(pausingDialogs_.get()),
      language_(session_->Language) {
  setObjectName(QStringLiteral("FObjet"));
  // Owned by the window, so it outlives the session whose animations play through it.
  session_->SetSoundOutput(new QtSoundOutput(this));
  // Now reads this clock unless the environment supplies one.
  clock_.start();
  // Posted work runs only while IsIdle holds.
  outside_ = std::make_unique<OutsideEvents>([this] { return IsIdle(); });
  frameLoop_ = std::make_unique<FrameLoop>(*this);
  // BuildWidgets comes first because FormCreate hands the chooser its model and wires the buttons'
  // menus.
  BuildWidgets();
  FormCreate();
}

TFObjet::~TFObjet() {
  // The frame loop is stopped and posted work dropped before anything is destroyed, so neither
  // runs against half-destroyed members.
  frameLoop_->Stop();
  outside_->Clear();
  // This detaches the application-state connection made in FormCreate, and only if the application
  // object still exists.
  if (QCoreApplication::instance()) disconnect(qApp, nullptr, this, nullptr);
  // The views go first: they draw with the renderer and report to this window.
  for (auto& view : views_) view.reset();
  formAnim_.reset();
  mouse_.reset();
  adapter_.reset();
  // The recordings' sound output goes before the recordings: the speakers take over.
  if (speakers_) session_->SetSoundOutput(speakers_);
  recordedSound_.reset();
  // As in MainStrip, the combo box gets a model it owns before the chooser model is destroyed.
  comboBox1_->setModel(new QStringListModel(comboBox1_));
  chooser_.reset();
}

double TFObjet::Now() const {
  // Seconds since construction; for example, 1 500 000 000 ns gives 1.5.
  if (environment_.Clock) return environment_.Clock();
  return static_cast<double>(clock_.nsecsElapsed()) * 1e-9;
}

int TFObjet::ScreenWidth() const {
  if (environment_.ScreenWidth) return environment_.ScreenWidth();
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen the width falls back to 1024.
  return screen ? screen->geometry().width() : 1024;
}

QToolButton* TFObjet::AddButton(QToolBar* bar, const char* name, int image, bool checkable) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setCheckable(checkable);
  button->setAutoRaise(true);
  bar->addWidget(button);
  // Only buttons recorded here are resized and given images.
  buttonImages_.emplace_back(button, image);
  return button;
}

// Object names match item names, which ApplyLanguage and ItemCaption look up. Every call in this
// file passes enabled as true.
QAction* TFObjet::AddItem(QMenu* menu, const char* name, bool enabled) {
  QAction* action = menu->addAction(QString::fromLatin1(name));
  action->setObjectName(QString::fromLatin1(name));
  action->setEnabled(enabled);
  return action;
}

void TFObjet::BuildWidgets() {
  // This layout stacks the toolbars' panel over panel1_, with a final stretch taking spare height.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  panelBarreDOutils_ = new QWidget(this);
  panelBarreDOutils_->setObjectName(QStringLiteral("PanelBarreDOutils"));
  auto* barLayout = new QHBoxLayout(panelBarreDOutils_);
  barLayout->setContentsMargins(0, 0, 0, 0);
  barLayout->setSpacing(0);
  toolBar3_ = new QToolBar(panelBarreDOutils_);
  toolBar3_->setObjectName(QStringLiteral("ToolBar3"));
  toolBar1_ = new QToolBar(panelBarreDOutils_);
  toolBar1_->setObjectName(QStringLiteral("ToolBar1"));
  for (QToolBar* bar : {toolBar3_, toolBar1_}) {
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContentsMargins(0, 0, 0, 0);
  }
  barLayout->addWidget(toolBar3_);
  barLayout->addStretch(1);
  barLayout->addWidget(toolBar1_);
  layout->addWidget(panelBarreDOutils_);

  // Menus of the drop-down buttons. Items whose commands are not built yet stay disabled.
  popupOuvrir_ = new QMenu(this);
  popupOuvrir_->setObjectName(QStringLiteral("PopupMenu_Ouvrir"));
  connect(AddItem(popupOuvrir_, "mnouvrirobjet1", true), &QAction::triggered, this,
          [this] { OpenCommand("mnouvrirobjet1"); });
  connect(AddItem(popupOuvrir_, "mnouvriranim1", true), &QAction::triggered, this,
          [this] { OpenCommand("mnouvriranim1"); });
  connect(AddItem(popupOuvrir_, "mnouvrirtout1", true), &QAction::triggered, this,
          [this] { OpenCommand("mnouvrirtout1"); });
  popupEnregistrer_ = new QMenu(this);
  popupEnregistrer_->setObjectName(QStringLiteral("PopupMenu_Enregistrer"));
  connect(AddItem(popupEnregistrer_, "mnEnregistrer", true), &QAction::triggered, this,
          [this] { mnEnregistrerClick(); });
  connect(AddItem(popupEnregistrer_, "mnEnregistrerSous", true), &QAction::triggered, this,
          [this] { mnEnregistrerSousClick(); });
  connect(AddItem(popupEnregistrer_, "mnEnregistrerMesh", true), &QAction::triggered, this, [this] {
    // The progress window lives only for the length of the export.
    TFPBar progress(this);
    ExportMeshCommand(*session_, *dialogs_, &progress);
  });
  connect(AddItem(popupEnregistrer_, "mnEnregistrerPOV", true), &QAction::triggered, this, [this] {
    TFPBar progress(this);
    ExportPovCommand(*session_, *dialogs_, &progress);
  });
  connect(AddItem(popupEnregistrer_, "mnExportGltf", true), &QAction::triggered, this, [this] {
    TFPBar progress(this);
    ExportGltfCommand(*session_, *dialogs_, QtPictureToPng, &progress);
  });
  connect(AddItem(popupEnregistrer_, "mnEnregistrerVRML", true), &QAction::triggered, this,
          [this] { ExportVrmlCommand(*dialogs_); });
  connect(AddItem(popupEnregistrer_, "mnEnregistrerAvi", true), &QAction::triggered, this,
          [this] { mnEnregistrerAviClick(); });
  connect(AddItem(popupEnregistrer_, "mnEnregistrerBmps", true), &QAction::triggered, this,
          [this] { mnEnregistrerBmpsClick(); });
  popupObjet_ = new QMenu(this);
  popupObjet_->setObjectName(QStringLiteral("PopupMenu_Objet"));
  for (const PrimitiveKind& kind : Primitives()) {
    // The name is captured as a std::string by value, so each lambda holds its own copy for
    // NouvelObjet.
    const std::string item(kind.item);
    connect(AddItem(popupObjet_, item.c_str(), true), &QAction::triggered, this,
            [this, item] { NouvelObjet(item.c_str()); });
  }
  popupObjet_->addSeparator();
  connect(AddItem(popupObjet_, "mo_ImporterObjet", true), &QAction::triggered, this,
          [this] { mo_ImporterObjetClick(); });
  connect(AddItem(popupObjet_, "mo_ImporterFichier", true), &QAction::triggered, this,
          [this] { mo_ImporterFichierClick(); });
  popupDidacticiel_ = new QMenu(this);
  popupDidacticiel_->setObjectName(QStringLiteral("PopupMenu_Didacticiel"));
  // The scene menu is built against this window. Its menu and its undo, redo and grid actions are
  // kept for direct use, and GridShown reads mnGrille_.
  sceneMenu_ = new ScenePopupMenu(*this);
  popupScene_ = sceneMenu_->Menu();
  undoAction_ = sceneMenu_->UndoAction();
  redoAction_ = sceneMenu_->RedoAction();
  mnGrille_ = sceneMenu_->GridAction();
  sceneMenu_->OpenProperties = [this] { TFProperties::Open(*session_, this); };

  // A split button: the arrow opens the menu and the face emits clicked.
  auto dropDown = [](QToolButton* button, QMenu* menu) {
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
  };
  connect(AddButton(toolBar3_, "ToolButton_Quitter", 3, false), &QToolButton::clicked, this,
          [this] { ToolButton_QuitterClick(); });
  toolBar3_->addSeparator();
  connect(AddButton(toolBar3_, "ToolButton_Nouveau", 4, false), &QToolButton::clicked, this,
          [this] { ToolButton_NouveauClick(); });
  QToolButton* ouvrir = AddButton(toolBar3_, "ToolButton_Ouvrir", 5, false);
  dropDown(ouvrir, popupOuvrir_);
  // Pressing the face opens with the same item as mnouvrirtout1; the arrow offers the others.
  connect(ouvrir, &QToolButton::clicked, this, [this] { OpenCommand("mnouvrirtout1"); });
  QToolButton* enregistrer = AddButton(toolBar3_, "ToolButton_Enregistrer", 6, false);
  dropDown(enregistrer, popupEnregistrer_);
  // The face runs save-as; plain save and the exports are in the menu.
  connect(enregistrer, &QToolButton::clicked, this, [this] { mnEnregistrerSousClick(); });
  toolBar3_->addSeparator();
  QToolButton* objet = AddButton(toolBar3_, "ToolButton_Objet", 7, false);
  dropDown(objet, popupObjet_);
  // The button itself pops the same menu up at the pointer.
  connect(objet, &QToolButton::clicked, this, [this] { popupObjet_->popup(QCursor::pos()); });
  toolBar3_->addSeparator();
  // The five view buttons are checkable; ToggleButtonPressed and SetToggleButton find them by
  // name.
  connect(AddButton(toolBar3_, "ToolButton_Perspective", 8, true), &QToolButton::clicked, this,
          [this] { ToolButton_PerspectiveClick(); });
  connect(AddButton(toolBar3_, "ToolButton_VueFace", 9, true), &QToolButton::clicked, this,
          [this] { ToolButton_VueFaceClick(); });
  connect(AddButton(toolBar3_, "ToolButton_VueGauche", 11, true), &QToolButton::clicked, this,
          [this] { ToolButton_VueGaucheClick(); });
  connect(AddButton(toolBar3_, "ToolButton_VueDroite", 10, true), &QToolButton::clicked, this,
          [this] { ToolButton_VueDroiteClick(); });
  connect(AddButton(toolBar3_, "ToolButton_VueDessus", 12, true), &QToolButton::clicked, this,
          [this] { ToolButton_VueDessusClick(); });
  toolBar3_->addSeparator();
  QToolButton* anim = AddButton(toolBar3_, "ToolButton_Anim", 13, true);
  connect(anim, &QToolButton::clicked, this, [this] { ToolButton_AnimClick(); });
  toolBar3_->addSeparator();
  connect(AddButton(toolBar3_, "ToolButton_Config", 18, false), &QToolButton::clicked, this,
          [this] { ToolButton_ConfigClick(); });
  // After the buttons of the strip, so their images keep their places.
  undoButton_ = AddButton(toolBar3_, "ToolButton_Annuler", kUndoImage, false);
  connect(undoButton_, &QToolButton::clicked, this, [this] { UndoClick(); });
  redoButton_ = AddButton(toolBar3_, "ToolButton_Refaire", kRedoImage, false);
  connect(redoButton_, &QToolButton::clicked, this, [this] { RedoClick(); });
  QToolButton* didacticiel = AddButton(toolBar1_, "ToolButton_Didacticiel", 2, false);
  dropDown(didacticiel, popupDidacticiel_);
  connect(didacticiel, &QToolButton::clicked, this, [this] { ToolButton_DidacticielClick(); });
  // Enabled once the tutorials menu has items; help stays reachable through F1.
  didacticiel->setEnabled(false);
  AddButton(toolBar1_, "ToolButton_Aide", 0, false)->setEnabled(false);
  connect(AddButton(toolBar1_, "ToolButton_APropos", 1, false), &QToolButton::clicked, this,
          [this] { ToolButton_AProposClick(); });

  panel1_ = new QWidget(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  // These 36 pixels are part of the height LayoutToolbar gives the window, the button size plus
  // 39.
  panel1_->setFixedHeight(36);
  auto* panelLayout = new QHBoxLayout(panel1_);
  panelLayout->setContentsMargins(2, 2, 2, 2);
  panelLayout->setSpacing(4);
  auto* panel3 = new QWidget(panel1_);
  panel3->setObjectName(QStringLiteral("Panel3"));
  auto* panel3Layout = new QHBoxLayout(panel3);
  panel3Layout->setContentsMargins(0, 0, 0, 0);
  comboBox1_ = new QComboBox(panel3);
  comboBox1_->setObjectName(QStringLiteral("ComboBox1"));
  comboBox1_->setMinimumWidth(180);
  comboBox1_->setInsertPolicy(QComboBox::NoInsert);
  panel3Layout->addWidget(comboBox1_);
  panelLayout->addWidget(panel3);
  auto* panel4 = new QWidget(panel1_);
  panel4->setObjectName(QStringLiteral("Panel4"));
  auto* panel4Layout = new QHBoxLayout(panel4);
  panel4Layout->setContentsMargins(0, 0, 0, 0);
  // Each box beside its label, the axis's letter in the axis's colour (as the views draw them).
  const std::array<std::pair<char, QColor>, 3> axes = {
      {{'X', QColor(255, 0, 0)}, {'Y', QColor(0, 255, 0)}, {'Z', QColor(0, 0, 255)}}};
  for (const auto& [axis, colour] : axes) {
    auto* box = new QCheckBox(panel4);
    box->setObjectName(QStringLiteral("CheckBox_") + QChar(axis));
    box->setChecked(true);
    panel4Layout->addWidget(box);
    auto* label = new QLabel(QString(QChar(axis)), panel4);
    label->setObjectName(QStringLiteral("Label_") + QChar(axis));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    panel4Layout->addWidget(label);
    panel4Layout->addSpacing(6);
  }
  panelLayout->addWidget(panel4);
  auto* panel2 = new QWidget(panel1_);
  panel2->setObjectName(QStringLiteral("Panel2"));
  auto* panel2Layout = new QHBoxLayout(panel2);
  panel2Layout->setContentsMargins(0, 0, 0, 0);
  label1_ = new QLabel(panel2);
  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->setAlignment(Qt::AlignCenter);
  // Auto-fill with a white Window colour paints the tips line's background white.
  label1_->setAutoFillBackground(true);
  QPalette labelPalette = label1_->palette();
  labelPalette.setColor(QPalette::Window, Qt::white);
  label1_->setPalette(labelPalette);
  image1_ = new QLabel(panel2);
  image1_->setObjectName(QStringLiteral("Image1"));
  image1_->setFixedSize(32, 32);
  panel2Layout->addWidget(label1_, 1);
  panel2Layout->addWidget(image1_);
  panelLayout->addWidget(panel2, 1);
  layout->addWidget(panel1_);
  layout->addStretch(1);
}

void TFObjet::FormCreate() {
  const ProgramFolders& folders = environment_.Folders;
  VersionText = MakeVersionText(folders.Executable);
  // Held true until FormShow ends, which keeps IsIdle false and posted work waiting.
  StartingOrClosing = true;
  // FormShow pops this cursor along with any other left on the stack.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(gui, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { ApplicationStateChanged(s); });
  keys_.Install();
  // Sees every event of the editor: input for the redraw, the object chooser's focus.
  QCoreApplication::instance()->installEventFilter(this);
  // The strip spans the screen's width at the top; LayoutToolbar sets its height later.
  move(0, 0);
  resize(ScreenWidth(), height());
  CommandLineFile = environment_.CommandLineFile;
  session_->View().ResetCameras();

  ProgramFolder = folders.Program;
  TutorialsFolder = ProgramFolder / "Didacticiel";
  LoadedOptions loaded =
      LoadOptions(folders.Config, ProgramFolder,
                  DefaultFilesFolder(ProgramFolder / "Fichiers", folders.Documents));
  Options = loaded.State;
  FirstRun = loaded.FirstRun;
  // These are the options as on disk: WriteChangedOptions writes only when Options differ from
  // them.
  writtenOptions_ = Options;
  // A first start writes its options as soon as the language is chosen.
  optionsUnwritten_ = FirstRun;
  // A message from LoadOptions is shown without stopping startup.
  if (!loaded.Message.empty()) dialogs_->Message(loaded.Message);
  const std::filesystem::path icon = ProgramFolder / "zelmor.png";
  std::error_code noIcon;
  // The error_code form means a missing or unreadable icon just leaves hasIcon false.
  const bool hasIcon = std::filesystem::is_regular_file(icon, noIcon);
  if (hasIcon) QApplication::setWindowIcon(QIcon(Q(icon.string())));
  const std::filesystem::path dataHome = folders.DataHome;
  // The icon path is passed only when one exists, with a callback that refreshes the desktop
  // databases under dataHome.
  fileTypes_ = std::make_unique<FileTypes>(
      FileTypeRegistration{dataHome, folders.Executable, hasIcon ? icon : std::filesystem::path()},
      [dataHome] { RefreshDesktopDatabases(dataHome); });
  // Renewed at every start while the option is on, so a moved program stays the one that opens
  // the files; a failure here is not worth a message at each start.
  if (Options.FileAssociation && !dataHome.empty()) fileTypes_->Register();

  const LanguageLoad language =
      LoadLanguage(language_, ProgramFolder / kLanguagesFolderName, Options.LanguageFile);
  // The file actually loaded is remembered in the options.
  if (!language.LoadedFile.empty()) Options.LanguageFile = language.LoadedFile;
  if (!language.Message.empty()) dialogs_->Message(language.Message);
  // formAnim_ does not exist yet at this point, which is why ApplyLanguage checks it.
  ApplyLanguage();

  const std::string title = language_.TextAtPath("Title");
  // An empty title falls back to "Zelmor" as the folder name. A failure to create the folder is
  // ignored.
  TempFolder = folders.Temp / (title.empty() ? std::string("Zelmor") : title);
  std::error_code ignored;
  std::filesystem::create_directories(TempFolder, ignored);

  // Screens narrower than 800 pixels always get small buttons, and the choice is stored in the
  // options.
  if (ScreenWidth() < 800) Options.SmallButtons = true;
  TipCount = CountAtPath(language_, "Tips\\Count");

  session_->VersionText = VersionText;
  // Qt stacks override cursors, so each busy call has to be matched by a not-busy one.
  session_->ShowBusyCursor = [](bool busy) {
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  // The chooser is set up as in MainStrip: blank until a row is chosen, with the resting guard
  // dropped before ChooseObject.
  chooser_ = std::make_unique<ObjectChooserModel>(*session_);
  comboBox1_->setModel(chooser_.get());
  comboBox1_->setCurrentIndex(-1);
  connect(comboBox1_, &QComboBox::activated, this, [this](int row) {
    chooserBusy_.reset();
    ChooseObject(*session_, chooser_->ObjectAt(row));
  });
  // The axis locks are read from the boxes at each call. A box that cannot be found keeps that
  // axis at its default.
  mouse_ = std::make_unique<OrthoMouse>(*session_, [this] {
    AxisLocks locks;
    if (auto* x = findChild<QCheckBox*>(QStringLiteral("CheckBox_X"))) locks.x = x->isChecked();
    if (auto* y = findChild<QCheckBox*>(QStringLiteral("CheckBox_Y"))) locks.y = y->isChecked();
    if (auto* z = findChild<QCheckBox*>(QStringLiteral("CheckBox_Z"))) locks.z = z->isChecked();
    return locks;
  });
  adapter_ = std::make_unique<SessionAdapter>(*this);
  autosave_ = std::make_unique<Autosave>(*session_, *dialogs_, DefaultRecoveryFolder());
  // A copy taken in the middle of a drag or a dialog would hold half an edit.
  autosave_->Schedule = [this](std::function<void()> save) { outside_->Post(std::move(save)); };
  // The recordings take their clock from the pausing dialogs, which leave out time spent under a
  // modal window.
  recordings_ = std::make_unique<ViewRecordings>(pausingDialogs_->Clock());
  recordingCommands_ = std::make_unique<RecordingCommands>(
      *recordings_, *dialogs_, language_, [this](const std::vector<VideoEncoder>& encoders) {
        return ShowCompressorDialog(this, Q(ItemCaption("mnEnregistrerAvi")), encoders);
      });
  // The session's speakers are remembered so the destructor can hand them back. Until then sound
  // passes through the recorded output, which also reaches the recordings.
  speakers_ = &session_->Sound();
  recordedSound_ = std::make_unique<RecordedSoundOutput>(*speakers_, *recordings_);
  session_->SetSoundOutput(recordedSound_.get());
  formAnim_ = std::make_unique<TForm_Anim>(*this);
  adapter_->MetAJourMenuScene = [this] { sceneMenu_->MetAJourMenuScene(); };
  Shortcuts.Delete = [this] { sceneMenu_->DeleteKey(); };
  Shortcuts.Copy = [this] { sceneMenu_->CopyKey(); };
  Shortcuts.Paste = [this] { sceneMenu_->PasteKey(); };
  Shortcuts.SelectAll = [this] { sceneMenu_->SelectAllKey(); };
  // Holds the session busy through startup; FormShow releases it.
  startupBusy_.emplace(*session_);
  LastFrameTime = 0;
  SetUpTutorials();
}

void TFObjet::ApplyLanguage() {
  // No application display name: the window system would append it to every window's title.
  const QString title = Q(language_.TextAtPath("Title"));
  QtDialogs::SetTitle(title);
  ShowCaption(title);
  // Texts are applied by object name, as in MainStrip::ApplyTexts: actions take captions or
  // tooltips, other widgets take only hints.
  for (const WidgetText& text : MainWindowTexts()) {
    const QString name = Q(text.ObjectName);
    const QString value = Q(language_.TextAtPath(text.Key));
    if (auto* action = findChild<QAction*>(name)) {
      if (text.Role == TextRole::kCaption)
        action->setText(value);
      else
        action->setToolTip(value);
    } else if (auto* widget = findChild<QWidget*>(name)) {
      if (text.Role == TextRole::kHint) widget->setToolTip(value);
    }
  }
  // Absent during the call from FormCreate, which comes before formAnim_ is made.
  if (formAnim_) formAnim_->ApplyLanguage();
  // The help file and the tutorials folder change only when PathInFolder accepts the path the
  // language names; otherwise the previous values stay.
  if (auto help = PathInFolder(ProgramFolder, language_.TextAtPath("Help\\HelpFile")))
    HelpFile = *help;
  if (auto tutorials = PathInFolder(ProgramFolder, language_.TextAtPath("Help\\DidacticielDir")))
    TutorialsFolder = ProgramFolder / *tutorials;
}

void TFObjet::ChooseLanguage() {
  // The session stays busy for the whole time the dialog is open.
  BusyGuard busy(*session_);
  // Texts, the tutorial menu, view captions and the tip count are refreshed only when
  // ChooseLanguage returns true.
  if (zelmor::ChooseLanguage(*dialogs_, language_, ProgramFolder / kLanguagesFolderName,
                             Options.LanguageFile)) {
    ApplyLanguage();
    BuildTutorialMenu();
    for (auto& view : views_)
      if (view) view->ApplyCaption();
    TipCount = CountAtPath(language_, "Tips\\Count");
  }
}

void TFObjet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // shown_ limits FormShow to the first show; later shows do nothing more.
  if (!shown_) {
    shown_ = true;
    FormShow();
    // The strip's frame, title bar included, goes to the top-left corner of the screen: placed
    // before it was shown, only the client area could be. After FormShow, whose resizing would
    // place the client area again.
    if (QWindow* window = windowHandle()) window->setFramePosition(QPoint(0, 0));
  }
}

void TFObjet::FormShow() {
  // On a first run the language is chosen before any view opens.
  if (FirstRun) ChooseFirstLanguage();
  for (ViewKind kind : kViewKinds)
    if (Placement(kind).Visible && !View(kind)) {
      views_[static_cast<std::size_t>(kind)] = std::make_unique<TViewForm>(*this, kind);
      views_[static_cast<std::size_t>(kind)]->show();
    }
  SelectNothing(*session_);
  ShowNextTip();
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  LayoutToolbar();
  StartingOrClosing = false;
  // With startup released, IsIdle can turn true and the work posted below can run.
  startupBusy_.reset();
  // A world an editor could not save before it ended: offered back as modified and unsaved.
  outside_->Post([this] {
    autosave_->OfferRecovery([this](const std::filesystem::path& copy) {
      // The files folder is put back after the read, so a recovery copy never becomes the
      // remembered folder. CurrentFile is cleared so the world has no file of its own.
      const std::filesystem::path files = Options.FilesFolder;
      const bool opened = OuvreMonde(copy, false);
      Options.FilesFolder = files;
      session_->CurrentFile.clear();
      return opened;
    });
  });
  // The command-line file after it: a recovered world is not replaced without the question.
  if (!CommandLineFile.empty()) {
    // exchange empties CommandLineFile so the file is queued once. A path that is no longer a
    // regular file when the work runs is ignored.
    const std::filesystem::path file(std::exchange(CommandLineFile, std::string()));
    outside_->Post([this, file] {
      std::error_code error;
      if (std::filesystem::is_regular_file(file, error)) OuvreMonde(file);
    });
  }
  autosave_->SetInterval(Options.AutosaveMinutes);
  // On a first run this writes at once, since optionsUnwritten_ is set.
  WriteChangedOptions();
  connect(&optionsTimer_, &QTimer::timeout, this, [this] { WriteChangedOptions(); });
  // Changed options are written every second.
  optionsTimer_.start(1000);
  adapter_->Refresh();
  // The frame loop starts last, once the views, the layout and the release of startup are done.
  frameLoop_->Start();
}

// Same sizing rule as MainStrip::LayoutStrip. For example, 46 is requested and the hints of 700 +
// 400 exceed a 1024 screen, so 32 is used and the small strip loaded.
void TFObjet::LayoutToolbar() {
  BusyGuard busy(*session_);
  // Large buttons only where every button of both toolbars fits: a button pushed past the edge
  // of the strip could not be reached (widgets in a toolbar's overflow are not offered).
  SizeToolbarButtons(Options.SmallButtons ? 32 : 46);
  if (layoutButtonSize_ == 46 &&
      toolBar3_->sizeHint().width() + toolBar1_->sizeHint().width() > ScreenWidth())
    SizeToolbarButtons(32);
  const int size = layoutButtonSize_;
  LoadToolbarImages(ProgramFolder / (size == 32 ? "ToolBar_Small.bmp" : "ToolBar_Big.bmp"));
  panelBarreDOutils_->setFixedHeight(size + 2);
  toolBar3_->setFixedHeight(size + 2);
  toolBar1_->setFixedHeight(size + 2);
  toolBar1_->setFixedWidth(toolBar1_->sizeHint().width());
  toolBar3_->setMinimumWidth(toolBar3_->sizeHint().width());
  // The animation window follows the toolbar's button size.
  if (formAnim_) formAnim_->SetButtonSize(size);
  // At 46 the toolbars are 48 pixels high and the window 85.
  setFixedHeight(size + 39);
  resize(ScreenWidth(), size + 39);
}

void TFObjet::SizeToolbarButtons(int size) {
  // Widths fixed by the last layout are lifted so the hints report the new sizes. Drop-down
  // buttons are 14 pixels wider, so 60×46 at size 46.
  layoutButtonSize_ = size;
  const QSize iconSize(size - 6, size - 6);
  for (const auto& [button, image] : buttonImages_) {
    // A drop-down button is wider by its arrow.
    const bool dropDown = button->menu() != nullptr;
    button->setFixedSize(dropDown ? size + 14 : size, size);
    button->setIconSize(iconSize);
  }
  for (QToolBar* bar : {toolBar3_, toolBar1_}) {
    bar->setMinimumWidth(0);
    bar->setMaximumWidth(QWIDGETSIZE_MAX);
    bar->layout()->invalidate();
  }
}

// False when the strip gave no images; the buttons are then left without icons.
bool TFObjet::LoadToolbarImages(const std::filesystem::path& file) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  images_ = LoadToolbarStrip(file);
  ApplyButtonImages();
  QApplication::restoreOverrideCursor();
  return !images_.empty();
}

void TFObjet::ApplyButtonImages() {
  // An image index beyond the strip gives an empty icon. Image 8 doubles as the tips image when
  // the strip has more than eight.
  for (const auto& [button, image] : buttonImages_)
    button->setIcon(image >= 0 && image < static_cast<int>(images_.size()) ? images_[image]
                                                                           : QIcon());
  if (images_.size() > 8) image1_->setPixmap(images_[8].pixmap(32, 32));
}

// The guard is taken once, when the application first leaves the active state, and dropped on its
// return.
void TFObjet::ApplicationStateChanged(Qt::ApplicationState s) {
  // The editor rests while another program has the user's attention.
  if (s == Qt::ApplicationActive)
    inactiveBusy_.reset();
  else if (!inactiveBusy_)
    inactiveBusy_.emplace(*session_, BusyReason::kResting);
}

bool TFObjet::eventFilter(QObject* watched, QEvent* event) {
  // Every change to the scene starts with the user's hand, a hand-over or playback; input
  // anywhere in the editor lets the next frame draw the perspective view again.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      changed_ = true;
      break;
    default:
      break;
  }
  // Nothing is drawn under a modal window: the recordings leave its time out.
  if (watched == this &&
      (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked))
    pausingDialogs_->SetBlocked(event->type() == QEvent::WindowBlocked);
  // The frame loop and the views rest while the object chooser has the focus.
  if (watched == comboBox1_) {
    if (event->type() == QEvent::FocusIn && !chooserBusy_)
      chooserBusy_.emplace(*session_, BusyReason::kResting);
    if (event->type() == QEvent::FocusOut) chooserBusy_.reset();
  }
  // The base result is returned, so the filter only watches and lets every event go on.
  return QWidget::eventFilter(watched, event);
}

void TFObjet::ToolButton_QuitterClick() {
  // close() goes through closeEvent, which asks about unsaved changes.
  close();
}

void TFObjet::ToolButton_ConfigClick() {
  BusyGuard busy(*session_);
  TFConfiguration dialog(*this);
  dialog.exec();
  // Finish runs after the dialog closes, however it was closed. The options are then written at
  // once rather than at the next tick.
  dialog.Finish();
  WriteChangedOptions();
}

void TFObjet::ToolButton_AProposClick() {
  BusyGuard busy(*session_);
  TAboutBox box(this, language_.TextAtPath("Title"), VersionText);
  box.exec();
}

void TFObjet::closeEvent(QCloseEvent* event) {
  // After Terminate the window closes without questions; after FormCloseQuery it closes without
  // asking again.
  if (terminated_) {
    event->accept();
    return;
  }
  if (!closed_ && !AskSaveChanges()) {
    // Ignoring the event keeps the window open when the save question is refused.
    event->ignore();
    return;
  }
  FormCloseQuery();
  event->accept();
}

void TFObjet::FormCloseQuery() {
  // Runs once; later closes and Terminate see closed_ and stop.
  if (closed_) return;
  closed_ = true;
  tutorial_->ClosePlayer();
  StartingOrClosing = true;
  outside_->Clear();
  // Holds the session busy for the rest of the teardown.
  closingBusy_.emplace(*session_);
  // The user has answered for the unsaved changes: the recovery copies go.
  autosave_->CloseCleanly();
  // A video being made is finished and kept playable.
  recordingCommands_->StopForClose();
  frameLoop_->Stop();
  // Ten passes let pending events run once the frame loop has stopped.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  if (formAnim_) formAnim_->PlayStop(false);
  // Comes before the views close, because placements are stored only for views still visible.
  StorePlacementsAndOptions();
  if (formAnim_) formAnim_->hide();
  for (auto& view : views_) {
    if (view && view->isVisible()) view->close();
    view.reset();
  }
  Playing = false;
  // The world is emptied and the session told it was replaced before the temporary folder goes.
  EmptyWorld(*session_);
  session_->WorldReplaced();
  std::error_code ignored;
  std::filesystem::remove(TempFolder, ignored);  // only when empty
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

void TFObjet::StorePlacementsAndOptions() {
  // Only visible views and a visible animation window store their placements.
  for (auto& view : views_)
    if (view && view->isVisible()) view->MemorisePlacement();
  if (formAnim_ && formAnim_->isVisible()) formAnim_->StorePlacement();
  // The timer is stopped so the periodic write does not run after this final one.
  optionsTimer_.stop();
  try {
    SaveOptions(Options, environment_.Folders.Config);
    writtenOptions_ = Options;
  } catch (const FileError& error) {
    // After Terminate no dialog is shown, so the error goes to standard error.
    if (terminated_)
      std::fprintf(stderr, "%s\n", error.what());
    else
      dialogs_->Message(error.what());
  }
}

void TFObjet::WriteChangedOptions() {
  // Skipped after closing or terminating, and when nothing changed and no first-run write is
  // pending.
  if (closed_ || terminated_ || (!optionsUnwritten_ && Options == writtenOptions_)) return;
  try {
    SaveOptions(Options, environment_.Folders.Config);
    writtenOptions_ = Options;
    optionsUnwritten_ = false;
  } catch (const FileError& error) {
    // Told once; the next change tries again, and closing tells again.
    writtenOptions_ = Options;
    if (!std::exchange(optionsErrorTold_, true)) dialogs_->Message(error.what());
  }
}

void TFObjet::Terminate() {
  // Runs once, and never after FormCloseQuery.
  if (terminated_ || closed_) return;
  terminated_ = true;
  // Posted work is dropped and the frame loop stopped before anything is saved.
  outside_->Clear();
  frameLoop_->Stop();
  // Nobody may see a question now: the work is kept for the next start instead.
  autosave_->KeepForNextStart();
  recordingCommands_->StopForClose();
  StorePlacementsAndOptions();
  tutorial_->ClosePlayer();
  // Ends every event loop, a modal dialog's included: the dialog answers as if cancelled, and
  // any dialog opened after this returns at once.
  QCoreApplication::exit(0);
}

TViewForm* TFObjet::View(ViewKind kind) {
  // Null for a view that was never made or is not visible.
  TViewForm* view = views_[static_cast<std::size_t>(kind)].get();
  return view && view->isVisible() ? view : nullptr;
}

bool TFObjet::GridShown() const {
  return mnGrille_->isChecked();
}

bool TFObjet::ToggleButtonPressed(ViewKind kind) const {
  const auto* button = findChild<QToolButton*>(Q(Describe(kind).ToggleName));
  return button && button->isChecked();
}

void TFObjet::SetToggleButton(ViewKind kind, bool pressed) {
  if (auto* button = findChild<QToolButton*>(Q(Describe(kind).ToggleName)))
    button->setChecked(pressed);
}

std::string TFObjet::ItemCaption(const char* name) const {
  if (const auto* action = findChild<QAction*>(QString::fromLatin1(name)))
    return StripAmpersands(action->text().toStdString());
  return {};
}

bool TFObjet::AskSaveChanges() {
  return SaveChangesFirst(*session_, *dialogs_);
}

void TFObjet::ApplyAnimationWindowChange(AnimationWindowChange change) {
  // Acts only when the wanted state differs from the placement. For example, Show while the
  // animation window is hidden clicks the anim button once, and Show while it is visible does
  // nothing.
  const bool shown = Options.Place(OptionWindow::kAnim).Visible;
  if ((change == AnimationWindowChange::Show && !shown) ||
      (change == AnimationWindowChange::Hide && shown))
    ToolButton_AnimClick();
}

void TFObjet::ToolButton_NouveauClick() {
  // A refused save question leaves the world as it is.
  if (!AskSaveChanges()) return;
  ApplyAnimationWindowChange(
      zelmor::NouveauMonde(*session_, Options.Place(OptionWindow::kAnim).Visible));
}

void TFObjet::OpenCommand(const char* item) {
  if (!AskSaveChanges()) return;
  // The progress window lasts for the read.
  TFPBar progress(this);
  ApplyAnimationWindowChange(zelmor::OpenCommand(*session_, *dialogs_, item, ItemCaption(item),
                                                 &progress,
                                                 Options.Place(OptionWindow::kAnim).Visible));
}

void TFObjet::mnEnregistrerClick() {
  Enregistre(*session_, *dialogs_, ItemCaption("mnEnregistrerSous"));
}

void TFObjet::mnEnregistrerSousClick() {
  EnregistreSous(*session_, *dialogs_, ItemCaption("mnEnregistrerSous"));
}

void TFObjet::NouvelObjet(const char* item) {
  zelmor::NouvelObjet(*session_, item);
}

void TFObjet::mo_ImporterObjetClick() {
  autosave_->SaveNow();  // an import may take long or fail
  TFPBar progress(this);
  ImporterObjet(*session_, *dialogs_, ItemCaption("mo_ImporterObjet"), &progress);
}

void TFObjet::mo_ImporterFichierClick() {
  // Saved first, as for importing an object.
  autosave_->SaveNow();
  ImporterFichier(*session_, *dialogs_, ItemCaption("mo_ImporterFichier"));
}

void TFObjet::UndoClick() {
  // Ignored while the session state reports Occupe.
  if (session_->State().Occupe()) return;
  session_->Undo().Undo();
}

void TFObjet::RedoClick() {
  if (session_->State().Occupe()) return;
  session_->Undo().Redo();
}

void TFObjet::HandOver(const QString& file) {
  // The window is brought forward before the file is queued.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  // Opened once the dialog, drag or command in progress is over: it replaces the world they hold.
  outside_->Post([this, file] {
    const std::filesystem::path path(file.toStdString());
    std::error_code error;
    // An empty name, or a path that is not a regular file, is ignored.
    if (!file.isEmpty() && std::filesystem::is_regular_file(path, error)) OuvreMonde(path);
  });
}

bool TFObjet::IsIdle() const {
  // Idle means: shown; not starting, closing or opening; no command running; undo depth zero; and
  // no modal dialog or popup open.
  return shown_ && !StartingOrClosing && !closed_ && !opening_ &&
         !session_->State().CommandRunning() && session_->Undo().Depth() == 0 &&
         !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

bool TFObjet::OuvreMonde(const std::filesystem::path& file, bool askFirst) {
  // Tutorial files go to the tutorial player and count as opened.
  if (IsPlayerTutorial(file)) {
    tutorial_->LaunchTutorial(file);
    return true;
  }
  // Returns false only when the save question is refused; past it, the result is true whatever the
  // read gives.
  if (askFirst && !AskSaveChanges()) return false;
  // Outside work waits for the whole read, also while it waits on a message box.
  struct Opening {
    bool& flag;
    explicit Opening(bool& f) : flag(f) { flag = true; }
    ~Opening() { flag = false; }
  } opening(opening_);
  TFPBar progress(this);
  ApplyAnimationWindowChange(zelmor::OuvreMonde(*session_, file, *dialogs_, &progress,
                                                Options.Place(OptionWindow::kAnim).Visible));
  return true;
}

void TFObjet::SceneChanged() {
  changed_ = true;
  // Views that are not perspective redraw now; the perspective view is left to the next frame
  // through changed_.
  for (auto& view : views_)
    if (view && !view->Viewer().IsPerspective()) view->Viewer().update();
}

void TFObjet::ShowCaption(const QString& text) {
  // caption_ keeps the text without the star.
  caption_ = text;
  // A world with unsaved changes is marked by a star before the caption.
  const bool modified = session_->IsModified();
  setWindowTitle(modified ? QStringLiteral("*") + text : text);
  setWindowModified(modified);
}

void TFObjet::RendererUnavailable(const std::string& reason) {
  // Told once per run, however many views fail.
  if (rendererFailureTold_) return;
  rendererFailureTold_ = true;
  // Told from the event loop, not from inside the view's drawing.
  const std::string text = language_.TextAtPath("Divers\\NoOpenGL") + "\r\r" + reason;
  // A zero-delay timer hands the message to the event loop.
  QTimer::singleShot(0, this, [this, text] { dialogs_->Message(text); });
}

namespace {
// The perspective view as the recordings see it.
RecordedView RecordedViewOf(TViewForm* view) {
  RecordedView seen;
  // Shown only when the view exists, is visible and is not minimised. The size is in device
  // pixels: 800×600 at ratio 1.5 gives 1200×900.
  seen.shown = view && view->isVisible() && !view->isMinimized();
  if (view) {
    const qreal ratio = view->Viewer().devicePixelRatioF();
    seen.width = static_cast<int>(view->Viewer().width() * ratio);
    seen.height = static_cast<int>(view->Viewer().height() * ratio);
  }
  return seen;
}
}  // namespace

void TFObjet::mnEnregistrerAviClick() {
  BusyGuard busy(*session_);
  recordingCommands_->mnEnregistrerAviClick(RecordedViewOf(View(ViewKind::kPerspective)),
                                            ItemCaption("mnEnregistrerAvi"), Options.FilesFolder,
                                            AnySound(session_->Animations()));
}

void TFObjet::mnEnregistrerBmpsClick() {
  BusyGuard busy(*session_);
  recordingCommands_->mnEnregistrerBmpsClick(RecordedViewOf(View(ViewKind::kPerspective)),
                                             ItemCaption("mnEnregistrerBmps"), Options.FilesFolder);
}

void TFObjet::RecordFrame() {
  TViewForm* view = View(ViewKind::kPerspective);
  if (!recordingCommands_->Running()) {
    // No read-back after each picture while nothing records.
    if (view) view->Viewer().KeepPictures(nullptr);
    return;
  }
  // While recording, each frame gets the view's size, a picture taker that gives an empty picture
  // when there is no view, an event pump, and a check of whether Escape is held.
  recordingCommands_->RecordFrame(
      RecordedViewOf(view),
      [this, view] {
        return view ? TakeViewPicture(view->Viewer(), recordings_->SharedBuffers()) : ViewPicture{};
      },
      [] { QCoreApplication::processEvents(); }, [this] { return keys_.IsHeld(Qt::Key_Escape); });
}

bool TFObjet::SceneMenuAutoPopup() const {
  // False until the mouse handler exists.
  return mouse_ && mouse_->MenuAutoPopup();
}

}  // namespace zelmor
