/*
 * Runs the animation window, which is made of a tree of animations and frames over
 * AnimationTreeModel, a tool strip for playback and frame commands, a speed slider, and a status
 * bar showing the animation, frame and time. Edits go through the animation command functions on
 * the session, and their change events come back to both this window and the model. The window
 * defers a rebuild to a zero-delay timer and then moves the tree's current row to the session's
 * current node. following_ and changing_ mark the times when the window moves the selection
 * itself, so TreeSelectionChanged does not pass those moves back as user choices. While playback
 * runs, renaming, dragging, the menu, Delete and the frame buttons are all off.
 */
#include "forms/form_anim.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "editing/animation_commands.h"
#include "editing/busy_guard.h"
#include "forms/animation_tree_model.h"
#include "platform/qt_text.h"
#include "platform/window_placement.h"
#include "settings/language_texts.h"
#include "settings/placement.h"
#include "settings/window_texts.h"

namespace zelmor {

AnimationTree::AnimationTree(QWidget* parent) : QTreeView(parent) {}

// Approximates a node's image and text: from the cell's left edge, the icon width (16 when unset)
// plus the text's advance plus 12, e.g. 16 + 40 + 12 = 68 wide. Used to tell clicks and drops on a
// node from those to its right.
QRect AnimationTree::NodeRect(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const QRect cell = visualRect(index);
  const int icon = iconSize().isValid() ? iconSize().width() : 16;
  const int text = fontMetrics().horizontalAdvance(index.data().toString());
  return QRect(cell.left(), cell.top(), icon + text + 12, cell.height());
}

void AnimationTree::ExpandTopLevel() {
  // While a layout is pending, expand() only notes the node; expanding shown nodes one by one
  // would insert each one's rows among all those already laid out.
  scheduleDelayedItemsLayout();
  const QModelIndex root = rootIndex();
  for (int i = 0; i < model()->rowCount(root); ++i) expand(model()->index(i, 0, root));
}

// Only drags from this tree are accepted, and none while AcceptsDrag answers no; if AcceptsDrag is
// unset, drags are allowed.
void AnimationTree::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() == this && (!AcceptsDrag || AcceptsDrag()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void AnimationTree::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() == this && (!AcceptsDrag || AcceptsDrag()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void AnimationTree::dropEvent(QDropEvent* event) {
  // The point is in viewport coordinates, which is what indexAt in DropAt expects.
  if (Dropped) Dropped(event->position().toPoint());
  // The window moved the node itself: the view must not remove the dragged rows.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
}

// Right clicks neither select nor start editing; the menu comes through customContextMenuRequested
// instead.
void AnimationTree::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton)
    event->accept();
  else
    QTreeView::mousePressEvent(event);
}

void AnimationTree::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton)
    event->accept();
  else
    QTreeView::mouseReleaseEvent(event);
}

void AnimationTree::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton)
    event->accept();
  else
    QTreeView::mouseDoubleClickEvent(event);
}

TForm_Anim::TForm_Anim(AnimationWindowHost& host)
    : QWidget(nullptr, Qt::Tool), host_(host), session_(host.Session()) {
  setObjectName(QStringLiteral("Form_Anim"));
  // Told before the tree's model, so the window knows rows are changing before the view does.
  session_.Events().Subscribe(*this);
  model_ = std::make_unique<AnimationTreeModel>(session_);
  BuildWidgets();
  // The listener is told whether the playing state changed, and the destructor clears it before
  // the window goes.
  host_.Playback().Listen([this](bool changed) { ShowPlayback(changed); });
  // Sets the session's speed to 2^0 = 1 and writes its label, matching the slider's starting
  // value.
  SpeedChanged(0);
  ApplyLanguage();
  const TPlacement& place = host_.PlaceAnim();
  move(place.Left, place.Top);
  resize(place.Width, place.Height);
  ShowPosition();
}

TForm_Anim::~TForm_Anim() {
  host_.Playback().Listen(nullptr);
  session_.Events().Unsubscribe(*this);
  // model_ is destroyed right after this body, while tree_, a child widget, is destroyed later by
  // QWidget, so the view is detached from the model first.
  tree_->setModel(nullptr);
}

