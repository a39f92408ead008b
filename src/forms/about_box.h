#pragma once

#include <QDialog>
#include <QLabel>

#include <functional>
#include <string>

class QUrl;

namespace zelmor {

// Who made the editor, as the about box shows it.
struct AuthorInfo {
  std::string Name;
  std::string EMail;
  std::string WebSite;
};
AuthorInfo ZelmorAuthor();

// A label that looks like a link under the pointer and opens an address when clicked.
class LinkLabel final : public QLabel {
 public:
  LinkLabel(QWidget* parent, std::function<void()> clicked);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Highlight(bool on);
  std::function<void()> clicked_;
};

// The about box: product title, version, author and the author's addresses.
class TAboutBox final : public QDialog {
 public:
  TAboutBox(QWidget* parent, const std::string& title, const std::string& version);

  // Where the links go; the desktop's browser or mail program unless a test says otherwise.
  std::function<void(const QUrl&)> OpenUrl;

  // "mailto:" + address + "?subject=" + product title + "&body=", encoded.
  QUrl MailUrl() const;

 private:
  QLabel* productName_;
  LinkLabel* labelEMail_;
  LinkLabel* labelSiteWeb_;
};

}  // namespace zelmor
