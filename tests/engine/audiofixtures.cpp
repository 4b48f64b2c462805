#include "audiofixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

QString CacheFolder() {
  static const QString folder = [] {
    QDir().mkpath(QStringLiteral(KORVEL_MEDIA_CACHE));
    return QStringLiteral(KORVEL_MEDIA_CACHE);
  }();
  return folder;
}

// Runs ffmpeg to write path; true when it succeeded.
bool RunFfmpeg(const QStringList& arguments, const QString& path) {
  // posix_spawn rather than QProcess: Qt starts its children with a clone() that
  // ThreadSanitizer cannot follow, and these fixtures are made under it too.
  const QStringList words =
      QStringList{"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + arguments +
      QStringList{path};
  std::vector<QByteArray> bytes;
  for (const QString& word : words) {
    bytes.push_back(word.toLocal8Bit());
  }
  std::vector<char*> argv;
  for (QByteArray& word : bytes) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The cached file made with these arguments under this name, made now when it is missing. Two
// processes may make it at once: each writes a name of its own and renames it into place.
QString Cached(const QString& name, const QStringList& arguments) {
  const QString key = QString::fromLatin1(
      QCryptographicHash::hash(arguments.join(u'\n').toUtf8(), QCryptographicHash::Sha1)
          .toHex()
          .left(16));
  const QString cached = QDir(CacheFolder()).filePath(key + u'-' + name);
  if (QFileInfo::exists(cached)) {
    return cached;
  }
  // The name keeps its extension last: ffmpeg may choose the container by it.
  const QString part =
      QDir(CacheFolder()).filePath(QStringLiteral("part%1-%2-%3").arg(getpid()).arg(key, name));
  if (!RunFfmpeg(arguments, part) || std::rename(QFile::encodeName(part).constData(),
                                                 QFile::encodeName(cached).constData()) != 0) {
    QFile::remove(part);
    return {};
  }
  return cached;
}

}  // namespace

namespace fixtures {

QString Folder() {
  static QTemporaryDir folder;
  return folder.path();
}

QString Ffmpeg(const QString& name, const QStringList& arguments) {
  const QString path = QDir(Folder()).filePath(name);
  if (QFileInfo::exists(path)) {
    return path;
  }
  const QString cached = Cached(name, arguments);
  if (cached.isEmpty()) {
    return {};
  }
  // A hard link where the two folders share a file system, else a copy.
  const bool linked =
      link(QFile::encodeName(cached).constData(), QFile::encodeName(path).constData()) == 0;
  return linked || QFile::copy(cached, path) ? path : QString();
}

QString Write(const QString& name, const QByteArray& bytes) {
  const QString path = QDir(Folder()).filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(bytes);
  }
  return path;
}

QString Sine(double frequencyHz, double seconds, int sampleRate) {
  // aevalsrc computes in floating point; the sine source would round to 16 bits.
  const QString tone = QString("0.5*sin(2*PI*%1*t)").arg(frequencyHz);
  const QString rate = sampleRate == 48000 ? QString() : QString("-%1").arg(sampleRate);
  return Ffmpeg(QString("sine-%1Hz-%2s%3.wav").arg(frequencyHz).arg(seconds).arg(rate),
                {"-f", "lavfi", "-i",
                 QString("aevalsrc=%1|%1:s=%3:d=%2").arg(tone).arg(seconds).arg(sampleRate), "-c:a",
                 "pcm_f32le"});
}

QString ToneFrom1234() {
  return Ffmpeg("tone-at-12.34s.wav",
                {"-f", "lavfi", "-i",
                 "aevalsrc=if(gte(n\\,592320)\\,0.5*sin(2*PI*1000*(n-592320)/48000)\\,0)|"
                 "if(gte(n\\,592320)\\,0.5*sin(2*PI*1000*(n-592320)/48000)\\,0):s=48000:d=14.34",
                 "-c:a", "pcm_f32le"});
}

QByteArray OneNoteMidi() {
  // Format 0, one track, 480 ticks per beat at the default 120 beats per minute: a note on
  // middle C, released after two beats (one second), then the end of the track.
  const QByteArray track = QByteArray::fromHex(
      "00c000"      // program change: piano
      "00903c64"    // note on, middle C
      "8740803c40"  // two beats (960 ticks) later: note off
      "00ff2f00");  // end of track
  QByteArray smf = QByteArray::fromHex("4d546864000000060000000101e0");  // MThd, 480 ticks
  smf += "MTrk";
  const int length = track.size();
  smf += static_cast<char>((length >> 24) & 0xff);
  smf += static_cast<char>((length >> 16) & 0xff);
  smf += static_cast<char>((length >> 8) & 0xff);
  smf += static_cast<char>(length & 0xff);
  return smf + track;
}

}  // namespace fixtures