// Each button is recorded with its image number in the host's strip, so that SetButtonSize and
// ApplyImages can resize it and set its icon.
QToolButton* TForm_Anim::AddButton(const char* name, int image, bool checkable) {
  auto* button = new QToolButton(toolBar3_);
  button->setObjectName(QString::fromLatin1(name));
  button->setCheckable(checkable);
  button->setAutoRaise(true);
  toolBar3_->addWidget(button);
  buttonImages_.emplace_back(button, image);
  return button;
}

// The object name is the key that ApplyLanguage and PreparePopup pass to findChild to find the
// action again.
QAction* TForm_Anim::AddItem(const char* name, std::function<void()> command) {
  QAction* action = popup_->addAction(QString::fromLatin1(name));
  action->setObjectName(QString::fromLatin1(name));
  connect(action, &QAction::triggered, this, [command = std::move(command)] { command(); });
  return action;
}

void TForm_Anim::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  panelBarreDOutils_ = new QWidget(this);
  panelBarreDOutils_->setObjectName(QStringLiteral("PanelBarreDOutils"));
  panelBarreDOutils_->setFixedHeight(48);
  auto* barLayout = new QHBoxLayout(panelBarreDOutils_);
  barLayout->setContentsMargins(0, 0, 0, 0);
  toolBar3_ = new QToolBar(panelBarreDOutils_);
  toolBar3_->setObjectName(QStringLiteral("ToolBar3"));
  toolBar3_->setMovable(false);
  barLayout->addWidget(toolBar3_);
  barLayout->addStretch(1);
  layout->addWidget(panelBarreDOutils_);

  // The quit button goes through the host's animation button, which shows or hides this window.
  connect(AddButton("ToolButton_Quitter", 3, false), &QToolButton::clicked, this,
          [this] { host_.ToolButton_AnimClick(); });
  toolBar3_->addSeparator();
  lecture_ = AddButton("ToolButton_Lecture", 14, true);
  stop_ = AddButton("ToolButton_Stop", 15, true);
  stop_->setChecked(true);
  // The exclusive group keeps one of play and stop down; ShowPlayback then sets both from the real
  // state.
  auto* group = new QButtonGroup(this);
  group->addButton(lecture_);
  group->addButton(stop_);
  group->setExclusive(true);
  connect(lecture_, &QToolButton::clicked, this,
          [this] { host_.Playback().PlayStop(session_, true); });
  connect(stop_, &QToolButton::clicked, this,
          [this] { host_.Playback().PlayStop(session_, false); });
  toolBar3_->addSeparator();
  ajouteFrame_ = AddButton("ToolButton_AjouteFrame", 16, false);
  connect(ajouteFrame_, &QToolButton::clicked, this, [this] { AjouteFrame(session_); });
  metAJourFrame_ = AddButton("ToolButton_MetAJourFrame", 17, false);
  // Updating a frame is refused while playing, both here and in the menu.
  connect(metAJourFrame_, &QToolButton::clicked, this, [this] {
    if (!Playing()) MetAJourFrame(session_);
  });
  // Also applies the images, handing the node images to the model, which already exists.
  SetButtonSize(46);

  tree_ = new AnimationTree(this);
  tree_->setObjectName(QStringLiteral("TreeView1"));
  tree_->setModel(model_.get());
  tree_->setHeaderHidden(true);
  tree_->setIndentation(19);
  tree_->setUniformRowHeights(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setDragEnabled(true);
  tree_->setAcceptDrops(true);
  tree_->setDragDropMode(QAbstractItemView::DragDrop);
  tree_->setDefaultDropAction(Qt::MoveAction);
  // ShowPlayback turns these triggers off during playback and sets them back when it stops.
  tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->AcceptsDrag = [this] { return !Playing(); };
  tree_->Dropped = [this](QPoint at) { DropAt(at); };
  // The filter catches Space and Delete before the tree handles them.
  tree_->installEventFilter(this);
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { TreeSelectionChanged(current); });
  layout->addWidget(tree_, 1);

  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("PopupMenu_TreeView"));
  AddItem("PMTV_NouvelleAnimation", [this] { NouvelleAnimation(session_); });
  AddItem("PMTV_AjouteFrame", [this] { AjouteFrame(session_); });
  AddItem("PMTV_MetAJourFrame", [this] {
    if (!Playing()) MetAJourFrame(session_);
  });
  popup_->addSeparator();
  AddItem("PMTV_Suivante", [this] { ChoisirSuivante(session_, host_.UserDialogs()); });
  // Starts checked; PreparePopup sets it from the node before each showing.
  QAction* loop = AddItem("PMTV_Enboucle", [this] { EnBoucle(session_); });
  loop->setCheckable(true);
  loop->setChecked(true);
  popup_->addSeparator();
  // The item's current translated text is passed to ChoisirUnSon.
  AddItem("PMTV_ChoisirUnSon", [this] {
    const auto* item = popup_->findChild<QAction*>(QStringLiteral("PMTV_ChoisirUnSon"));
    ChoisirUnSon(session_, host_.UserDialogs(), item->text().toStdString());
  });
  AddItem("PMTV_SupprimerLeSon", [this] { SupprimerLeSon(session_, host_.UserDialogs()); });
  popup_->addSeparator();
  AddItem("PMTV_Duree", [this] { ChoisirDuree(session_, host_.UserDialogs()); });
  popup_->addSeparator();
  AddItem("PMTV_Supprimer", [this] { Supprimer(session_, host_.UserDialogs()); });
  AddItem("PMTV_SupprimeTout", [this] { SupprimeTout(session_, host_.UserDialogs()); });
  popup_->addSeparator();
  AddItem("PMTV_DvelopperTout", [this] { ExpandAnimations(); });
  AddItem("PMTV_RduitTout", [this] { tree_->collapseAll(); });
  // at is in viewport coordinates, hence the viewport's mapToGlobal.
  connect(tree_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
    if (Playing()) return;
    PreparePopup(at);
    popup_->popup(tree_->viewport()->mapToGlobal(at));
  });

  auto* panel3 = new QWidget(this);
  panel3->setObjectName(QStringLiteral("Panel3"));
  panel3->setFixedHeight(40);
  auto* panelLayout = new QHBoxLayout(panel3);
  panelLayout->setContentsMargins(4, 0, 4, 0);
  trackBar1_ = new QSlider(Qt::Horizontal, panel3);
  trackBar1_->setObjectName(QStringLiteral("TrackBar1"));
  // Each position is a power of two of the speed, from 1/32 at -5 to 32 at 5; see SpeedChanged.
  trackBar1_->setRange(-5, 5);
  trackBar1_->setValue(0);
  trackBar1_->setSingleStep(1);
  trackBar1_->setPageStep(1);
  trackBar1_->setTickInterval(1);
  trackBar1_->setTickPosition(QSlider::TicksBelow);
  connect(trackBar1_, &QSlider::valueChanged, this,
          [this](int position) { SpeedChanged(position); });
  panelLayout->addWidget(trackBar1_);
  layout->addWidget(panel3);

  statusBar1_ = new QStatusBar(this);
  statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
  statusBar1_->setSizeGripEnabled(false);
  panel0_ = new QLabel(statusBar1_);
  panel0_->setObjectName(QStringLiteral("StatusPanel0"));
  panel0_->setMinimumWidth(80);
  panel1_ = new QLabel(statusBar1_);
  panel1_->setObjectName(QStringLiteral("StatusPanel1"));
  panel1_->setMinimumWidth(50);
  // The current frame's place in its animation, as time.
  time_ = new QLabel(statusBar1_);
  time_->setObjectName(QStringLiteral("StatusTime"));
  statusBar1_->addWidget(panel0_);
  statusBar1_->addWidget(panel1_);
  statusBar1_->addWidget(time_);
  layout->addWidget(statusBar1_);
}

