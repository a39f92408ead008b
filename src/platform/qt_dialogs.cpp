/*
 * Implements the editor's dialogs on Qt widgets. Each QtDialogs method builds or calls a modal
 * dialog on parent_, runs it with exec(), and maps the outcome to a value, or to std::nullopt for
 * a cancelled choice. Message boxes share one title, kept in a function-local static that SetTitle
 * replaces. Three QDialog subclasses cover the slider, the frame duration and the next animation,
 * and each decides how its closing is read. File dialogs take filters as pipe-separated
 * description and pattern pairs, which QtFilter converts.
 */
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "platform/qt_text.h"

namespace zelmor {
namespace {

// Wide enough for its whole title beside the frame's icon and buttons: a window manager cuts a
// title wider than its window.
void FitTitle(QDialog& dialog) {
  // Call this after the title is set: the minimum width is measured from the current title in the
  // dialog's font.
  dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 140);
}

std::filesystem::path P(const QString& text) {
  return std::filesystem::path(text.toStdString());
}

QString& TitleText() {
  // Every QtDialogs instance shares this one title, which stays empty until SetTitle is called.
  static QString title;
  return title;
}

QString Title() {
  return TitleText();
}

std::optional<std::filesystem::path> RunFileDialog(QWidget* parent,
                                                   const FileDialogRequest& request,
                                                   QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, Q(request.title), Q(request.initialFolder), QtFilter(request.filter));
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  // Replacing an existing file is not asked about.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  // The first character is dropped, so an extension given as ".txt" becomes the suffix "txt".
  if (!request.defaultExtension.empty())
    dialog.setDefaultSuffix(Q(request.defaultExtension).remove(0, 1));
  // Cancelling, or accepting with nothing selected, gives no path; of several selected files only
  // the first is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return P(dialog.selectedFiles().first());
}

// The slider dialog ends with Escape (empty answer), Enter or the close box (the position).
class SliderDialog : public QDialog {
 public:
  SliderDialog(QWidget* parent, const SliderRequest& request) : QDialog(parent) {
    setWindowTitle(Q(request.caption));
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    slider_ = new QSlider(Qt::Horizontal, this);
    // QSlider clamps request.position into 0 to 100.
    slider_->setRange(0, 100);
    slider_->setValue(request.position);
    slider_->setMinimumWidth(260);
    layout->addWidget(label_);
    layout->addWidget(slider_);
    // The lambda keeps its own copy of the callback rather than a reference into request.
    auto changed = request.changed;
    auto show = [this, changed](int value) {
      if (changed) label_->setText(Q(changed(value)));
    };
    // This is connected after setValue, so the initial position is shown by the explicit call
    // below rather than by a signal.
    connect(slider_, &QSlider::valueChanged, this, show);
    show(request.position);
  }
  // The close box also rejects the dialog, so exec()'s result cannot tell it apart from Escape;
  // only this flag marks Escape.
  bool escaped = false;
  int Value() const { return slider_->value(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      escaped = true;
      // Escape is handled here before QDialog's own handling, which would reject without setting
      // the flag.
      reject();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      accept();
    } else {
      QDialog::keyPressEvent(event);
    }
  }

 private:
  QLabel* label_;
  QSlider* slider_;
};

// The frame duration: a number of milliseconds, closed by Enter or by the close box; either way
// the number typed is the answer.
class DurationDialog : public QDialog {
 public:
  DurationDialog(QWidget* parent, const std::string& caption, int initial) : QDialog(parent) {
    setObjectName(QStringLiteral("FormDuree"));
    setWindowTitle(Q(caption));
    auto* layout = new QHBoxLayout(this);
    spin_ = new QSpinBox(this);
    spin_->setObjectName(QStringLiteral("SpinEdit1"));
    // Any whole number: a duration of zero or less is passed at once by playback.
    spin_->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    spin_->setSingleStep(100);
    spin_->setValue(initial);
    spin_->setMinimumWidth(120);
    // Selecting the text lets the first key typed replace the initial number.
    spin_->selectAll();
    layout->addWidget(spin_, 1);
    auto* unit = new QLabel(QStringLiteral("ms"), this);
    unit->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(unit);
    FitTitle(*this);
  }
  int Value() const { return spin_->value(); }

  // accept, reject and the close box all reach done, so the typed text is committed in every case
  // before Value is read.
  void done(int result) override {
    // Text typed but not yet taken by the spin box counts too.
    spin_->interpretText();
    QDialog::done(result);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // The dialog has no buttons, so Enter is turned into accept here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
      accept();
    else
      QDialog::keyPressEvent(event);
  }

 private:
  QSpinBox* spin_;
};

