#include "audiofixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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
    return {};
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool made = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return made ? path : QString();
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
