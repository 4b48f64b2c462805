/*
 * Edits a song's punch-in, punch-out, cue points and volume while it plays on a ServerPlayer. The
 * player's signals and the editor's own moves keep a shown time, or an error in its place, and
 * each change to the points or the display emits changed. The points take the shown time as text,
 * so a point can be set only while no error is shown. cuePosition_ remembers where StopCue
 * returns: the last nudge, pause or GoTo.
 */
#include "properties/cueeditor.h"

#include "platform/serverplayer.h"
#include "properties/timetext.h"

#include <algorithm>

namespace {

const QString kZeroTime = QStringLiteral("00:00:00");

}  // namespace

CueEditor::KeyAction CueEditor::ActionForKey(int key, Qt::KeyboardModifiers modifiers) {
  switch (key) {
    case Qt::Key_Q:
      return KeyAction::MinuteUp;
    case Qt::Key_A:
      return KeyAction::MinuteDown;
    case Qt::Key_W:
      return KeyAction::SecondUp;
    case Qt::Key_S:
      return KeyAction::SecondDown;
    case Qt::Key_E:
      return KeyAction::HundredthUp;
    case Qt::Key_D:
      return KeyAction::HundredthDown;
    case Qt::Key_X:
      return KeyAction::PlayPause;
    case Qt::Key_Z: {
      // Only Shift, Control and Alt count: Ctrl+Z alone goes Back, while plain Z, or Ctrl+Shift+Z,
      // stops at the cue.
      const Qt::KeyboardModifiers held =
          modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
      return held == Qt::ControlModifier ? KeyAction::Back : KeyAction::StopCue;
    }
    default:
      return KeyAction::None;
  }
}

CueEditor::CueEditor(QObject* parent) : QObject(parent) {}

void CueEditor::SetPlayer(ServerPlayer* player) {
  if (player_) {
    // The old player is disconnected first, so its signals stop reaching this editor.
    disconnect(player_, nullptr, this, nullptr);
  }
  player_ = player;
  if (player) {
    connect(player, &ServerPlayer::OpenComplete, this, &CueEditor::OpenComplete);
    connect(player, &ServerPlayer::Timer, this, &CueEditor::Timer);
    connect(player, &ServerPlayer::Error, this, &CueEditor::Error);
  }
}

void CueEditor::Load(const SongPoints& points) {
  points_ = points;
  // The selection is cleared because it indexes the cue list just replaced.
  selectedCue_ = -1;
  emit changed();
}

QString CueEditor::TimerText() const { return HasError() ? error_ : FormatTime(shownSeconds_); }

void CueEditor::ShowPosition(double seconds) {
  shownSeconds_ = seconds;
  error_.clear();
  emit changed();
}

void CueEditor::OpenComplete() {
  ready_ = true;
  emit changed();
}

void CueEditor::Timer(double positionSeconds) { ShowPosition(positionSeconds); }

// An empty description falls back to the code: code 5 shows "Error 5".
void CueEditor::Error(int code, const QString& description) {
  ShowError(description.isEmpty() ? QStringLiteral("Error %1").arg(code) : description);
}

void CueEditor::ShowError(const QString& text) {
  error_ = text;
  // Playback is assumed stopped, so the play button goes back to showing play.
  playShowsPause_ = false;
  emit changed();
}

void CueEditor::Nudge(double stepSeconds) {
  // A step the player refuses changes neither the cue nor the display.
  if (!player_ || !player_->SetPosition(player_->Position() + stepSeconds)) {
    return;
  }
  // The position is read back from the player instead of adding the step, so the cue follows where
  // the player actually landed.
  cuePosition_ = player_->Position();
  ShowPosition(cuePosition_);
}

void CueEditor::PlayPause() {
  if (!player_) {
    return;
  }
  if (player_->State() == ServerPlayer::Running) {
    if (!player_->Pause()) {
      return;
    }
    // Pausing makes the paused position the cue, so StopCue later returns there.
    cuePosition_ = player_->Position();
    playShowsPause_ = false;
  } else {
    if (!player_->Run()) {
      return;
    }
    playShowsPause_ = true;
  }
  emit changed();
}

void CueEditor::StopCue() {
  // Each step must succeed; a failed stop or seek leaves the button and the display as they were.
  if (!player_ || !player_->Stop() || !player_->SetPosition(cuePosition_)) {
    return;
  }
  playShowsPause_ = false;
  ShowPosition(player_->Position());
}

