/*
 * Builds the language dialog from a LanguageRequest, with one list row per name, a prompt label
 * above and an OK button below. Whenever the current row changes, ShowTextsOf looks up that row's
 * title, prompt and button text in the request's parallel vectors, so the window speaks the
 * highlighted language. ShowLanguageDialog runs the dialog modally and returns the current row
 * only when it was accepted.
 */
#include "forms/language_dialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/qt_text.h"

namespace zelmor {
namespace {

// A row out of range (including -1 for no current row), or a vector shorter than the name list,
// yields one shared empty string instead of reading past the end.
const std::string& At(const std::vector<std::string>& texts, int row) {
  static const std::string none;
  return row >= 0 && row < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(row)]
                                                          : none;
}

}  // namespace

TLanguageDialog::TLanguageDialog(QWidget* parent, const LanguageRequest& request)
    : QDialog(parent), request_(request) {
  setObjectName(QStringLiteral("FLangue"));
  auto* layout = new QVBoxLayout(this);
  prompt_ = new QLabel(this);
  prompt_->setObjectName(QStringLiteral("Label_Langue"));
  layout->addWidget(prompt_);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ListBox_Langues"));
  for (const std::string& name : request_.names) list_->addItem(Q(name));
  layout->addWidget(list_, 1);
  ok_ = new QPushButton(this);
  ok_->setObjectName(QStringLiteral("Button_OK"));
  ok_->setDefault(true);
  layout->addWidget(ok_, 0, Qt::AlignRight);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { ShowTextsOf(row); });
  // The requested index is clamped into the list, so a selected of 7 with 3 names highlights the
  // last row; an empty list keeps the current row at -1.
  if (list_->count() > 0)
    list_->setCurrentRow(std::clamp(request_.selected, 0, list_->count() - 1));
  // Called directly for the empty list, where no row change fires and the texts would otherwise
  // stay unset.
  ShowTextsOf(list_->currentRow());
  list_->setFocus();
  // Room for the longest name and a few more without scrolling.
  setMinimumWidth(280);
}

std::optional<int> TLanguageDialog::Chosen() const {
  const int row = list_->currentRow();
  if (row < 0) return std::nullopt;
  return row;
}

void TLanguageDialog::ShowTextsOf(int row) {
  // A language file without these texts still gets a usable window.
  const std::string& title = At(request_.titles, row);
  const std::string& ok = At(request_.okTexts, row);
  setWindowTitle(title.empty() ? QStringLiteral("Language") : Q(title));
  prompt_->setText(Q(At(request_.prompts, row)));
  prompt_->setVisible(!prompt_->text().isEmpty());
  ok_->setText(ok.empty() ? QStringLiteral("OK") : Q(ok));
}

std::optional<int> ShowLanguageDialog(QWidget* parent, const LanguageRequest& request) {
  TLanguageDialog dialog(parent, request);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Chosen();
}

}  // namespace zelmor
