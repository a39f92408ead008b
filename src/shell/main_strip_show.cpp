// What the controller asks of the strip: its layout and images, its texts, the tips line, the
// undo and redo items, the object chooser, the scene menu and the toggle buttons.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "platform/qt_text.h"
#include "settings/language_texts.h"
#include "settings/window_texts.h"
#include "shell/main_strip.h"
#include "shell/object_chooser.h"
#include "shell/scene_menu.h"
#include "shell/toolbar_images.h"
#include "world/texts.h"

namespace zelmor {

// Returns the size actually used, which may be smaller than the one asked for. Example: asked for
// 46 on a 1024-pixel screen with toolbar hints of 700 and 400, 1100 > 1024, so the buttons shrink
// to 32 and the small strip loads. Only exactly 32 loads the small strip; any other size loads the
// big one.
int MainStrip::LayoutStrip(int size, int screenWidth, const std::filesystem::path& programFolder) {
  // Large buttons only where every button of both toolbars fits: a button pushed past the edge
  // of the strip could not be reached (widgets in a toolbar's overflow are not offered).
  SizeButtons(size);
  if (buttonSize_ == 46 &&
      mainToolbar_->sizeHint().width() + helpToolbar_->sizeHint().width() > screenWidth)
    SizeButtons(32);
  size = buttonSize_;
  // The wait cursor covers the image loading; it is pushed and popped as a pair.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  images_ =
      LoadToolbarStrip(programFolder / (size == 32 ? "ToolBar_Small.bmp" : "ToolBar_Big.bmp"));
  ApplyButtonImages();
  QApplication::restoreOverrideCursor();
  // At size 46 the panel and both toolbars become 48 pixels high and the window 85.
  toolbarPanel_->setFixedHeight(size + 2);
  mainToolbar_->setFixedHeight(size + 2);
  helpToolbar_->setFixedHeight(size + 2);
  // The help toolbar is fixed at its own width and the main toolbar held to at least its own, so
  // the stretch between them takes up the rest of the screen width.
  helpToolbar_->setFixedWidth(helpToolbar_->sizeHint().width());
  mainToolbar_->setMinimumWidth(mainToolbar_->sizeHint().width());
  window_.setFixedHeight(size + 39);
  window_.resize(screenWidth, size + 39);
  return size;
}

// Widths fixed by the previous LayoutStrip are lifted, and the layouts invalidated, so sizeHint
// reports the new sizes. Example: size 46 gives plain buttons of 46×46, drop-down buttons of 60×46
// and icons of 40×40.
void MainStrip::SizeButtons(int size) {
  buttonSize_ = size;
  const QSize iconSize(size - 6, size - 6);
  for (const auto& [button, image] : buttonImages_) {
    // A drop-down button is wider by its arrow.
    const bool dropDown = button->menu() != nullptr;
    button->setFixedSize(dropDown ? size + 14 : size, size);
    button->setIconSize(iconSize);
  }
  for (QToolBar* bar : {mainToolbar_, helpToolbar_}) {
    bar->setMinimumWidth(0);
    bar->setMaximumWidth(QWIDGETSIZE_MAX);
    bar->layout()->invalidate();
  }
}

// An image index outside the loaded strip gives an empty icon, so an empty or short strip clears
// those buttons instead of leaving old images. Image 8 also goes to the tips image, but only when
// the strip holds more than eight.
void MainStrip::ApplyButtonImages() {
  for (const auto& [button, image] : buttonImages_)
    button->setIcon(image >= 0 && image < static_cast<int>(images_.size()) ? images_[image]
                                                                           : QIcon());
  if (images_.size() > 8) tipsImage_->setPixmap(images_[8].pixmap(32, 32));
}

// Each entry is tried first as an action: a caption becomes its text, any other role its tooltip.
// Failing that, a widget of that name takes only a hint, as its tooltip. A name that matches
// nothing is skipped.
void MainStrip::ApplyTexts(const Texts& texts) {
  for (const WidgetText& text : MainWindowTexts()) {
    const QString name = Q(text.ObjectName);
    const QString value = Q(texts.TextAtPath(text.Key));
    if (auto* action = window_.findChild<QAction*>(name)) {
      if (text.Role == TextRole::kCaption)
        action->setText(value);
      else
        action->setToolTip(value);
    } else if (auto* widget = window_.findChild<QWidget*>(name)) {
      if (text.Role == TextRole::kHint) widget->setToolTip(value);
    }
  }
}

// Empty when no action has that name.
std::string MainStrip::ItemCaption(const char* name) const {
  if (const auto* action = window_.findChild<QAction*>(QString::fromLatin1(name)))
    return StripAmpersands(action->text().toStdString());
  return {};
}

// Red text is also bold. A call with red false restores the application's text colour and normal
// weight, so a warning does not linger.
void MainStrip::ShowTipsLine(const QString& text, bool red) {
  // Lines are joined by carriage returns; the label breaks them with newlines.
  QString shown = text;
  shown.replace(u'\r', u'\n');
  tipsLine_->setText(shown);
  QFont font = tipsLine_->font();
  font.setBold(red);
  tipsLine_->setFont(font);
  QPalette palette = tipsLine_->palette();
  palette.setColor(QPalette::WindowText,
                   red ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
  tipsLine_->setPalette(palette);
}

void MainStrip::ShowHistory(bool canUndo, const QString& undoText, bool canRedo,
                            const QString& redoText) {
  QAction* undo = sceneMenu_->UndoAction();
  QAction* redo = sceneMenu_->RedoAction();
  undo->setEnabled(canUndo);
  undo->setText(undoText);
  redo->setEnabled(canRedo);
  redo->setText(redoText);
  // The buttons show the step in their hint.
  undoButton_->setEnabled(canUndo);
  redoButton_->setEnabled(canRedo);
  undoButton_->setToolTip(undo->text());
  redoButton_->setToolTip(redo->text());
}

// The list is refreshed first so that the row index matches the objects as they are now.
void MainStrip::ShowChosenObject(const TGLBaseSceneObject* object) {
  chooser_->Refresh();
  objectChooser_->setCurrentIndex(chooser_->RowOf(object));
}

void MainStrip::UpdateSceneMenu() {
  sceneMenu_->MetAJourMenuScene();
}

QMenu* MainStrip::SceneMenu() {
  return sceneMenu_->Menu();
}

// Each command captures this, so the returned shortcuts are usable only while the strip lives.
ShortcutCommands MainStrip::SceneShortcuts() {
  ShortcutCommands keys;
  keys.Delete = [this] { sceneMenu_->DeleteKey(); };
  keys.Copy = [this] { sceneMenu_->CopyKey(); };
  keys.Paste = [this] { sceneMenu_->PasteKey(); };
  keys.SelectAll = [this] { sceneMenu_->SelectAllKey(); };
  return keys;
}

bool MainStrip::GridShown() const {
  return sceneMenu_->GridAction()->isChecked();
}

// A box that cannot be found leaves that axis at AxisLocks' default.
AxisLocks MainStrip::Axes() const {
  AxisLocks locks;
  auto box = [this](const char* name) {
    return window_.findChild<QCheckBox*>(QString::fromLatin1(name));
  };
  if (auto* x = box("CheckBox_X")) locks.x = x->isChecked();
  if (auto* y = box("CheckBox_Y")) locks.y = y->isChecked();
  if (auto* z = box("CheckBox_Z")) locks.z = z->isChecked();
  return locks;
}

// The toggle is found by the name Describe gives for the view. A missing button reads as not
// pressed, and SetToggleButton then does nothing.
bool MainStrip::ToggleButtonPressed(ViewKind kind) const {
  const auto* button = window_.findChild<QToolButton*>(Q(Describe(kind).ToggleName));
  return button && button->isChecked();
}

void MainStrip::SetToggleButton(ViewKind kind, bool pressed) {
  if (auto* button = window_.findChild<QToolButton*>(Q(Describe(kind).ToggleName)))
    button->setChecked(pressed);
}

// setChecked emits toggled but not clicked, so the button's command is not run again.
void MainStrip::SetAnimButton(bool down) {
  if (QToolButton* button = Button("ToolButton_Anim")) button->setChecked(down);
}

void MainStrip::EnableTutorialButton(bool enabled) {
  if (QToolButton* button = Button("ToolButton_Didacticiel")) button->setEnabled(enabled);
}

}  // namespace zelmor
