#include "platform/singleinstance.h"

#include "platform/localpath.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The message is the command line in UTF-8 ended by a line feed, so the reader knows it has all.
constexpr char kEndOfMessage = '\n';

// True when the process at the other end of the connection runs as this user.
bool PeerIsThisUser(qintptr socketDescriptor) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    return false;
  }
  return peer.uid == geteuid();
}

}  // namespace

QStringList SingleInstance::DefaultFolders() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  return {QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
          cache.isEmpty() ? QString() : cache + "/korvel"};
}

bool SingleInstance::IsPrivateFolder(const QString& folder) {
  struct stat facts {};
  if (lstat(QFile::encodeName(folder).constData(), &facts) != 0) {
    return false;
  }
  return S_ISDIR(facts.st_mode) && facts.st_uid == geteuid() && (facts.st_mode & 0777) == 0700;
}

QString SingleInstance::ChoosePrivateFolder(const QStringList& folders,
                                            const PrivacyCheck& isPrivate) {
  for (const QString& folder : folders) {
    if (folder.isEmpty()) {
      continue;
    }
    if (!QFileInfo::exists(folder)) {
      // Made private from the start: no moment in which another user could step in.
      QDir().mkpath(QFileInfo(folder).absolutePath());
      mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    if (isPrivate(folder)) {
      return folder;
    }
  }
  return QString();
}

SingleInstance::SingleInstance(const QStringList& folders, PrivacyCheck isPrivate, QObject* parent)
    : QObject(parent), folder_(ChoosePrivateFolder(folders, isPrivate)) {
  if (folder_.isEmpty()) {
    handOverProblem_ = QString(
                           "Korvel found no folder of this user's alone for its instance lock "
                           "(%1). Starting Korvel again opens another Korvel rather than handing "
                           "its files to this one.")
                           .arg(folders.join(", "));
    qWarning("Korvel: %s", qPrintable(handOverProblem_));
    return;
  }
  lockPath_ = folder_ + "/korvel.lock";
  socketPath_ = folder_ + "/korvel.socket";
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::AcceptConnection);
}

SingleInstance::~SingleInstance() {
  server_.close();
  if (lock_ && lock_->isLocked()) {
    QFile::remove(socketPath_);
  }
}

bool SingleInstance::TryBecomePrimary() {
  if (folder_.isEmpty()) {
    return true;
  }
  lock_ = std::make_unique<QLockFile>(lockPath_);
  // A lock left by a process that died is stale at once: its PID no longer runs.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    return false;
  }
  // Holding the lock, any socket file left over belongs to a dead instance.
  QLocalServer::removeServer(socketPath_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(socketPath_)) {
    handOverProblem_ = QString(
                           "Korvel cannot listen on %1 (%2). Starting Korvel again, or opening "
                           "a file with it, does nothing while this Korvel runs.")
                           .arg(socketPath_, server_.errorString());
    qWarning("Korvel: %s", qPrintable(handOverProblem_));
  }
  return true;
}

bool SingleInstance::SendToPrimary(const QString& commandLine, int timeoutMs) {
  // As the bytes of the names: a name that is not valid UTF-8 crosses whole.
  QByteArray message = FileNameBytes(commandLine);
  message.replace(kEndOfMessage, ' ');
  message.append(kEndOfMessage);
  if (socketPath_.isEmpty() || message.size() > kMaxMessageBytes) {
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  // The running instance may still be starting up; its socket appears a moment after the lock.
  while (clock.elapsed() < timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(200)) {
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
    if (!PeerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // One command line per connection. A message that grows past the limit before its end is
    // refused whole: taken in pieces, it would become several command lines.
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessageBytes) {
          socket->abort();
          socket->deleteLater();
        }
        return;
      }
      const QByteArray line = socket->readLine();
      socket->disconnect(this);
      socket->abort();
      socket->deleteLater();
      if (line.size() <= kMaxMessageBytes) {
        emit commandLineReceived(FileNameFromBytes(line.chopped(1)));
      }
    });
  }
}
