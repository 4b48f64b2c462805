#include "recording/cuesheet.h"

#include <QStringList>

namespace {

// A cue sheet's text field is quoted and has no escape: its own quotes become apostrophes, and
// line breaks spaces, so a title can never end the field or start a command of its own.
QString Quoted(QString text) {
  text.replace(QLatin1Char('"'), QLatin1Char('\''));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

CueSheet::CueSheet(QString title, QString audioFileName, QString fileType, int sampleRate)
    : title_(std::move(title)),
      audioFileName_(std::move(audioFileName)),
      fileType_(std::move(fileType)),
      sampleRate_(sampleRate) {}

void CueSheet::AddSong(const QString& performer, const QString& title, std::uint64_t atFrame) {
  songs_.push_back({performer, title, atFrame});
}

void CueSheet::AddGap(std::uint64_t atFrame, std::uint64_t frames) {
  gaps_.push_back({atFrame, frames});
}

QString CueSheet::CueTime(std::uint64_t frames, int sampleRate) {
  const std::uint64_t cueFrames = frames * 75 / static_cast<std::uint64_t>(sampleRate);
  return QStringLiteral("%1:%2:%3")
      .arg(cueFrames / (75 * 60), 2, 10, QLatin1Char('0'))
      .arg(cueFrames / 75 % 60, 2, 10, QLatin1Char('0'))
      .arg(cueFrames % 75, 2, 10, QLatin1Char('0'));
}

QByteArray CueSheet::Text() const {
  QStringList lines;
  lines << QStringLiteral("REM COMMENT \"Recorded with Korvel\"");
  lines << QStringLiteral("TITLE ") + Quoted(title_);
  lines << QStringLiteral("FILE %1 %2").arg(Quoted(audioFileName_), fileType_);
  auto gap = gaps_.begin();
  // Lost sound is noted where it falls among the tracks; the recording holds silence there.
  const auto noteGapsBefore = [&](std::uint64_t frame) {
    for (; gap != gaps_.end() && gap->atFrame < frame; ++gap) {
      lines << QStringLiteral("REM GAP %1 %2 SECONDS LOST")
                   .arg(CueTime(gap->atFrame, sampleRate_))
                   .arg(static_cast<double>(gap->frames) / sampleRate_, 0, 'f', 3);
    }
  };
  int number = 0;
  for (const Song& song : songs_) {
    noteGapsBefore(song.atFrame);
    lines << QStringLiteral("  TRACK %1 AUDIO").arg(++number, 2, 10, QLatin1Char('0'));
    lines << QStringLiteral("    TITLE ") + Quoted(song.title);
    lines << QStringLiteral("    PERFORMER ") + Quoted(song.performer);
    lines << QStringLiteral("    INDEX 01 ") + CueTime(song.atFrame, sampleRate_);
  }
  noteGapsBefore(UINT64_MAX);
  return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}
