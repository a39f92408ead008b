/*
 * Builds the step window's labels and buttons once, then refills them for each step or fault.
 * ShowStep and ShowFault both end in PlaceOnScreen. It sizes the window, puts it near the bottom
 * right of the primary screen on the first show only, and raises it. Button clicks and closing the
 * window reach the player as signals.
 */
#include "step_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace gidane {

StepWindow::StepWindow() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FGidane"));
  setWindowTitle(QStringLiteral("Gidane"));
  // The window appears without taking focus from the editor.
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("StepText"));
  text_->setWordWrap(true);
  // Plain text, so any markup characters in a step show as written.
  text_->setTextFormat(Qt::PlainText);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setMinimumHeight(90);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("StepNote"));
  note_->setWordWrap(true);
  note_->setTextFormat(Qt::PlainText);
  note_->setStyleSheet(QStringLiteral("color: #a01010;"));
  note_->hide();
  auto* buttons = new QHBoxLayout;
  counter_ = new QLabel(this);
  back_ = new QPushButton(this);
  back_->setObjectName(QStringLiteral("Back"));
  next_ = new QPushButton(this);
  next_->setObjectName(QStringLiteral("Next"));
  next_->setDefault(true);
  buttons->addWidget(counter_);
  buttons->addStretch(1);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  layout->addWidget(title_);
  layout->addWidget(text_, 1);
  layout->addWidget(note_);
  layout->addLayout(buttons);
  // The width is fixed; the height follows the text through adjustSize.
  setFixedWidth(380);
  connect(back_, &QPushButton::clicked, this, &StepWindow::BackClicked);
  connect(next_, &QPushButton::clicked, this, &StepWindow::NextClicked);
}

void StepWindow::ShowStep(const QString& title, const QString& text, int number, int count,
                          const QString& back, const QString& next, const QString& finish) {
  title_->setText(title);
  text_->setText(text);
  note_->clear();
  note_->hide();
  counter_->setText(QStringLiteral("%1 / %2").arg(number).arg(count));
  back_->setText(back);
  back_->setVisible(true);
  // Back is disabled on step 1.
  back_->setEnabled(number > 1);
  // The last step shows the finish text: step 3 of 3 shows Finish rather than Next.
  next_->setText(number < count ? next : finish);
  PlaceOnScreen();
}

void StepWindow::ShowNote(const QString& note) {
  // Returns when the same note is already shown with the same visibility; an empty note matches a
  // hidden label.
  if (note == note_->text() && note_->isHidden() == note.isEmpty()) return;
  note_->setText(note);
  note_->setVisible(!note.isEmpty());
  // Lets the window grow or shrink for the note line.
  adjustSize();
}

QString StepWindow::Note() const {
  // A hidden note reads as empty, so the player's comparison treats it as no note.
  return !note_->isHidden() ? note_->text() : QString();
}

void StepWindow::ShowFault(const QString& text, const QString& finish) {
  title_->setText(QStringLiteral("Gidane"));
  text_->setText(text);
  note_->hide();
  counter_->clear();
  // ShowStep makes Back visible again.
  back_->setVisible(false);
  next_->setText(finish);
  PlaceOnScreen();
}

void StepWindow::PlaceOnScreen() {
  adjustSize();
  // The window is placed only once, so later steps stay where the person moved it.
  if (!placed_) {
    // Bottom right, away from the editor's toolbar at the top of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      // With an available area whose right edge is 1919 and bottom edge 1039, a 380 by 200 window
      // moves to (1515, 791).
      move(area.right() - width() - 24, area.bottom() - height() - 48);
    }
    placed_ = true;
  }
  show();
  raise();
}

void StepWindow::closeEvent(QCloseEvent* event) {
  // Accepting lets the window close; Closed then asks the player to end.
  event->accept();
  emit Closed();
}

}  // namespace gidane