void CueEditor::Back() {
  // The cue goes to 0 even when there is no player or the seek fails.
  cuePosition_ = 0;
  if (player_ && player_->SetPosition(0)) {
    ShowPosition(0);
  }
}

void CueEditor::DoKeyAction(KeyAction action) {
  switch (action) {
    case KeyAction::MinuteUp:
      return Nudge(kMinuteStep);
    case KeyAction::MinuteDown:
      return Nudge(-kMinuteStep);
    case KeyAction::SecondUp:
      return Nudge(kSecondStep);
    case KeyAction::SecondDown:
      return Nudge(-kSecondStep);
    case KeyAction::HundredthUp:
      return Nudge(kHundredthStep);
    case KeyAction::HundredthDown:
      return Nudge(-kHundredthStep);
    case KeyAction::PlayPause:
      return PlayPause();
    case KeyAction::Back:
      return Back();
    case KeyAction::StopCue:
      return StopCue();
    case KeyAction::None:
      return;
  }
}

// While the display shows an error there is no time to take, so the point buttons do nothing.
void CueEditor::SetPunchIn() {
  if (HasError()) {
    return;
  }
  points_.punchIn = FormatTime(shownSeconds_);
  emit changed();
}

void CueEditor::SetPunchOut() {
  if (HasError()) {
    return;
  }
  points_.punchOut = FormatTime(shownSeconds_);
  emit changed();
}

bool CueEditor::AddCuePoint() {
  const QString time = FormatTime(shownSeconds_);
  // The time is formatted and parsed back, so a position whose text reads as zero, or a list
  // already holding kMaxCues, is refused.
  if (HasError() || static_cast<int>(points_.cues.size()) >= kMaxCues || ParseTime(time) <= 0) {
    return false;
  }
  // The new cue takes the pending description, becomes the selection, and the description is then
  // cleared for the next one.
  points_.cues.push_back({time, description_});
  selectedCue_ = static_cast<int>(points_.cues.size()) - 1;
  description_.clear();
  emit changed();
  return true;
}

void CueEditor::RemoveSelectedCue() {
  if (selectedCue_ < 0 || selectedCue_ >= static_cast<int>(points_.cues.size())) {
    return;
  }
  points_.cues.erase(points_.cues.begin() + selectedCue_);
  selectedCue_ = -1;
  emit changed();
}

void CueEditor::ClearPunchIn() {
  points_.punchIn = kZeroTime;
  emit changed();
}

void CueEditor::ClearPunchOut() {
  points_.punchOut = kZeroTime;
  emit changed();
}

void CueEditor::SetPunchOutSeconds(double seconds) {
  points_.punchOut = FormatTime(seconds);
  emit changed();
}

void CueEditor::GoTo(const QString& time, const QString& description) {
  description_ = description;
  // The cue position is taken from the text even when the player refuses the seek; only the
  // display waits for a successful one.
  cuePosition_ = ParseTime(time);
  if (player_ && player_->SetPosition(cuePosition_)) {
    shownSeconds_ = cuePosition_;
    error_.clear();
  }
  emit changed();
}

void CueEditor::GoToPunchIn() { GoTo(points_.punchIn, QStringLiteral("Punch In")); }

void CueEditor::GoToPunchOut() { GoTo(points_.punchOut, QStringLiteral("Punch Out")); }

void CueEditor::GoToSelectedCue() {
  if (selectedCue_ >= 0 && selectedCue_ < static_cast<int>(points_.cues.size())) {
    // Copied, so GoTo sees the entry's text even though it changes description_.
    const CueEntry entry = points_.cues[static_cast<size_t>(selectedCue_)];
    GoTo(entry.time, entry.description);
  }
}

void CueEditor::SelectCue(int entry) {
  // Any number outside the list clears the selection.
  selectedCue_ = entry >= 0 && entry < static_cast<int>(points_.cues.size()) ? entry : -1;
  emit changed();
}

void CueEditor::SetDescription(const QString& text) {
  // An unchanged text emits nothing.
  if (text != description_) {
    description_ = text;
    emit changed();
  }
}

void CueEditor::SetVolumePosition(int position) {
  // The clamped slider's top maps to 0 on the player, so a slider at kVolumeSliderMax sends 0 and
  // one at 0 sends -kVolumeSliderMax.
  points_.volumePosition = std::clamp(position, 0, kVolumeSliderMax);
  if (player_) {
    player_->SetVolume(points_.volumePosition - kVolumeSliderMax);
  }
  emit changed();
}
