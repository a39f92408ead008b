/*
 * Builds the main window's strip into a window it does not own. The constructor lays out the
 * toolbars' panel. Build later fills it from the row tables of strip_tables and wires each button
 * and menu item to a MainController command. Build makes the drop-down menus and the scene menu
 * first, then the buttons that take them, then the lower panel with the object chooser, the axis
 * boxes and the tips line. Each button added is kept with its image index in buttonImages_, which
 * the sizing and image code of main_strip_show.cpp walks. The strip also filters the chooser's
 * events and holds a resting guard on the session while the chooser has the focus.
 */
#include "shell/main_strip.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStringListModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

#include "editing/object_commands.h"
#include "editing/selection_commands.h"
#include "forms/properties_form.h"
#include "platform/qt_text.h"
#include "settings/language_texts.h"
#include "settings/window_texts.h"
#include "shell/main_controller.h"
#include "shell/object_chooser.h"
#include "shell/scene_menu.h"
#include "shell/toolbar_images.h"
#include "world/editor_classes.h"

namespace zelmor {

// Only the top panel is built here. The menus, buttons, chooser and scene menu come from Build,
// which has to run before any MainWindowHost call that reaches them.
MainStrip::MainStrip(QWidget& window, EditorSession& session) : window_(window), session_(session) {
  BuildToolbarPanel();
}

MainStrip::~MainStrip() {
  // The chooser's model goes before the combo box that shows it.
  if (objectChooser_) objectChooser_->setModel(new QStringListModel(objectChooser_));
  // The replacement model is parented to the combo box, so the box is never left showing a model
  // that chooser_ has already destroyed.
  chooser_.reset();
}

void MainStrip::BuildToolbarPanel() {
  // This vertical layout is taken up again by BuildLowerPanel through window_.layout(), so the
  // toolbars' panel always sits above the lower panel.
  auto* layout = new QVBoxLayout(&window_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  toolbarPanel_ = new QWidget(&window_);
  toolbarPanel_->setObjectName(QStringLiteral("PanelBarreDOutils"));
  auto* barLayout = new QHBoxLayout(toolbarPanel_);
  barLayout->setContentsMargins(0, 0, 0, 0);
  barLayout->setSpacing(0);
  mainToolbar_ = new QToolBar(toolbarPanel_);
  mainToolbar_->setObjectName(QStringLiteral("ToolBar3"));
  helpToolbar_ = new QToolBar(toolbarPanel_);
  helpToolbar_->setObjectName(QStringLiteral("ToolBar1"));
  for (QToolBar* bar : {mainToolbar_, helpToolbar_}) {
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContentsMargins(0, 0, 0, 0);
  }
  barLayout->addWidget(mainToolbar_);
  // The stretch pushes the help toolbar to the right edge while the main toolbar keeps the left.
  barLayout->addStretch(1);
  barLayout->addWidget(helpToolbar_);
  layout->addWidget(toolbarPanel_);
}

void MainStrip::BuildLowerPanel() {
  auto* lowerPanel = new QWidget(&window_);
  lowerPanel->setObjectName(QStringLiteral("Panel1"));
  // These 36 pixels are part of the window height that LayoutStrip sets to the button size plus
  // 39.
  lowerPanel->setFixedHeight(36);
  auto* panelLayout = new QHBoxLayout(lowerPanel);
  panelLayout->setContentsMargins(2, 2, 2, 2);
  panelLayout->setSpacing(4);
  auto* chooserPanel = new QWidget(lowerPanel);
  chooserPanel->setObjectName(QStringLiteral("Panel3"));
  auto* chooserLayout = new QHBoxLayout(chooserPanel);
  chooserLayout->setContentsMargins(0, 0, 0, 0);
  objectChooser_ = new QComboBox(chooserPanel);
  objectChooser_->setObjectName(QStringLiteral("ComboBox1"));
  objectChooser_->setMinimumWidth(180);
  // NoInsert keeps user text out of the list, which holds only what the chooser model supplies.
  objectChooser_->setInsertPolicy(QComboBox::NoInsert);
  chooserLayout->addWidget(objectChooser_);
  panelLayout->addWidget(chooserPanel);
  auto* axesPanel = new QWidget(lowerPanel);
  axesPanel->setObjectName(QStringLiteral("Panel4"));
  auto* axesLayout = new QHBoxLayout(axesPanel);
  axesLayout->setContentsMargins(0, 0, 0, 0);
  // Each box beside its label, the axis's letter in the axis's colour (as the views draw them).
  const std::array<std::pair<char, QColor>, 3> axes = {
      {{'X', QColor(255, 0, 0)}, {'Y', QColor(0, 255, 0)}, {'Z', QColor(0, 0, 255)}}};
  for (const auto& [axis, colour] : axes) {
    auto* box = new QCheckBox(axesPanel);
    box->setObjectName(QStringLiteral("CheckBox_") + QChar(axis));
    box->setChecked(true);
    axesLayout->addWidget(box);
    auto* label = new QLabel(QString(QChar(axis)), axesPanel);
    label->setObjectName(QStringLiteral("Label_") + QChar(axis));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    axesLayout->addWidget(label);
    axesLayout->addSpacing(6);
  }
  panelLayout->addWidget(axesPanel);
  auto* tipsPanel = new QWidget(lowerPanel);
  tipsPanel->setObjectName(QStringLiteral("Panel2"));
  auto* tipsLayout = new QHBoxLayout(tipsPanel);
  tipsLayout->setContentsMargins(0, 0, 0, 0);
  tipsLine_ = new QLabel(tipsPanel);
  tipsLine_->setObjectName(QStringLiteral("Label1"));
  tipsLine_->setAlignment(Qt::AlignCenter);
  tipsLine_->setAutoFillBackground(true);
  QPalette labelPalette = tipsLine_->palette();
  labelPalette.setColor(QPalette::Window, Qt::white);
  tipsLine_->setPalette(labelPalette);
  tipsImage_ = new QLabel(tipsPanel);
  tipsImage_->setObjectName(QStringLiteral("Image1"));
  tipsImage_->setFixedSize(32, 32);
  tipsLayout->addWidget(tipsLine_, 1);
  tipsLayout->addWidget(tipsImage_);
  panelLayout->addWidget(tipsPanel, 1);
  // The static_cast relies on BuildToolbarPanel having given the window its QVBoxLayout. The
  // stretch added after the panel takes any spare height.
  auto* layout = static_cast<QVBoxLayout*>(window_.layout());
  layout->addWidget(lowerPanel);
  layout->addStretch(1);

  // The model reads the session's objects. Index -1 leaves the box blank until ShowChosenObject
  // picks a row.
  chooser_ = std::make_unique<ObjectChooserModel>(session_);
  objectChooser_->setModel(chooser_.get());
  objectChooser_->setCurrentIndex(-1);
  // activated fires on a user's choice, not on setCurrentIndex, so ShowChosenObject's updates
  // never loop back into ChooseObject. The resting guard is dropped before the choice is applied.
  connect(objectChooser_, &QComboBox::activated, this, [this](int row) {
    chooserBusy_.reset();
    ChooseObject(session_, chooser_->ObjectAt(row));
  });
  // The eventFilter below turns the chooser's focus changes into the resting guard.
  objectChooser_->installEventFilter(this);
}

void MainStrip::Build(MainController& controller) {
  // The drop-down menus first: their buttons take them.
  openMenu_ = new QMenu(&window_);
  openMenu_->setObjectName(QStringLiteral("PopupMenu_Ouvrir"));
  AddItems(*openMenu_, OpenMenuRows(), controller);
  saveMenu_ = new QMenu(&window_);
  saveMenu_->setObjectName(QStringLiteral("PopupMenu_Enregistrer"));
  AddItems(*saveMenu_, SaveMenuRows(), controller);
  objectMenu_ = new QMenu(&window_);
  objectMenu_->setObjectName(QStringLiteral("PopupMenu_Objet"));
  // There is one item per primitive kind. The name is captured as a std::string by value, so each
  // lambda keeps its own characters for NouvelObjet.
  for (const PrimitiveKind& kind : Primitives()) {
    const std::string item(kind.item);
    connect(AddItem(*objectMenu_, item.c_str()), &QAction::triggered, this,
            [&controller, item] { controller.NouvelObjet(item.c_str()); });
  }
  AddItems(*objectMenu_, ImportMenuRows(), controller);
  tutorialMenu_ = new QMenu(&window_);
  tutorialMenu_->setObjectName(QStringLiteral("PopupMenu_Didacticiel"));
  // The scene menu gets five callbacks: undo, redo, the two controller commands and the properties
  // form. Each captures the controller by reference, so the controller has to outlive the strip.
  sceneMenu_ = new ScenePopupMenu(
      window_, session_, controller.UserDialogs(),
      {[&controller] { controller.UndoClick(); }, [&controller] { controller.RedoClick(); },
       [&controller] { controller.mnCouleurFondClick(); },
       [&controller] { controller.mnGrilleClick(); },
       [this] { TFProperties::Open(session_, &window_); }});

  AddButtons(*mainToolbar_, MainToolbarRows(), controller);
  AddButtons(*helpToolbar_, HelpToolbarRows(), controller);
  // Found by object name among the buttons just added. The rows must contain these two names for
  // ShowHistory to reach them.
  undoButton_ = Button("ToolButton_Annuler");
  redoButton_ = Button("ToolButton_Refaire");
  // After the buttons: the window's keyboard focus goes to the first of them, not to the object
  // chooser, whose focus makes the editor rest.
  BuildLowerPanel();
}

// A row with no name stands for a separator. A button with a menu gets a split arrow. Its face
// runs the row's command when there is one, and otherwise pops the same menu up at the pointer, so
// a row with a menu and no command opens that menu from either part.
void MainStrip::AddButtons(QToolBar& bar, std::span<const ButtonRow> rows,
                           MainController& controller) {
  for (const ButtonRow& row : rows) {
    if (!row.name) {
      bar.addSeparator();
      continue;
    }
    QToolButton* button = AddButton(bar, row.name, row.image, row.checkable);
    QMenu* menu = MenuOf(row.menu);
    if (menu) {
      button->setMenu(menu);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    if (row.command)
      connect(button, &QToolButton::clicked, this,
              [&controller, command = row.command] { command(controller); });
    else if (menu)
      connect(button, &QToolButton::clicked, this, [menu] { menu->popup(QCursor::pos()); });
    if (row.disabled) button->setEnabled(false);
  }
}

// SizeButtons and ApplyButtonImages reach buttons only through buttonImages_, so a button made
// elsewhere gets neither a size nor an image.
QToolButton* MainStrip::AddButton(QToolBar& bar, const char* name, int image, bool checkable) {
  auto* button = new QToolButton(&bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setCheckable(checkable);
  button->setAutoRaise(true);
  bar.addWidget(button);
  buttonImages_.emplace_back(button, image);
  return button;
}

// Same separator rule as AddButtons. Each named row's command is called with the controller when
// its item is triggered.
void MainStrip::AddItems(QMenu& menu, std::span<const ItemRow> rows, MainController& controller) {
  for (const ItemRow& row : rows) {
    if (!row.name) {
      menu.addSeparator();
      continue;
    }
    connect(AddItem(menu, row.name), &QAction::triggered, this,
            [&controller, command = row.command] { command(controller); });
  }
}

// The action's object name is its item name, which ApplyTexts and ItemCaption look up later. The
// name also serves as the visible text until ApplyTexts replaces it.
QAction* MainStrip::AddItem(QMenu& menu, const char* name) {
  QAction* action = menu.addAction(QString::fromLatin1(name));
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

// kNone, and any value not listed, gives nullptr, which AddButtons treats as a plain button.
QMenu* MainStrip::MenuOf(StripMenu menu) const {
  switch (menu) {
    case StripMenu::kOuvrir:
      return openMenu_;
    case StripMenu::kEnregistrer:
      return saveMenu_;
    case StripMenu::kObjet:
      return objectMenu_;
    case StripMenu::kDidacticiel:
      return tutorialMenu_;
    case StripMenu::kNone:
      break;
  }
  return nullptr;
}

// findChild searches the whole widget tree under the window and returns nullptr when no button has
// that name.
QToolButton* MainStrip::Button(const char* name) const {
  return window_.findChild<QToolButton*>(QString::fromLatin1(name));
}

// The guard is taken once per focus stay: a second FocusIn without a FocusOut keeps the existing
// one. Returning the base result lets the chooser still receive the event.
bool MainStrip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == objectChooser_) {
    if (event->type() == QEvent::FocusIn && !chooserBusy_)
      chooserBusy_.emplace(session_, BusyReason::kResting);
    if (event->type() == QEvent::FocusOut) chooserBusy_.reset();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zelmor
