#include "platform/singleinstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

// The message is the command line in UTF-8 ended by a line feed, so the reader knows it has all.
constexpr char kEndOfMessage = '\n';

QString DefaultRuntimeFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) {
    folder = QDir::tempPath();
  }
  return folder;
}

}  // namespace

SingleInstance::SingleInstance(const QString& runtimeFolder, QObject* parent) : QObject(parent) {
  const QString folder = runtimeFolder.isEmpty() ? DefaultRuntimeFolder() : runtimeFolder;
  QDir().mkpath(folder);
  lockPath_ = folder + "/korvel.lock";
  socketPath_ = folder + "/korvel.socket";
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::AcceptConnection);
}

SingleInstance::~SingleInstance() {
  server_.close();
  if (lock_ && lock_->isLocked()) {
    QFile::remove(socketPath_);
  }
}

bool SingleInstance::TryBecomePrimary() {
  lock_ = std::make_unique<QLockFile>(lockPath_);
  // A lock left by a process that died is stale at once: its PID no longer runs.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    return false;
  }
  // Holding the lock, any socket file left over belongs to a dead instance.
  QLocalServer::removeServer(socketPath_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.listen(socketPath_);
  return true;
}

bool SingleInstance::SendToPrimary(const QString& commandLine, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  // The running instance may still be starting up; its socket appears a moment after the lock.
  while (clock.elapsed() < timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(200)) {
      QByteArray message = commandLine.toUtf8();
      message.replace(kEndOfMessage, ' ');
      message.append(kEndOfMessage);
      socket.write(message);
      const bool sent = socket.waitForBytesWritten(timeoutMs);
      socket.disconnectFromServer();
      return sent;
    }
    QThread::msleep(100);
  }
  return false;
}

void SingleInstance::AcceptConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Messages are short command lines; a peer that floods the socket is cut off.
      constexpr qint64 kMaxMessageBytes = 64 * 1024;
      if (socket->bytesAvailable() > kMaxMessageBytes && !socket->canReadLine()) {
        socket->abort();
        return;
      }
      while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxMessageBytes);
        emit commandLineReceived(QString::fromUtf8(line.chopped(1)));
      }
    });
  }
}
