#pragma once

#include <QObject>

class QSocketNotifier;

// Tells when a volume is mounted or unmounted (a USB stick plugged in, a network share come
// back), from the kernel's table of this process's mounts, without polling. Where the table
// cannot be watched, it never tells.
class MountWatcher : public QObject {
  Q_OBJECT
public:
  explicit MountWatcher(QObject* parent = nullptr);
  ~MountWatcher() override;

signals:
  void mountsChanged();

private:
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};
