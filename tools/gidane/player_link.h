#pragma once

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

#include "platform/tutorial_protocol.h"

class QLocalSocket;

namespace gidane {

// The player's end of the link with the editor. Requests are asked one at a time: the editor
// answers a request it can place and stays silent otherwise, so a request without an answer
// within the wait counts as unanswered.
class PlayerLink : public QObject {
  Q_OBJECT
 public:
  using AnswerHandler = std::function<void(std::optional<zelmor::TutorialAnswer>)>;

  explicit PlayerLink(QObject* parent = nullptr);
  ~PlayerLink() override;

  bool Connect(const QString& serverName, int timeoutMs);
  // Queues a request; the handler gets its answer, or none after the wait.
  void Ask(const zelmor::TTutorialMessage& request, AnswerHandler handler);
  // Drops the requests not yet asked (their handlers are not called).
  void ForgetQueuedRequests();
  // A record that has no answer (the data folder, the end).
  void Tell(const zelmor::TTutorialMessage& record);
  void Close();

  int AnswerWaitMs = 300;

 signals:
  void Greeted(qint64 editorProcess);
  void PlayFile(const QString& path);
  void F5Notice();
  void Lost();

 private:
  struct Pending {
    zelmor::TTutorialMessage request;
    AnswerHandler handler;
  };
  void Read();
  void AskNext();
  void Finish(std::optional<zelmor::TutorialAnswer> answer);
  void Write(std::string_view payload);

  QLocalSocket* socket_;
  zelmor::FrameReader reader_;
  std::deque<Pending> queue_;
  std::optional<Pending> asked_;
  QTimer wait_;
};

}  // namespace gidane
