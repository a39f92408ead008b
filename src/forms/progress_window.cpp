/*
 * A world read drives this progress window through ReadProgress. Each Show sets the bold label,
 * clamps the percentage into the bar's 0 to 100 range, centres and shows the window the first
 * time, and then lets pending events run so that it repaints; Close only hides it.
 */
#include "forms/progress_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "forms/placed_widget.h"

#include <algorithm>

namespace zelmor {

// Customising the hints down to a title hint gives a title bar without the usual close and size
// buttons.
TFPBar::TFPBar(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      label1_(new QLabel(this)),
      progressBar1_(new QProgressBar(this)) {
  setObjectName(QStringLiteral("FPBar"));
  label1_->setObjectName(QStringLiteral("Label1"));
  progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  label1_->setAlignment(Qt::AlignCenter);
  QFont bold = label1_->font();
  bold.setBold(true);
  label1_->setFont(bold);
  progressBar1_->setRange(0, 100);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label1_);
  layout->addWidget(progressBar1_);
  setFixedSize(320, 80);
}

void TFPBar::Show(const std::string& label, int percent) {
  label1_->setText(QString::fromStdString(label));
  progressBar1_->setValue(std::clamp(percent, 0, 100));
  // Centred only when it first appears, not at every update.
  if (!isVisible()) {
    CentreOnScreen(*this);
    show();
  }
  // The read holds the event loop: let the window paint, but take no input and no hand-over
  // while the world is half read.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::ExcludeSocketNotifiers);
}

void TFPBar::Close() {
  hide();
}

}  // namespace zelmor
