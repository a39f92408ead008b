/*
 * Builds the configuration dialog with fixed control positions and wires each control straight to
 * the host's options. The radio pair flips SmallButtons and lays out the toolbars again, the check
 * box sets the file association, and the language button switches language and calls ApplyTexts.
 * ApplyTexts refills every caption and may widen the dialog. The files-folder edit box is read
 * back only when Finish runs after the dialog closes.
 */
#include "forms/configuration_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "forms/configuration_host.h"
#include "forms/placed_widget.h"
#include "settings/configuration.h"
#include "settings/options_state.h"
#include "world/texts.h"

namespace zelmor {

TFConfiguration::TFConfiguration(ConfigurationHost& host, QWidget* parent)
    : QDialog(parent),
      host_(host),
      labelLangue_(Placed(new QLabel(this), "LabelLangue", 16, 12, 150, 17)),
      labelCheminFichiers_(Placed(new QLabel(this), "LabelCheminFichiers", 16, 60, 150, 17)),
      radioGroup1_(Placed(new QGroupBox(this), "RadioGroup1", 56, 144, 177, 57)),
      radioButtons_(new QButtonGroup(this)),
      checkBoxAssociation_(Placed(new QCheckBox(this), "CheckBoxAssociation", 56, 216, 177, 17)),
      buttonOK_(Placed(new QPushButton(this), "ButtonOK", 104, 264, 105, 25)),
      buttonLangue_(Placed(new QPushButton(this), "ButtonLangue", 176, 8, 97, 25)),
      buttonCheminFichiers_(Placed(new QPushButton(this), "ButtonCheminFichiers", 176, 56, 97, 25)),
      editCheminFichiers_(Placed(new QLineEdit(this), "EditCheminFichiers", 16, 88, 257, 21)) {
  setObjectName(QStringLiteral("FConfiguration"));
  // This is the base size; ApplyTexts may widen it to fit the association caption.
  setFixedSize(298, 346);
  auto* radioLayout = new QVBoxLayout(radioGroup1_);
  radioLayout->setContentsMargins(8, 4, 8, 4);
  radioLayout->setSpacing(2);
  // Button ids 0 and 1 stand for big and small buttons, which both the initial check and
  // RadioGroup1Click rely on.
  for (int index = 0; index < 2; ++index) {
    auto* button = new QRadioButton(radioGroup1_);
    button->setObjectName(QStringLiteral("RadioGroup1_%1").arg(index));
    radioLayout->addWidget(button);
    radioButtons_->addButton(button, index);
  }
  buttonOK_->setDefault(true);

  const OptionsState& options = host_.Options();
  ApplyTexts();
  // Setting the state runs the check box's command: with the association on, opening the
  // dialog writes the registration again.
  connect(checkBoxAssociation_, &QCheckBox::toggled, this,
          [this](bool checked) { CheckBoxAssociationClick(checked); });
  checkBoxAssociation_->setChecked(options.FileAssociation);
  // The saved choice is checked before idToggled is connected, so showing it does not run
  // RadioGroup1Click.
  radioButtons_->button(options.SmallButtons ? 1 : 0)->setChecked(true);
  connect(radioButtons_, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
    if (checked) RadioGroup1Click(index);
  });
  editCheminFichiers_->setText(QText(options.FilesFolder.string()));

  connect(buttonOK_, &QPushButton::clicked, this, &QDialog::accept);
  CentreOnScreen(*this);
  connect(buttonLangue_, &QPushButton::clicked, this, [this] { ButtonLangueClick(); });
  connect(buttonCheminFichiers_, &QPushButton::clicked, this,
          [this] { ButtonCheminFichiersClick(); });
}

void TFConfiguration::ApplyTexts() {
  const Texts& texts = host_.Language();
  setWindowTitle(QText(texts.TextAtPath("Hints\\Setting")));
  labelLangue_->setText(QText(LanguageLabelText(texts, host_.Options().LanguageFile)));
  labelLangue_->adjustSize();
  // The association's caption whole in every language: the box takes its text's width, from the
  // left margin, and the dialog widens when that is not enough.
  checkBoxAssociation_->setText(QText(texts.TextAtPath("Hints\\FileAssociation")));
  checkBoxAssociation_->move(16, checkBoxAssociation_->y());
  checkBoxAssociation_->resize(checkBoxAssociation_->sizeHint().width(), 17);
  // right() is inclusive, so 17 pixels follow the box, and the width never drops below 298: a box
  // at x 16 that is 300 wide ends at 315, giving 332.
  setFixedSize(std::max(298, checkBoxAssociation_->geometry().right() + 17), 346);
  radioButtons_->button(0)->setText(QText(texts.TextAtPath("Hints\\BigButtons")));
  radioButtons_->button(1)->setText(QText(texts.TextAtPath("Hints\\SmallButtons")));
  buttonLangue_->setText(QText(texts.TextAtPath("Hints\\Choose")));
  buttonOK_->setText(QText(texts.TextAtPath("Hints\\OK")));
  labelCheminFichiers_->setText(QText(texts.TextAtPath("Hints\\FilesDir")));
  labelCheminFichiers_->adjustSize();
  buttonCheminFichiers_->setText(QText(texts.TextAtPath("Hints\\Modify")));
}

void TFConfiguration::Finish() {
  AcceptFilesFolderText(host_.Options(), editCheminFichiers_->text().toStdString());
}

void TFConfiguration::ButtonLangueClick() {
  host_.ChooseLanguage();
  // Retranslated after the host changes language, since the captions and the dialog's width depend
  // on it.
  ApplyTexts();
}

// The chooser starts from the text in the edit box, not from the saved option, and the edit box
// then shows whatever it returns.
void TFConfiguration::ButtonCheminFichiersClick() {
  const std::string text = ChooseFilesFolder(host_.Options(), host_.UserDialogs(),
                                             editCheminFichiers_->text().toStdString(),
                                             host_.Language().TextAtPath("Hints\\FilesDir"));
  editCheminFichiers_->setText(QText(text));
}

void TFConfiguration::RadioGroup1Click(int index) {
  // Nothing happens when the choice already matches the option. With two choices, flipping the
  // flag sets it to index == 1.
  if (host_.Options().SmallButtons == (index == 1)) return;
  host_.Options().SmallButtons = !host_.Options().SmallButtons;
  host_.LayoutToolbar();
}

void TFConfiguration::CheckBoxAssociationClick(bool checked) {
  // The box is set back to the state SetFileAssociation returns, which can differ from the click;
  // signals are blocked so that this handler does not run again.
  const bool state = SetFileAssociation(host_.Options(), host_.UserDialogs(), host_.Language(),
                                        checked, host_.FileTypesOfEditor());
  const QSignalBlocker quiet(checkBoxAssociation_);
  checkBoxAssociation_->setChecked(state);
}

}  // namespace zelmor
