#pragma once

#include <QDialog>

#include <array>
#include <memory>

class QDoubleSpinBox;
class QLabel;
class QSlider;

namespace zelmor {

class EditorSession;
class PropertiesSession;

// The properties dialog: orientation, position and scale of the main selected object, changed
// live, and the size of its box. OK keeps the changes as one undo step; Cancel, Escape and the
// close box put the values of the opening back.
class TFProperties : public QDialog {
 public:
  // The session must have a main selected object.
  TFProperties(EditorSession& session, QWidget* parent);
  ~TFProperties() override;

  // The Properties command: the dialog for the main selected object, shown modally.
  static void Open(EditorSession& session, QWidget* parent);

  void done(int result) override;

 private:
  void FormShow();
  void TrackBarChange(int axis);
  void UpdateDimensions();

  std::unique_ptr<PropertiesSession> model_;
  std::array<QSlider*, 3> trackBars_{};
  std::array<QLabel*, 15> labels_{};
  std::array<QDoubleSpinBox*, 6> fields_{};
  std::array<QString, 3> prefixes_;
};

}  // namespace zelmor
