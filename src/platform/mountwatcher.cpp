#include "platform/mountwatcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

MountWatcher::MountWatcher(QObject* parent) : QObject(parent) {
  // The kernel marks /proc/self/mounts with an exceptional condition (POLLPRI) whenever the
  // table changes; each poll that reports it also clears it.
  fd_ = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    return;
  }
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
  connect(notifier_, &QSocketNotifier::activated, this, &MountWatcher::mountsChanged);
}

MountWatcher::~MountWatcher() {
  delete notifier_;
  if (fd_ >= 0) {
    ::close(fd_);
  }
}
