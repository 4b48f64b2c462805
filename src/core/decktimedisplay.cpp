#include "core/decktimedisplay.h"

#include "core/consolecontrols.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <cmath>

namespace {

// At least two digits, the sign in front: 5 gives "05", -5 gives "-05", 62 stays "62".
void AppendTwoDigits(QString& text, long value) {
  const unsigned long magnitude =
      value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  if (value < 0) {
    text += QLatin1Char('-');
  }
  if (magnitude < 10) {
    text += QLatin1Char('0');
  }
  text += QString::number(magnitude);
}

// "mm:ss": what the digits and the minimized caption both begin with.
void AppendMinutesSeconds(QString& text, const DeckTimeFields& fields) {
  AppendTwoDigits(text, fields.minutes);
  text += QLatin1Char(':');
  AppendTwoDigits(text, fields.seconds);
}

// Half a mark's width either side of its time, in twips.
constexpr float kMarkHalfWidthTwips = 15;

}  // namespace

DeckTimeFields SplitDeckTime(double timeSeconds) {
  DeckTimeFields fields;
  fields.minutes = static_cast<long>(std::trunc(timeSeconds / 60));
  fields.seconds = static_cast<long>(std::trunc(timeSeconds - fields.minutes * 60.0));
  fields.hundredths = static_cast<long>(std::floor((timeSeconds - std::trunc(timeSeconds)) * 100));
  if (fields.hundredths >= 100) {
    fields.hundredths = 0;
  }
  return fields;
}

QString DeckTimeText(const DeckTimeFields& fields) {
  QString text;
  AppendMinutesSeconds(text, fields);
  text += QLatin1Char(':');
  AppendTwoDigits(text, fields.hundredths);
  return text;
}

DeckTimeDisplay::DeckTimeDisplay(Decks& decks, const SongTable& songs, ConsoleControls& controls)
    : decks_(decks), songs_(songs), controls_(controls) {
  uptime_.start();
  nowMs_ = [this] { return uptime_.elapsed(); };
}

void DeckTimeDisplay::Timer(int deck, double positionSeconds) {
  if (deck < 0 || deck >= kDeckCount || decks_[deck].DeckDuration == 0) {
    return;
  }
  const double duration = decks_[deck].DeckDuration;
  const bool remaining = decks_[deck].TimeMode() != 0;
  DisplayTime(deck, remaining ? duration - positionSeconds : positionSeconds);
  if (controls_.WindowMinimized()) {
    return;  // nobody sees the bar; the next tick after the window is back draws it
  }
  controls_.SetPlayPosition(deck, positionSeconds);

  // The bar grows with elapsed time, or shrinks with remaining time.
  const int x =
      static_cast<int>(std::nearbyint(positionSeconds * ConsoleControls::kTimeBarTwips / duration));
  ConsoleControls::TimeBarFill fill;
  fill.painted = true;
  fill.fromTwips = remaining ? x : 0;
  fill.toTwips = remaining ? ConsoleControls::kTimeBarTwips : x;
  controls_.SetTimeBar(deck, fill);
}

void DeckTimeDisplay::SetClock(std::function<qint64()> nowMs) {
  nowMs_ = std::move(nowMs);
  lastMarqueeStepMs_.reset();
}

void DeckTimeDisplay::StepMarquee() {
  // The marquee keeps its own pace, whatever the players' tick and however many decks run: one
  // character per step of the clock. The text holds artist and title twice, so the window
  // slides over the first copy and starts again.
  const qint64 now = nowMs_();
  if (!lastMarqueeStepMs_ || now - *lastMarqueeStepMs_ > kMarqueeCatchUpMs) {
    // The first call, or the first after a long pause (the window was shown): start from here.
    lastMarqueeStepMs_ = now;
    return;
  }
  while (now - *lastMarqueeStepMs_ >= kMarqueeStepMs) {
    *lastMarqueeStepMs_ += kMarqueeStepMs;
    decks_.MarqueePos = static_cast<int16_t>(decks_.MarqueePos + 1);
    if (decks_.MarqueePos >= decks_.MarqueeText.size() / 2.0 + 2) {
      decks_.MarqueePos = 1;
    }
  }
}

void DeckTimeDisplay::DisplayTime(int deck, double timeSeconds) {
  StepMarquee();
  const DeckTimeFields fields = SplitDeckTime(timeSeconds);

  if (!controls_.WindowMinimized()) {
    controls_.SetTimeText(deck, DeckTimeText(fields));
    return;
  }
  const ServerPlayer* deckPlayer = decks_[deck].DeckPlayer;
  if (deckPlayer && deckPlayer->State() == ServerPlayer::Running) {
    QString caption;
    AppendMinutesSeconds(caption, fields);
    caption += QLatin1Char(' ') + decks_.MarqueeText.mid(decks_.MarqueePos, kMarqueeWidth);
    controls_.SetCaption(caption);
  }
}

void DeckTimeDisplay::RefreshDecks() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    const ServerPlayer* deckPlayer = decks_[deck].DeckPlayer;
    if (!deckPlayer) {
      return;
    }
    Timer(deck, deckPlayer->Position());
  }
}

void DeckTimeDisplay::DrawMarks(int deck) {
  std::vector<ConsoleControls::StripMark> marks;
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  const double duration = decks_[deck].DeckDuration;
  if (song && duration != 0) {
    const auto add = [&](ConsoleControls::StripMark::Kind kind, double seconds) {
      const float x = static_cast<float>(seconds * ConsoleControls::kTimeBarTwips / duration);
      marks.push_back({kind, x - kMarkHalfWidthTwips, x + kMarkHalfWidthTwips});
    };
    add(ConsoleControls::StripMark::Punch, song->PunchIn);
    add(ConsoleControls::StripMark::Punch, song->PunchOut);
    // Every cue point set: hot cue pads leave the ones between them empty.
    for (double cueTime : song->CueTime) {
      if (cueTime > 0) {
        add(ConsoleControls::StripMark::Cue, cueTime);
      }
    }
  }
  // The loop playing, behind the cue marks at its ends.
  const DeckLoop& loop = decks_[deck].Loop();
  if (duration != 0 && loop.playing && loop.IsWhole()) {
    const auto at = [&](double seconds) {
      return static_cast<float>(seconds * ConsoleControls::kTimeBarTwips / duration);
    };
    marks.insert(marks.begin(),
                 {ConsoleControls::StripMark::Loop, at(loop.inSeconds), at(loop.outSeconds)});
  }
  controls_.SetMarks(deck, std::move(marks));
}
