#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One Korvel per user. The first instance holds a lock file in a private folder and listens on
// a local socket beside it; a later instance finds the lock taken, hands its command line to the
// first over the socket and ends without touching any stored state.
//
// The folder must be this user's alone (owned by the user, mode 0700, no link): another user who
// could take the lock would keep Korvel from starting, and one who could listen would read the
// paths this user opens. The runtime folder comes first, then a folder made under the user's
// cache folder; when neither is private, Korvel runs without the hand-over and says so. Only
// peers of the same user are heard, and a message longer than kMaxMessageBytes is refused whole.
class SingleInstance : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kMaxMessageBytes = 64 * 1024;

  // Tells whether a folder is this user's alone.
  using PrivacyCheck = std::function<bool(const QString& folder)>;

  // folders: where the lock and the socket may live, best first (empty entries are skipped);
  // the user's runtime and cache folders by default. isPrivate: the real owner and mode check
  // by default.
  explicit SingleInstance(const QStringList& folders = DefaultFolders(),
                          PrivacyCheck isPrivate = IsPrivateFolder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // The user's runtime folder, then a "korvel" folder in the user's cache folder.
  static QStringList DefaultFolders();
  // A real folder (no link) owned by this user with mode 0700.
  static bool IsPrivateFolder(const QString& folder);
  // The first of the folders that is private, made with mode 0700 when it does not exist;
  // empty when there is none.
  static QString ChoosePrivateFolder(const QStringList& folders, const PrivacyCheck& isPrivate);

  // The folder of the lock and the socket; empty when Korvel runs without the hand-over.
  QString Folder() const { return folder_; }
  // For the user, once this is the running instance: why a later start cannot hand its command
  // line over (no private folder, or the socket cannot listen); empty when it can.
  QString HandOverProblem() const { return handOverProblem_; }

  // True when this process is now the running instance (it then accepts command lines, unless
  // it runs without the hand-over); false when another instance of this user runs.
  bool TryBecomePrimary();
  // Hands a command line (possibly empty) to the running instance. False when none answered or
  // the line is too long to send.
  bool SendToPrimary(const QString& commandLine, int timeoutMs = 3000);

signals:
  // A later instance's command line; empty when it was started without one.
  void commandLineReceived(const QString& commandLine);

private:
  void AcceptConnection();

  QString folder_;
  QString lockPath_;
  QString socketPath_;
  QString handOverProblem_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
};
