/*
 * Carries framed records between the player and the editor over a local socket and turns the
 * editor's replies into handler calls and signals. Ask queues a request, and AskNext sends one at
 * a time, stamping it with a fresh sequence number and starting the wait timer. Finish hands the
 * answer, or an empty one when the timer fires, to that request's handler and then sends the next.
 * Read splits incoming bytes into frames and sorts them into bare answers, numbered answer
 * records, greetings and files to play. The queue, the request in flight and the sequence counter
 * are shared by these steps, so a handler that asks again simply joins the queue.
 */
#include "player_link.h"

#include <QLocalSocket>

#include <limits>
#include <utility>

#include "platform/qt_text.h"

namespace gidane {

using zelmor::TTutorialMessage;
using zelmor::TutorialAnswer;

PlayerLink::PlayerLink(QObject* parent) : QObject(parent), socket_(new QLocalSocket(this)) {
  wait_.setSingleShot(true);
  // A timeout finishes the request in flight with a default EditorAnswer: no point, and state
  // missing.
  connect(&wait_, &QTimer::timeout, this, [this] { Finish(EditorAnswer{}); });
  connect(socket_, &QLocalSocket::readyRead, this, [this] { Read(); });
  connect(socket_, &QLocalSocket::disconnected, this, [this] { emit Lost(); });
  // Records and answers are at most a record long.
  reader_ = zelmor::FrameReader(zelmor::kTutorialRecordSize);
}

PlayerLink::~PlayerLink() {
  // Cuts the socket's signals off before the socket, a child, is destroyed with this object, so a
  // disconnected signal sent during teardown cannot emit Lost from a half-destroyed link.
  QObject::disconnect(socket_, nullptr, this, nullptr);
}

bool PlayerLink::Connect(const QString& serverName, int timeoutMs) {
  socket_->connectToServer(serverName);
  // Blocks for up to timeoutMs; returns false when no server of that name accepts in that time.
  return socket_->waitForConnected(timeoutMs);
}

void PlayerLink::Ask(const TTutorialMessage& request, AnswerHandler handler) {
  queue_.push_back({request, std::move(handler)});
  // Sends at once only when nothing is in flight; otherwise the request waits until Finish calls
  // AskNext.
  if (!asked_) AskNext();
}

void PlayerLink::ForgetQueuedRequests() {
  // The request already sent stays in flight, and its handler is still called when its answer or
  // its timeout comes.
  queue_.clear();
}

void PlayerLink::Tell(const TTutorialMessage& record) {
  const auto bytes = zelmor::EncodeRecord(record);
  Write(std::string_view(bytes.data(), bytes.size()));
}

void PlayerLink::Close() {
  wait_.stop();
  queue_.clear();
  asked_.reset();
  if (socket_->state() == QLocalSocket::ConnectedState) {
    socket_->flush();
    socket_->disconnectFromServer();
  }
}

void PlayerLink::Write(std::string_view payload) {
  // Writes made while the socket is not connected are dropped.
  if (socket_->state() != QLocalSocket::ConnectedState) return;
  const std::string frame = zelmor::Frame(payload);
  socket_->write(frame.data(), static_cast<qint64>(frame.size()));
  socket_->flush();
}

void PlayerLink::AskNext() {
  if (asked_ || queue_.empty()) return;
  asked_ = std::move(queue_.front());
  queue_.pop_front();
  // Never 0: that is a request without a number.
  sequence_ = sequence_ == std::numeric_limits<std::int32_t>::max() ? 1 : sequence_ + 1;
  asked_->request.Sequence = sequence_;
  Tell(asked_->request);
  // AnswerWaitMs is read here, so a change to it applies from the next request on.
  wait_.start(AnswerWaitMs);
}

void PlayerLink::Finish(const EditorAnswer& answer) {
  if (!asked_) return;  // a late answer to a request already given up: dropped
  wait_.stop();
  Pending done = std::move(*asked_);
  // asked_ is cleared before the handler runs, so an Ask made inside the handler sends straight
  // away, and the AskNext below then returns without doing anything.
  asked_.reset();
  // The handler may ask again; the queue goes on after it.
  done.handler(answer);
  AskNext();
}

void PlayerLink::Read() {
  // Frames may be split or joined across reads; reader_ keeps the partial bytes between calls.
  const QByteArray bytes = socket_->readAll();
  for (const std::string& frame :
       reader_.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    // A bare answer carries no sequence number: it is taken for whatever request is in flight, as
    // found, and Finish drops it when nothing is in flight.
    if (const auto answer = zelmor::DecodeAnswer(frame)) {
      if (answer->IsF5Notice())
        emit F5Notice();
      else
        Finish(EditorAnswer{*answer, zelmor::kTargetFound});
    } else if (const auto record = zelmor::DecodeRecord(frame)) {
      if (record->Code == zelmor::kCodeAnswer) {
        // Only the answer to the request asked now; a late one is dropped.
        if (asked_ && record->Sequence == asked_->request.Sequence) {
          EditorAnswer located;
          located.State = static_cast<zelmor::TargetState>(record->State);
          // Only found and disabled targets carry a point; hidden and missing answers leave Point
          // empty.
          if (located.State == zelmor::kTargetFound || located.State == zelmor::kTargetDisabled)
            located.Point = TutorialAnswer{record->PercentX, record->PercentY};
          Finish(located);
        }
      } else if (record->Code == zelmor::kCodeGreeting)
        emit Greeted(record->WindowHandle);
      else if (record->Code == zelmor::kCodePlayFile)
        emit PlayFile(zelmor::Q(record->Name1));
    }
  }
}

}  // namespace gidane
