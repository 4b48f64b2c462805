#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One Korvel per user. The first instance holds a lock file in the runtime folder and listens on
// a local socket beside it; a later instance finds the lock taken, hands its command line to the
// first over the socket and ends without touching any stored state.
class SingleInstance : public QObject {
  Q_OBJECT
public:
  // runtimeFolder: where the lock and the socket live (the user's runtime folder by default).
  explicit SingleInstance(const QString& runtimeFolder = QString(), QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is now the running instance; it then accepts command lines.
  bool TryBecomePrimary();
  // Hands a command line (possibly empty) to the running instance. False when none answered.
  bool SendToPrimary(const QString& commandLine, int timeoutMs = 3000);

signals:
  // A later instance's command line; empty when it was started without one.
  void commandLineReceived(const QString& commandLine);

private:
  void AcceptConnection();

  QString lockPath_;
  QString socketPath_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
};
