#pragma once

#include <QWidget>

#include <string>

#include "persistence/world_files.h"

class QLabel;
class QProgressBar;

namespace zelmor {

// The progress window of a world being read: a small tool window on top of the others, centred
// on the screen, with a bold line of text above a bar from 0 to 100. Made for one read.
class TFPBar final : public QWidget, public ReadProgress {
 public:
  explicit TFPBar(QWidget* parent = nullptr);

  void Show(const std::string& label, int percent) override;
  void Close() override;

  QLabel* Label1() const { return label1_; }
  QProgressBar* ProgressBar1() const { return progressBar1_; }

 private:
  QLabel* label1_;
  QProgressBar* progressBar1_;
};

}  // namespace zelmor
