#pragma once

#include <QDialog>

#include <optional>

#include "world/dialogs.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace zelmor {

// The first start's language list: each language by its own name, the request's one
// highlighted. Its title, prompt and button speak the highlighted language, so a person who
// reads only one of them still finds theirs. OK, Enter or a double click chooses; there is no
// Cancel (closing it leaves the choice to the caller).
class TLanguageDialog : public QDialog {
 public:
  TLanguageDialog(QWidget* parent, const LanguageRequest& request);

  // The highlighted place in the list; none when nothing is.
  std::optional<int> Chosen() const;

 private:
  void ShowTextsOf(int row);

  LanguageRequest request_;
  QLabel* prompt_;
  QListWidget* list_;
  QPushButton* ok_;
};

// Shows the dialog modally: the chosen index, or empty when it was closed without a choice.
std::optional<int> ShowLanguageDialog(QWidget* parent, const LanguageRequest& request);

}  // namespace zelmor
