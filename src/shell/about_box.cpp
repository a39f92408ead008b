/*
 * Builds the about dialog from fixed-position widgets and a clickable label type. LinkLabel
 * underlines itself and turns blue while the pointer is over it, and runs its callback on a
 * left-button release inside it. TAboutBox places the author's details on a sunken panel. Both of
 * its links call the OpenUrl member, which by default opens the URL through QDesktopServices: the
 * mail link builds a mailto URL from the label texts, and the site link opens its own label's
 * text.
 */
#include "shell/about_box.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace zelmor {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int x, int y, int width = 0, int height = 0) {
  // A null name leaves the object name unset.
  if (name) widget->setObjectName(QString::fromLatin1(name));
  widget->move(x, y);
  // A width of 0 lets adjustSize fit the widget to its content; the height is used only when a
  // width is given.
  if (width > 0)
    widget->resize(width, height);
  else
    widget->adjustSize();
  return widget;
}

}  // namespace

AuthorInfo ZelmorAuthor() {
  // Addresses under the reserved ".example" domain until the project has its own.
  return {"L'équipe Zelmor", "contact@zelmor.example", "https://zelmor.example/"};
}

LinkLabel::LinkLabel(QWidget* parent, std::function<void()> clicked)
    : QLabel(parent), clicked_(std::move(clicked)) {
  // This starts the label in the same state it returns to after the pointer leaves: black, not
  // underlined, with the default cursor.
  Highlight(false);
}

void LinkLabel::Highlight(bool on) {
  QFont f = font();
  f.setUnderline(on);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, on ? Qt::blue : Qt::black);
  setPalette(p);
  if (on)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void LinkLabel::enterEvent(QEnterEvent* event) {
  Highlight(true);
  QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  Highlight(false);
  QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A press that is dragged off the label before release does nothing, and so does a label with no
  // callback.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked_)
    clicked_();
}

TAboutBox::TAboutBox(QWidget* parent, const std::string& title, const std::string& version)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      OpenUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("A propos"));
  setFixedSize(298, 277);
  const AuthorInfo author = ZelmorAuthor();

  auto* panel = Place(new QFrame(this), "Panel1", 8, 8, 281, 201);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* icon = Place(new QLabel(panel), "ProgramIcon", 8, 8, 32, 32);
  icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  productName_ = Place(new QLabel(Q(title), panel), "ProductName", 4, 40, 272, 24);
  productName_->setAlignment(Qt::AlignCenter);
  QFont big = productName_->font();
  big.setPixelSize(19);
  productName_->setFont(big);
  auto* versionCaption =
      Place(new QLabel(QStringLiteral("Version"), panel), nullptr, 16, 80, 113, 17);
  versionCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Place(new QLabel(Q(version), panel), "LabelVersion", 144, 80, 129, 17);
  Place(new QLabel(Q(author.Name), panel), "LabelAuteur", 48, 112);
  Place(new QLabel(QStringLiteral("2004"), panel), "LabelAnnee", 208, 112);
  Place(new QLabel(QStringLiteral("Email :"), panel), nullptr, 32, 144);
  // The lambdas capture this; the labels are children of the panel and so of the dialog, which
  // destroys them with itself.
  labelEMail_ = new LinkLabel(panel, [this] { OpenUrl(MailUrl()); });
  labelEMail_->setText(Q(author.EMail));
  Place(labelEMail_, "LabelEMail", 129, 144);
  Place(new QLabel(QStringLiteral("Site Web :"), panel), nullptr, 32, 176);
  // The text is read at click time, so changing the label changes where it leads.
  labelSiteWeb_ = new LinkLabel(panel, [this] { OpenUrl(QUrl(labelSiteWeb_->text())); });
  labelSiteWeb_->setText(Q(author.WebSite));
  Place(labelSiteWeb_, "LabelSiteWeb", 128, 176);

  auto* ok = Place(new QPushButton(QStringLiteral("OK"), this), "OKButton", 111, 228, 75, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  // This runs after setFixedSize, so rect() already has the final size; with no primary screen the
  // dialog keeps its default position.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = rect();
    area.moveCenter(screen->geometry().center());
    move(area.topLeft());
  }
}

QUrl TAboutBox::MailUrl() const {
  // The "@" is left unencoded, so "a b@host" becomes "a%20b@host"; fromEncoded takes the bytes as
  // already encoded, and the body is left empty.
  QByteArray address = "mailto:" + QUrl::toPercentEncoding(labelEMail_->text(), "@");
  address += "?subject=" + QUrl::toPercentEncoding(productName_->text()) + "&body=";
  return QUrl::fromEncoded(address);
}

}  // namespace zelmor
