/*
 * Builds the About dialog: a fixed-size window with a sunken panel of labels, two LinkLabels for
 * mail and the web site, and an OK button that accepts. LinkLabel underlines itself, turns blue
 * and shows a pointing hand while the pointer is over it, then runs its callback on a left release
 * inside it. Both links go through the OpenUrl member, which the constructor sets to
 * QDesktopServices::openUrl.
 */
#include "forms/about_box.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include "forms/placed_widget.h"

namespace zelmor {

AuthorInfo ZelmorAuthor() {
  // Addresses under the reserved ".example" domain until the project has its own.
  return {"L'équipe Zelmor", "contact@zelmor.example", "https://zelmor.example/"};
}

LinkLabel::LinkLabel(QWidget* parent, std::function<void()> clicked)
    : QLabel(parent), clicked_(std::move(clicked)) {
  // Starts in the same look a leave event gives.
  Highlight(false);
}

void LinkLabel::Highlight(bool on) {
  // Font and palette are taken as copies, changed, then set back.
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

// The base handler runs first; the callback runs only for a left release inside the label, so
// pressing and releasing outside it does nothing, and an empty callback is skipped.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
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

  auto* panel = Placed(new QFrame(this), "Panel1", 8, 8, 281, 201);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* icon = Placed(new QLabel(panel), "ProgramIcon", 8, 8, 32, 32);
  // The application's window icon, drawn at 32×32.
  icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  productName_ = Placed(new QLabel(QText(title), panel), "ProductName", 4, 40, 272, 24);
  productName_->setAlignment(Qt::AlignCenter);
  QFont big = productName_->font();
  big.setPixelSize(19);
  productName_->setFont(big);
  auto* versionCaption =
      Placed(new QLabel(QStringLiteral("Version"), panel), nullptr, 16, 80, 113, 17);
  versionCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Placed(new QLabel(QText(version), panel), "LabelVersion", 144, 80, 129, 17);
  Placed(new QLabel(QText(author.Name), panel), "LabelAuteur", 48, 112);
  Placed(new QLabel(QStringLiteral("2004"), panel), "LabelAnnee", 208, 112);
  Placed(new QLabel(QStringLiteral("Email :"), panel), nullptr, 32, 144);
  // The mail address is built at click time from the labels' current text.
  labelEMail_ = new LinkLabel(panel, [this] { OpenUrl(MailUrl()); });
  labelEMail_->setText(QText(author.EMail));
  Placed(labelEMail_, "LabelEMail", 129, 144);
  Placed(new QLabel(QStringLiteral("Site Web :"), panel), nullptr, 32, 176);
  // The web link opens whatever text the label shows.
  labelSiteWeb_ = new LinkLabel(panel, [this] { OpenUrl(QUrl(labelSiteWeb_->text())); });
  labelSiteWeb_->setText(QText(author.WebSite));
  Placed(labelSiteWeb_, "LabelSiteWeb", 128, 176);

  auto* ok = Placed(new QPushButton(QStringLiteral("OK"), this), "OKButton", 111, 228, 75, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  CentreOnScreen(*this);
}

QUrl TAboutBox::MailUrl() const {
  // The address is percent-encoded with '@' kept literal; the subject is the encoded product name,
  // so "A&B" becomes subject=A%26B, and the body is left empty. fromEncoded takes the bytes as
  // already encoded.
  QByteArray address = "mailto:" + QUrl::toPercentEncoding(labelEMail_->text(), "@");
  address += "?subject=" + QUrl::toPercentEncoding(productName_->text()) + "&body=";
  return QUrl::fromEncoded(address);
}

}  // namespace zelmor
