/*
 * Turns SIGTERM, SIGINT and SIGHUP into terminationRequested on the watcher's thread. The handler
 * writes the signal number as one byte into a socket pair, and a notifier on the other end reads
 * it and emits it. The destructor puts back the default actions before it closes both ends.
 */
#include "platform/terminationwatcher.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace {

// Global because a signal handler is given only the signal number; the handler writes end 1 and
// the notifier reads end 0.
int gSignalPipe[2] = {-1, -1};

void OnSignal(int signalNumber) {
  const char byte = static_cast<char>(signalNumber);
  [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
}

}  // namespace

TerminationWatcher::TerminationWatcher(QObject* parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) {
    return;
  }
  notifier_ = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    if (::read(gSignalPipe[0], &byte, 1) == 1) {
      emit terminationRequested(static_cast<unsigned char>(byte));
    }
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets a system call interrupted by one of these signals resume instead of failing
  // with EINTR.
  action.sa_flags = SA_RESTART;
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    ::sigaction(signalNumber, &action, nullptr);
  }
}

TerminationWatcher::~TerminationWatcher() {
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    ::signal(signalNumber, SIG_DFL);
  }
  delete notifier_;
  notifier_ = nullptr;
  for (int& fd : gSignalPipe) {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }
}