std::string TForm_Anim::Text(const char* key) const {
  return session_.Text().TextAtPath(key);
}

// Actions get only captions and other widgets only hints; a name found as an action is not looked
// for as a widget. The speed label, the panel widths and the position are then redone in the new
// language.
void TForm_Anim::ApplyLanguage() {
  setWindowTitle(Q(Text("Hints\\Animations")));
  for (const WidgetText& text : AnimationWindowTexts()) {
    const QString name =
        QString::fromLatin1(text.ObjectName.data(), static_cast<qsizetype>(text.ObjectName.size()));
    const QString value = Q(session_.Text().TextAtPath(text.Key));
    if (auto* action = findChild<QAction*>(name)) {
      if (text.Role == TextRole::kCaption) action->setText(value);
    } else if (auto* widget = findChild<QWidget*>(name)) {
      if (text.Role == TextRole::kHint) widget->setToolTip(value);
    }
  }
  SpeedChanged(trackBar1_->value());
  SizePositionPanels();
  ShowPosition();
}

// Fixes each label at the size of its widest expected text, so the status bar does not jump as
// numbers change: the position panel fits animation 9999 and frame 99999 and is at least 50 wide,
// and the time panel fits 99999.99 s.
void TForm_Anim::SizePositionPanels() {
  const auto fit = [](QLabel* label, const QString& widest, int minimumWidth) {
    label->setMinimumSize(0, 0);
    label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QString shown = label->text();
    label->setText(widest);
    QSize size = label->sizeHint();
    size.setWidth(std::max(size.width(), minimumWidth));
    label->setText(shown);
    label->setFixedSize(size);
  };
  fit(panel1_, PositionText(9999, 99999), 50);
  fit(time_, TimeText(99999.99), 0);
}

