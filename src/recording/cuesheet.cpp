#include "recording/cuesheet.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr std::uint64_t kCueFramesPerSecond = 75;

QString Quoted(const QString& text) {
  return QLatin1Char('"') + CueSheet::FieldText(text) + QLatin1Char('"');
}

// The first `characters` characters of `text`, cut where a character ends: never inside a
// surrogate pair, nor between a letter and its accents.
QString Capped(const QString& text, int characters) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  int end = 0;
  for (int next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
    if (QStringView(text).left(next).toUcs4().size() > characters) {
      break;
    }
    end = next;
  }
  return text.left(end);
}

QString CueFrameTime(std::uint64_t cueFrames) {
  return QStringLiteral("%1:%2:%3")
      .arg(cueFrames / (kCueFramesPerSecond * 60), 2, 10, QLatin1Char('0'))
      .arg(cueFrames / kCueFramesPerSecond % 60, 2, 10, QLatin1Char('0'))
      .arg(cueFrames % kCueFramesPerSecond, 2, 10, QLatin1Char('0'));
}

std::uint64_t CueFrames(std::uint64_t frames, int sampleRate) {
  return frames * kCueFramesPerSecond / static_cast<std::uint64_t>(sampleRate);
}

}  // namespace

CueSheet::CueSheet(QString title, QString audioFileName, int sampleRate)
    : title_(std::move(title)), audioFileName_(std::move(audioFileName)), sampleRate_(sampleRate) {}

void CueSheet::AddSong(const QString& performer, const QString& title, std::uint64_t atFrame) {
  songs_.push_back({performer, title, atFrame});
}

void CueSheet::AddGap(std::uint64_t atFrame, std::uint64_t frames) {
  gaps_.push_back({atFrame, frames});
}

QString CueSheet::CueTime(std::uint64_t frames, int sampleRate) {
  return CueFrameTime(CueFrames(frames, sampleRate));
}

// A cue sheet's text field is quoted and has no escape every reader knows: its own quotes become
// apostrophes and backslashes slashes, line breaks and tabs spaces, and other control characters
// go, so a title can never end the field early or start a command of its own.
QString CueSheet::FieldText(const QString& text) {
  QString field;
  field.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char('"')) {
      field += QLatin1Char('\'');
    } else if (c == QLatin1Char('\\')) {
      field += QLatin1Char('/');
    } else if (c.isSpace()) {
      field += QLatin1Char(' ');
    } else if (c.category() != QChar::Other_Control) {
      field += c;
    }
  }
  return Capped(field, kMaxTextCharacters);
}

QByteArray CueSheet::Text() const {
  QStringList lines;
  lines << QStringLiteral("REM COMMENT \"Recorded with Korvel\"");
  lines << QStringLiteral("TITLE ") + Quoted(title_);
  lines << QStringLiteral("FILE %1 WAVE").arg(Quoted(audioFileName_));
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
  std::uint64_t nextFreeCueFrame = 0;
  for (const Song& song : songs_) {
    noteGapsBefore(song.atFrame);
    const std::uint64_t cueFrame = std::max(CueFrames(song.atFrame, sampleRate_), nextFreeCueFrame);
    nextFreeCueFrame = cueFrame + 1;
    if (++number > kMaxTracks) {
      lines << QStringLiteral("REM SONG %1 %2 %3 %4")
                   .arg(number)
                   .arg(CueFrameTime(cueFrame), Quoted(song.performer), Quoted(song.title));
      continue;
    }
    lines << QStringLiteral("  TRACK %1 AUDIO").arg(number, 2, 10, QLatin1Char('0'));
    lines << QStringLiteral("    TITLE ") + Quoted(song.title);
    lines << QStringLiteral("    PERFORMER ") + Quoted(song.performer);
    lines << QStringLiteral("    INDEX 01 ") + CueFrameTime(cueFrame);
  }
  noteGapsBefore(UINT64_MAX);
  return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}