// The next animation: the animations' names in their order; OK or a double click chooses the
// selected one.
class NextAnimationDialog : public QDialog {
 public:
  NextAnimationDialog(QWidget* parent, const NextAnimationRequest& request) : QDialog(parent) {
    setObjectName(QStringLiteral("FSuiv"));
    setWindowTitle(Q(request.caption));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ListBox1"));
    for (const std::string& name : request.names) list_->addItem(Q(name));
    // std::clamp needs a non-empty range, hence the count check; an out-of-range request.selected
    // lands on the first or last row.
    if (list_->count() > 0)
      list_->setCurrentRow(std::clamp(request.selected, 0, list_->count() - 1));
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout();
    auto* ok = new QPushButton(Q(request.okText), this);
    ok->setObjectName(QStringLiteral("Button_OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Q(request.cancelText), this);
    cancel->setObjectName(QStringLiteral("Button_Annuler"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    FitTitle(*this);
  }
  // The selected place in the list; none when nothing is selected.
  std::optional<int> Chosen() const {
    const int row = list_->currentRow();
    // currentRow is -1 when there is no current item, as with an empty list.
    if (row < 0) return std::nullopt;
    return row;
  }

 private:
  QListWidget* list_;
};

}  // namespace

QString QtFilter(const std::string& filter) {
  const QStringList parts = Q(filter).split(u'|');
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i].trimmed();
    // The description usually repeats its pattern in parentheses; the toolkit wants it once,
    // with spaces between the patterns.
    const qsizetype open = name.lastIndexOf(u'(');
    // The check open > 0 keeps a description that starts with '(' whole, so the name never shrinks
    // to nothing this way.
    if (open > 0 && name.endsWith(u')')) name = name.left(open).trimmed();
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    entries << QStringLiteral("%1 (%2)").arg(name, patterns.trimmed());
  }
  return entries.join(QStringLiteral(";;"));
}

void QtDialogs::Message(const std::string& text) {
  QMessageBox::information(parent_, Title(), Q(text));
}

bool QtDialogs::YesNo(const std::string& text) {
  // Any answer other than Yes gives false.
  return QMessageBox::question(parent_, Title(), Q(text), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void QtDialogs::SetTitle(const QString& title) {
  TitleText() = title;
}

std::optional<bool> QtDialogs::YesNoCancel(const std::string& text) {
  // Every answer other than Yes and No, including the default Cancel, gives no answer.
  const auto answer = QMessageBox::question(
      parent_, Title(), Q(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
      QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) return true;
  if (answer == QMessageBox::No) return false;
  return std::nullopt;
}

std::optional<std::filesystem::path> QtDialogs::OpenFile(const FileDialogRequest& request) {
  return RunFileDialog(parent_, request, QFileDialog::AcceptOpen);
}

std::optional<std::filesystem::path> QtDialogs::SaveFile(const FileDialogRequest& request) {
  return RunFileDialog(parent_, request, QFileDialog::AcceptSave);
}

std::optional<std::filesystem::path> QtDialogs::Folder(const std::string& title,
                                                       const std::filesystem::path& initial) {
  // The toolkit returns an empty string when the choice is cancelled.
  const QString folder = QFileDialog::getExistingDirectory(parent_, Q(title), Q(initial));
  if (folder.isEmpty()) return std::nullopt;
  return P(folder);
}

std::optional<Rgba8> QtDialogs::Colour(const Rgba8& initial) {
  const QColor chosen =
      QColorDialog::getColor(QColor(initial.r, initial.g, initial.b, initial.a), parent_);
  // getColor returns an invalid colour when cancelled; a valid colour's components lie in 0 to
  // 255, so the casts keep them unchanged.
  if (!chosen.isValid()) return std::nullopt;
  return Rgba8{static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
               static_cast<std::uint8_t>(chosen.blue()), static_cast<std::uint8_t>(chosen.alpha())};
}

std::optional<std::filesystem::path> QtDialogs::PictureFile(const FileDialogRequest& request) {
  return RunFileDialog(parent_, request, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtDialogs::InputText(const std::string& title, const std::string& prompt,
                                                const std::string& initial) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(parent_, Q(title), Q(prompt), QLineEdit::Normal, Q(initial), &ok);
  // ok is false only on cancel, so an empty text that is accepted still comes back as an empty
  // string.
  if (!ok) return std::nullopt;
  return text.toStdString();
}

std::optional<int> QtDialogs::Slider(const SliderRequest& request) {
  SliderDialog dialog(parent_, request);
  // exec()'s result is ignored, since accepting and the close box both give the position.
  dialog.exec();
  if (dialog.escaped) return std::nullopt;
  return dialog.Value();
}

std::optional<double> QtDialogs::Number(const NumberRequest& request) {
  QDialog dialog(parent_);
  dialog.setWindowTitle(Q(request.caption));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(Q(request.label), &dialog));
  auto* spin = new QDoubleSpinBox(&dialog);
  // The spin box keeps the value inside minimum and maximum.
  spin->setRange(request.minimum, request.maximum);
  spin->setSingleStep(request.step);
  spin->setValue(request.value);
  layout->addWidget(spin);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(Q(request.okText), QDialogButtonBox::AcceptRole);
  buttons->addButton(Q(request.cancelText), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto changed = request.changed;
  // changed sees every value while the dialog is open, and once more with the initial value just
  // below, so the caller has seen values even if the dialog is then cancelled.
  QObject::connect(spin, &QDoubleSpinBox::valueChanged, &dialog, [changed](double value) {
    if (changed) changed(value);
  });
  if (changed) changed(request.value);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return spin->value();
}

// The answer is always a number; this never returns std::nullopt.
std::optional<int> QtDialogs::Duration(const std::string& caption, int initial) {
  DurationDialog dialog(parent_, caption, initial);
  dialog.exec();
  // The dialog gives its value however it is closed.
  return dialog.Value();
}

std::optional<int> QtDialogs::NextAnimation(const NextAnimationRequest& request) {
  NextAnimationDialog dialog(parent_, request);
  // A rejected dialog gives no answer, and an accepted one with no current row also gives none,
  // through Chosen.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // By place in the list: two animations may bear the same name.
  return dialog.Chosen();
}

}  // namespace zelmor
