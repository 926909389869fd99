// Vistrel - picture viewer and organiser.
// Answering a modal dialog from a GUI test: the dialog's own event loop blocks the call that
// opens it, so a timer polls for it and hands it to the answer while it is open.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <functional>

namespace vistrel::test {

// Runs `answer` on the modal dialog of type D once it is open; `run` opens it. True when a
// dialog of that type was answered.
template <typename D>
bool AnswerModal(const std::function<void()>& run, const std::function<void(D&)>& answer) {
  bool answered = false;
  QObject guard;  // cancels a pending poll when the dialog never opened
  std::function<void()> poll = [&] {
    if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
      answered = true;
      answer(*d);
    } else {
      QTimer::singleShot(10, &guard, poll);
    }
  };
  QTimer::singleShot(0, &guard, poll);
  run();
  return answered;
}

}  // namespace vistrel::test