// Two lines, animation then frame; with no current node both show -1.
QString TForm_Anim::PositionText(int animation, int frame) const {
  return Q(Text("Animations\\Animation")) + QString::asprintf(" : %d  ", animation) +
         QStringLiteral("\n") + Q(Text("Animations\\Frame")) + QString::asprintf(" : %d", frame);
}

QString TForm_Anim::TimeText(double seconds) {
  return QString::asprintf("%.2f s", seconds);
}

// Image numbers past the strip's end give an empty icon. The model's four node images are numbers
// kNodeImages to kNodeImages + 3.
void TForm_Anim::ApplyImages() {
  const std::vector<QIcon>& images = host_.ImageListBoutons();
  auto image = [&](int i) {
    return i >= 0 && i < static_cast<int>(images.size()) ? images[static_cast<std::size_t>(i)]
                                                         : QIcon();
  };
  for (const auto& [button, index] : buttonImages_) button->setIcon(image(index));
  model_->SetImages(
      {image(kNodeImages), image(kNodeImages + 1), image(kNodeImages + 2), image(kNodeImages + 3)});
}

// Icons are 6 pixels smaller than their buttons, 40 in 46, and the bar is 2 pixels taller than a
// button.
void TForm_Anim::SetButtonSize(int size) {
  const QSize icon(size - 6, size - 6);
  for (const auto& [button, index] : buttonImages_) {
    button->setFixedSize(size, size);
    button->setIconSize(icon);
  }
  panelBarreDOutils_->setFixedHeight(size + 2);
  toolBar3_->setFixedHeight(size + 2);
  ApplyImages();
}

void TForm_Anim::StorePlacement() {
  StoreWindowGeometry(*this, host_.PlaceAnim());
}

// Images are applied again on every show, and the host's animation button goes down.
void TForm_Anim::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ApplyImages();
  host_.SetAnimButton(true);
}

void TForm_Anim::closeEvent(QCloseEvent* event) {
  // The placement is taken as the window stands, before it is restored: the window manager has
  // not answered showNormal() yet, so the geometry would still be the maximised one.
  StorePlacement();
  if (isMinimized() || isMaximized()) showNormal();
  host_.SetAnimButton(false);
  host_.PlaceAnim().Visible = false;
  host_.Playback().PlayStop(session_, false);
  // Hidden, not destroyed.
  event->accept();
}

