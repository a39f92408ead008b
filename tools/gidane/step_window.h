#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace gidane {

// The small window that stays on top with the step's text and the Back and Next buttons.
class StepWindow : public QWidget {
  Q_OBJECT
 public:
  StepWindow();

  void ShowStep(const QString& title, const QString& text, int number, int count,
                const QString& back, const QString& next, const QString& finish);
  // A line under the step's text (empty: none).
  void ShowNote(const QString& note);
  QString Note() const;
  // A fault instead of a step: only the finish button stays, to close.
  void ShowFault(const QString& text, const QString& finish);

 signals:
  void BackClicked();
  void NextClicked();
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void PlaceOnScreen();

  QLabel* title_;
  QLabel* text_;
  QLabel* note_;
  QLabel* counter_;
  QPushButton* back_;
  QPushButton* next_;
  bool placed_ = false;
};

}  // namespace gidane
