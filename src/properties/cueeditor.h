#pragma once

#include "properties/songfields.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class ServerPlayer;

// The cue point editor of the properties dialog ("SetPoints"): it plays the song in the
// dialog's preview player, moves the position in fixed steps, and takes the shown position as
// the punch-in, the punch-out or one of up to ten described cue points.
//
// Points take the time text of the display (lblTimer), never the player's exact position, so
// every point is kept to the hundredth. CuePosition is where Stop returns the preview: set by
// every nudge, by going to a point, by Back (0) and by Pause (where it paused). A step the
// player refuses ends that step quietly. The preview's errors show in the display in place of
// the time. Views show the state and call changed() listeners after every change.
class CueEditor : public QObject {
  Q_OBJECT
public:
  static constexpr int kMaxCues = SongRecord::kCuePoints;
  static constexpr double kMinuteStep = 60;
  static constexpr double kTenSecondStep = 10;
  static constexpr double kSecondStep = 1;
  static constexpr double kTenthStep = 0.1;
  static constexpr double kHundredthStep = 0.01;

  // The dialog's keys (seen before its controls, and never while a text box has the focus).
  enum class KeyAction {
    None,
    MinuteUp,
    MinuteDown,
    SecondUp,
    SecondDown,
    HundredthUp,
    HundredthDown,
    PlayPause,
    Back,
    StopCue
  };
  // Q/A minutes, W/S seconds, E/D hundredths, X play or pause, Ctrl+Z alone back to the start,
  // any other Z stop at the cue position.
  static KeyAction ActionForKey(int key, Qt::KeyboardModifiers modifiers);

  explicit CueEditor(QObject* parent = nullptr);

  // The preview player, not owned; its OpenComplete, Timer and Error drive the display. Null:
  // no preview, every transport step does nothing.
  void SetPlayer(ServerPlayer* player);
  void Load(const SongPoints& points);
  const SongPoints& Points() const { return points_; }

  // lblTimer: the time text of the shown position, or the preview's error.
  QString TimerText() const;
  double ShownSeconds() const { return shownSeconds_; }
  bool HasError() const { return !error_.isEmpty(); }
  // The display turns from dark blue to black once the preview has opened the song.
  bool IsReady() const { return ready_; }
  // The Play/Pause button shows "iPause" while the preview plays (after Play), "iPlay" otherwise.
  bool PlayShowsPause() const { return playShowsPause_; }
  double CuePosition() const { return cuePosition_; }
  int SelectedCue() const { return selectedCue_; }
  const QString& Description() const { return description_; }

  void Nudge(double stepSeconds);
  void PlayPause();
  void StopCue();
  void Back();
  void DoKeyAction(KeyAction action);

  void SetPunchIn();
  void SetPunchOut();
  // Appends the shown time with the description typed for it and selects it; false (nothing
  // added) at ten entries or with the display at 00:00:00.
  bool AddCuePoint();
  void RemoveSelectedCue();
  void ClearPunchIn();
  void ClearPunchOut();
  // Takes the punch-out the song gets when it had none: the preview's duration.
  void SetPunchOutSeconds(double seconds);
  // Double-clicks: the preview goes to the point and its description (or "Punch In"/"Punch
  // Out") is put into the description box.
  void GoToPunchIn();
  void GoToPunchOut();
  void GoToSelectedCue();

  void SelectCue(int entry);
  void SetDescription(const QString& text);
  // The slider: the preview plays at the position's volume at once.
  void SetVolumePosition(int position);
  // Shows why the preview cannot play in place of the time, until the next position.
  void ShowError(const QString& text);

signals:
  void changed();

private:
  void OpenComplete();
  void Timer(double positionSeconds);
  void Error(int code, const QString& description);
  void ShowPosition(double seconds);
  // Sends the preview to a point's time and makes it the cue position.
  void GoTo(const QString& time, const QString& description);

  QPointer<ServerPlayer> player_;
  SongPoints points_;
  double shownSeconds_ = 0;
  double cuePosition_ = 0;
  QString error_;
  bool ready_ = false;
  bool playShowsPause_ = false;
  int selectedCue_ = -1;
  QString description_;
};
