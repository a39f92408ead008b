#pragma once

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

#include "platform/tutorial_protocol.h"

class QLocalSocket;

namespace gidane {

// What the editor said of a request: its point when it has one, and whether the target was
// found, missing, hidden or disabled.
struct EditorAnswer {
  std::optional<zelmor::TutorialAnswer> Point;
  zelmor::TargetState State = zelmor::kTargetMissing;
};

// The player's end of the link with the editor. Requests are asked one at a time, each with a
// number of its own that the editor's answer record echoes: an answer to an earlier request,
// come after its wait, is dropped instead of being taken for the current one. A request without
// an answer within the wait counts as missing (an editor that does not number its answers
// answers only what it can place, bare).
class PlayerLink : public QObject {
  Q_OBJECT
 public:
  using AnswerHandler = std::function<void(const EditorAnswer&)>;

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
  void Finish(const EditorAnswer& answer);
  void Write(std::string_view payload);

  QLocalSocket* socket_;
  zelmor::FrameReader reader_;
  std::deque<Pending> queue_;
  std::optional<Pending> asked_;
  std::int32_t sequence_ = 0;
  QTimer wait_;
};

}  // namespace gidane
