#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the user-interface thread, so being
// killed politely runs the same shutdown as the close button. The handler only writes one byte
// to a pipe, which is all a signal handler may safely do.
class TerminationWatcher : public QObject {
  Q_OBJECT
public:
  explicit TerminationWatcher(QObject* parent = nullptr);
  ~TerminationWatcher() override;

signals:
  void terminationRequested(int signalNumber);

private:
  QSocketNotifier* notifier_ = nullptr;
};
