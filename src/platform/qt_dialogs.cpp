#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QStringList>
#include <QVBoxLayout>

namespace zelmor {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
QString Q(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}
std::filesystem::path P(const QString& text) {
  return std::filesystem::path(text.toStdString());
}

QString& TitleText() {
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
  if (!request.defaultExtension.empty())
    dialog.setDefaultSuffix(Q(request.defaultExtension).remove(0, 1));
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
    slider_->setRange(0, 100);
    slider_->setValue(request.position);
    slider_->setMinimumWidth(260);
    layout->addWidget(label_);
    layout->addWidget(slider_);
    auto changed = request.changed;
    auto show = [this, changed](int value) {
      if (changed) label_->setText(Q(changed(value)));
    };
    connect(slider_, &QSlider::valueChanged, this, show);
    show(request.position);
  }
  bool escaped = false;
  int Value() const { return slider_->value(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      escaped = true;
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

}  // namespace

QString QtFilter(const std::string& filter) {
  const QStringList parts = Q(filter).split(u'|');
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i].trimmed();
    // The description usually repeats its pattern in parentheses; the toolkit wants it once,
    // with spaces between the patterns.
    const qsizetype open = name.lastIndexOf(u'(');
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
  return QMessageBox::question(parent_, Title(), Q(text), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void QtDialogs::SetTitle(const QString& title) {
  TitleText() = title;
}

std::optional<bool> QtDialogs::YesNoCancel(const std::string& text) {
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
  const QString folder = QFileDialog::getExistingDirectory(parent_, Q(title), Q(initial));
  if (folder.isEmpty()) return std::nullopt;
  return P(folder);
}

std::optional<Rgba8> QtDialogs::Colour(const Rgba8& initial) {
  const QColor chosen =
      QColorDialog::getColor(QColor(initial.r, initial.g, initial.b, initial.a), parent_);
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
  if (!ok) return std::nullopt;
  return text.toStdString();
}

std::optional<int> QtDialogs::Slider(const SliderRequest& request) {
  SliderDialog dialog(parent_, request);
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
  QObject::connect(spin, &QDoubleSpinBox::valueChanged, &dialog, [changed](double value) {
    if (changed) changed(value);
  });
  if (changed) changed(request.value);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return spin->value();
}

std::optional<int> QtDialogs::Duration(const std::string& caption, int initial) {
  bool ok = false;
  const int value =
      QInputDialog::getInt(parent_, Q(caption), Q(caption), initial, 0, 24 * 3600 * 1000, 10, &ok);
  // The dialog gives its value however it is closed.
  return ok ? value : initial;
}

std::optional<int> QtDialogs::NextAnimation(const NextAnimationRequest& request) {
  QStringList names;
  for (const std::string& name : request.names) names << Q(name);
  bool ok = false;
  const QString chosen = QInputDialog::getItem(parent_, Q(request.caption), Q(request.caption),
                                               names, std::max(request.selected, 0), false, &ok);
  if (!ok) return std::nullopt;
  const qsizetype index = names.indexOf(chosen);
  if (index < 0) return std::nullopt;
  return static_cast<int>(index);
}

}  // namespace zelmor
