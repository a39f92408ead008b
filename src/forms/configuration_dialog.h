#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelmor {

class ConfigurationHost;

// The configuration dialog: language, files folder, button size and file association. Every
// change goes straight into the editor's options; the files folder typed into the edit box is
// taken when the dialog closes (Finish).
class TFConfiguration final : public QDialog {
 public:
  TFConfiguration(ConfigurationHost& host, QWidget* parent);

  // Step after the dialog closed, however it closed.
  void Finish();

  // Sets every text from the current language.
  void ApplyTexts();
  void ButtonLangueClick();
  void ButtonCheminFichiersClick();
  void RadioGroup1Click(int index);
  void CheckBoxAssociationClick(bool checked);

 private:
  ConfigurationHost& host_;
  QLabel* labelLangue_;
  QLabel* labelCheminFichiers_;
  QGroupBox* radioGroup1_;
  QButtonGroup* radioButtons_;
  QCheckBox* checkBoxAssociation_;
  QPushButton* buttonOK_;
  QPushButton* buttonLangue_;
  QPushButton* buttonCheminFichiers_;
  QLineEdit* editCheminFichiers_;
};

}  // namespace zelmor
