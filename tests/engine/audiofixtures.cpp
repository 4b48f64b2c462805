#include "audiofixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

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
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments +
                             QStringList{path});
  const bool made = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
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

QString Sine(double frequencyHz, double seconds) {
  // aevalsrc computes in floating point; the sine source would round to 16 bits.
  const QString tone = QString("0.5*sin(2*PI*%1*t)").arg(frequencyHz);
  return Ffmpeg(QString("sine-%1Hz-%2s.wav").arg(frequencyHz).arg(seconds),
                {"-f", "lavfi", "-i",
                 QString("aevalsrc=%1|%1:s=48000:d=%2").arg(tone).arg(seconds), "-c:a", "pcm_f32le"});
}

QByteArray OneNoteMidi() {
  // Format 0, one track, 480 ticks per beat at the default 120 beats per minute: a note on
  // middle C, released after two beats (one second), then the end of the track.
  const QByteArray track = QByteArray::fromHex(
      "00c000"          // program change: piano
      "00903c64"        // note on, middle C
      "8740803c40"      // two beats (960 ticks) later: note off
      "00ff2f00");      // end of track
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
