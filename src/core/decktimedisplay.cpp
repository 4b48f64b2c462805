#include "core/decktimedisplay.h"

#include "core/consolecontrols.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <cmath>
#include <cstdlib>

namespace {

// At least two digits, the sign in front: 5 gives "05", -5 gives "-05", 62 stays "62".
QString twoDigits(long value) {
  const QString digits = QStringLiteral("%1").arg(std::labs(value), 2, 10, QLatin1Char('0'));
  return value < 0 ? QLatin1Char('-') + digits : digits;
}

// Half a mark's width either side of its time, in twips.
constexpr float kMarkHalfWidthTwips = 15;

}  // namespace

DeckTimeFields SplitDeckTime(double TimeValue) {
  DeckTimeFields fields;
  fields.minutes = static_cast<long>(std::trunc(TimeValue / 60));
  fields.seconds = static_cast<long>(std::trunc(TimeValue - fields.minutes * 60.0));
  fields.hundredths = static_cast<long>(std::floor((TimeValue - std::trunc(TimeValue)) * 100));
  if (fields.hundredths >= 100) {
    fields.hundredths = 0;
  }
  return fields;
}

QString DeckTimeText(const DeckTimeFields& fields) {
  return twoDigits(fields.minutes) + QLatin1Char(':') + twoDigits(fields.seconds) +
         QLatin1Char(':') + twoDigits(fields.hundredths);
}

DeckTimeDisplay::DeckTimeDisplay(DeckState& decks, const SongTable& songs,
                                 ConsoleControls& controls)
    : decks_(decks), songs_(songs), controls_(controls) {}

void DeckTimeDisplay::Timer(int d, double Position) {
  if (d < 0 || d >= kDeckCount || decks_.DeckDuration[d] == 0) {
    return;
  }
  const double duration = decks_.DeckDuration[d];
  const bool remaining = controls_.timeMode(d) != 0;
  DisplayTime(d, remaining ? duration - Position : Position);

  // The bar grows with elapsed time, or shrinks with remaining time.
  const int x = static_cast<int>(
      std::nearbyint(Position * ConsoleControls::kTimeBarTwips / duration));
  ConsoleControls::TimeBarFill fill;
  fill.painted = true;
  fill.fromTwips = remaining ? x : 0;
  fill.toTwips = remaining ? ConsoleControls::kTimeBarTwips : x;
  controls_.setTimeBar(d, fill);
}

void DeckTimeDisplay::StepMarquee() {
  // One character on every third call, counting both decks' calls together. The text holds
  // artist and title twice, so the window slides over the first copy and starts again.
  decks_.MarqueeTick = static_cast<int16_t>(decks_.MarqueeTick + 1);
  if (decks_.MarqueeTick == 3) {
    decks_.MarqueeTick = 0;
  }
  if (decks_.MarqueeTick == 0) {
    decks_.MarqueePos = static_cast<int16_t>(decks_.MarqueePos + 1);
    if (decks_.MarqueePos >= decks_.MarqueeText.size() / 2.0 + 2) {
      decks_.MarqueePos = 1;
    }
  }
}

void DeckTimeDisplay::DisplayTime(int plyId, double TimeValue) {
  StepMarquee();
  const QString visible = decks_.MarqueeText.mid(decks_.MarqueePos, kMarqueeWidth);
  const DeckTimeFields fields = SplitDeckTime(TimeValue);

  if (!controls_.windowMinimized()) {
    controls_.setTimeText(plyId, DeckTimeText(fields));
    return;
  }
  const ServerPlayer* deckPlayer = decks_.DeckPlayers[plyId];
  if (deckPlayer && deckPlayer->State() == ServerPlayer::Running) {
    controls_.setCaption(twoDigits(fields.minutes) + QLatin1Char(':') +
                         twoDigits(fields.seconds) + QLatin1Char(' ') + visible);
  }
}

void DeckTimeDisplay::RefreshDecks() {
  for (int d = 0; d < kDeckCount; ++d) {
    const ServerPlayer* deckPlayer = decks_.DeckPlayers[d];
    if (!deckPlayer) {
      return;
    }
    Timer(d, deckPlayer->Position());
  }
}

void DeckTimeDisplay::DrawMarks(int i) {
  std::vector<ConsoleControls::StripMark> marks;
  const SongRecord* song = songs_.Find(decks_.DeckSong[i]);
  const double duration = decks_.DeckDuration[i];
  if (song && duration != 0) {
    const auto add = [&](ConsoleControls::StripMark::Kind kind, double seconds) {
      const float x = static_cast<float>(seconds * ConsoleControls::kTimeBarTwips / duration);
      marks.push_back({kind, x - kMarkHalfWidthTwips, x + kMarkHalfWidthTwips});
    };
    add(ConsoleControls::StripMark::Punch, song->PunchIn);
    add(ConsoleControls::StripMark::Punch, song->PunchOut);
    for (double cueTime : song->CueTime) {
      if (!(cueTime > 0)) {
        break;
      }
      add(ConsoleControls::StripMark::Cue, cueTime);
    }
  }
  controls_.setMarks(i, std::move(marks));
}