bool TForm_Anim::eventFilter(QObject* watched, QEvent* event) {
  // Skipped while a name is being edited, so Space and Delete reach the editor. Space toggles
  // playback; Delete removes the current node only when stopped.
  if (watched == tree_ && event->type() == QEvent::KeyPress && !tree_->Editing()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Space) {
      host_.Playback().PlayStop(session_, !Playing());
      return true;
    }
    if (key == Qt::Key_Delete && !Playing()) {
      Supprimer(session_, host_.UserDialogs());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool TForm_Anim::TreeHasFocus() const {
  const QWidget* focus = QApplication::focusWidget();
  return focus && (focus == tree_ || tree_->isAncestorOf(focus));
}

bool TForm_Anim::Playing() const {
  return host_.Playback().Playing();
}

void TForm_Anim::ShowPlayback(bool changed) {
  const bool play = Playing();
  // The buttons show the state, whichever was clicked.
  lecture_->setChecked(play);
  stop_->setChecked(!play);
  // When nothing changed, only the buttons are refreshed.
  if (!changed) return;
  tree_->setEditTriggers(play ? QAbstractItemView::NoEditTriggers
                              : QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::SelectedClicked);
  // Collapsing leaves only animation rows during playback; FollowCursor does not expand while
  // playing.
  if (play) tree_->collapseAll();
  ajouteFrame_->setEnabled(!play);
  metAJourFrame_->setEnabled(!play);
  ShowPosition();
}

void TForm_Anim::SpeedChanged(int position) {
  // ldexp(1, position) is 2^position: -2 gives 0.25 and 3 gives 8.
  const float speed = std::ldexp(1.0f, position);
  ChangeVitesseLecture(session_, speed);
  panel0_->setText(Q(Text("Animations\\Speed")) + QStringLiteral(" : ") +
                   QString::asprintf("%.2f", static_cast<double>(speed)));
}

void TForm_Anim::ShowPosition() {
  int a = -1;
  int f = -1;
  const TObjAnimations& model = session_.Animations();
  // While playing, the position comes from the model's playback cursor. When stopped it comes from
  // the session's current node, and stays -1, -1 if that names no animation. The time is blank
  // without a valid animation.
  if (Playing()) {
    const TObjActuel actuel = model.GetActuel();
    a = actuel.Animation;
    f = actuel.Frame;
  } else if (model.ValidAnimation(session_.Actuel().Animation)) {
    a = session_.Actuel().Animation;
    f = session_.Actuel().FrameIndex();
  }
  panel1_->setText(PositionText(a, f));
  time_->setText(model.ValidAnimation(a) ? TimeText(FrameTime(model, a, f)) : QString());
}

void TForm_Anim::Rebuild() {
  BusyGuard busy(session_);
  // Stops playback, expands every animation, puts the current node on the first animation or on
  // none, and sets the slider from the model's speed.
  host_.Playback().PlayStop(session_, false);
  ExpandAnimations();
  const TObjAnimations& model = session_.Animations();
  // The first node, without moving the world to its frame.
  session_.SetActuel(model.Count() > 0 ? AnimationNode{0, -1} : AnimationNode{});
  FollowCursor();
  const float speed = model.Vitesse > 0 ? model.Vitesse : 1.0f;
  // Turns the speed back into a slider position by rounding log2 and clamping: 0.3 gives about
  // -1.74, which rounds to -2, and 100 gives 7, which clamps to 5. A speed of 0 or less counts as
  // 1.
  const int position = std::clamp(static_cast<int>(std::lround(std::log2(speed))), -5, 5);
  trackBar1_->setValue(position);
  // setValue emits valueChanged only when the value differs, so this call makes sure the session
  // gets the speed either way.
  SpeedChanged(position);
}

void TForm_Anim::SelectAnimationNode(int n) {
  if (!session_.Animations().ValidAnimation(n)) return;
  // Raised so that the selection moves made here are not taken as user choices.
  ++following_;
  // A new current node is followed through ActuelChanged.
  const AnimationNode node{n, -1};
  if (session_.Actuel() == node)
    FollowCursor();
  else
    session_.SetActuel(node);
  --following_;
}

void TForm_Anim::FollowPlayback(int previousAnimation) {
  const TObjActuel actuel = session_.Animations().GetActuel();
  // The tree follows playback into a new animation; within the same animation, only the position
  // and time update.
  if (actuel.Animation != previousAnimation &&
      session_.Animations().ValidAnimation(actuel.Animation))
    SelectAnimationNode(actuel.Animation);  // shows the position too
  else
    ShowPosition();
}

void TForm_Anim::AnimationsChanged() {
  rebuildPending_ = true;
  Changing();
}

// A burst of events leads to one timer: changing_ stays set until the timer runs, so later calls
// add nothing and ActuelChanged waits. On the timer, a pending rebuild runs first, and then the
// tree follows the current node.
void TForm_Anim::Changing() {
  if (changing_) return;
  changing_ = true;
  QTimer::singleShot(0, this, [this] {
    changing_ = false;
    if (std::exchange(rebuildPending_, false)) Rebuild();
    FollowCursor();
  });
}

void TForm_Anim::ActuelChanged() {
  if (!changing_) FollowCursor();
}

void TForm_Anim::FollowCursor() {
  const QModelIndex index = model_->IndexOf(session_.Actuel());
  // Raised around setCurrentIndex and clear, so the selection signals they raise are ignored.
  ++following_;
  if (index.isValid()) {
    if (index.parent().isValid() && !Playing()) tree_->expand(index.parent());
    if (!Playing()) {
      tree_->setCurrentIndex(index);
      tree_->scrollTo(index);
    } else {
      // Following playback, the view scrolls a page at a time: a node that leaves the view
      // comes to the top with the animations that follow it, instead of every change of
      // animation scrolling by a row (and repainting the whole view and its scroll bar).
      tree_->setAutoScroll(false);
      tree_->setCurrentIndex(index);
      tree_->setAutoScroll(true);
      if (!tree_->viewport()->rect().contains(tree_->visualRect(index)))
        tree_->scrollTo(index, QAbstractItemView::PositionAtTop);
    }
  } else {
    tree_->selectionModel()->clear();
  }
  --following_;
  ShowPosition();
}

void TForm_Anim::TreeSelectionChanged(const QModelIndex& current) {
  // Ignored while the window moves the selection itself, while a deferred update is pending, or
  // while the session is busy; only a real change of node is passed on.
  if (following_ > 0 || changing_ || session_.State().Occupe()) return;
  const AnimationNode node = model_->NodeOf(current);
  if (node == session_.Actuel()) return;
  // A tree of fewer than two nodes has nothing to choose between.
  const int rows = model_->rowCount();
  // One animation with no frames gives 1 row with 0 children, so nothing is chosen.
  if (rows == 0 || (rows == 1 && model_->rowCount(model_->index(0, 0)) == 0)) return;
  SelectionneNoeud(session_, node, Playing());
  ShowPosition();
}

void TForm_Anim::PreparePopup(QPoint at) {
  const QModelIndex index = tree_->indexAt(at);
  const QRect node = tree_->NodeRect(index);
  PopupPlace place = PopupPlace::kOutside;
  // On the current node's image or text gives kOnCurrentNode. Left of its right edge but outside
  // that rect, as in the indentation, gives kBesideCurrentNode. Anywhere else, including on other
  // nodes, gives kOutside.
  if (index.isValid() && at.x() <= node.right() && index == tree_->currentIndex())
    place = node.contains(at) ? PopupPlace::kOnCurrentNode : PopupPlace::kBesideCurrentNode;
  const AnimationPopupItems items = AnimationPopup(session_, place, model_->NodeOf(index));
  auto item = [this](const char* name) {
    return popup_->findChild<QAction*>(QString::fromLatin1(name));
  };
  item("PMTV_NouvelleAnimation")->setEnabled(items.newAnimation);
  item("PMTV_AjouteFrame")->setEnabled(items.addFrame);
  item("PMTV_MetAJourFrame")->setEnabled(items.updateFrame);
  item("PMTV_Suivante")->setEnabled(items.next);
  item("PMTV_Enboucle")->setEnabled(items.loop);
  // The check mark is set from the node only when the item is enabled; otherwise it keeps its last
  // state.
  if (items.loop) item("PMTV_Enboucle")->setChecked(items.loopChecked);
  item("PMTV_ChoisirUnSon")->setEnabled(items.sound);
  item("PMTV_SupprimerLeSon")->setEnabled(items.removeSound);
  item("PMTV_Duree")->setEnabled(items.duration);
  item("PMTV_Supprimer")->setEnabled(items.remove);
}

void TForm_Anim::DropAt(QPoint at) {
  if (Playing()) return;
  const QModelIndex index = tree_->indexAt(at);
  // On a node's image or text or to its left; not to the right of its text.
  if (!index.isValid() || at.x() > tree_->NodeRect(index).right()) return;
  DeposeNoeud(session_, model_->NodeOf(index));
}

}  // namespace zelmor
