#pragma once

#include <QObject>

class WindowOutline;

// The lower panel below the decks: closed, or open with the playlist (tall) or the mixer strips
// (short). The "Explorer" picture toggles the playlist, the "Mixer" picture the mixer strips;
// after either, the spectrum strip shows exactly when the playlist does not.
class LowerPanel : public QObject {
  Q_OBJECT
public:
  explicit LowerPanel(WindowOutline& outline, QObject* parent = nullptr);

  bool IsOpen() const { return open_; }
  bool PlaylistVisible() const { return playlistVisible_; }
  bool ShowsPlaylist() const { return open_ && playlistVisible_; }
  bool ShowsMixer() const { return open_ && !playlistVisible_; }

  // Opens (the tall panel when the playlist is visible) or closes the panel.
  void SetLowerPanel(bool open);
  // A mouse button went down on "Explorer": with exactly Shift held the media browser opens and
  // the panel stays as it is; otherwise the playlist panel opens, or closes when it shows.
  void ExplorerPressed(Qt::KeyboardModifiers modifiers);
  // "Mixer": the mixer strips open, or close when they show.
  void MixerClicked();

signals:
  void openChanged(bool open);
  void playlistVisibleChanged(bool visible);
  void spectrumVisibleChanged(bool visible);
  void openBrowserRequested();

private:
  void SetPlaylistVisible(bool visible);

  WindowOutline& outline_;
  bool open_ = false;
  bool playlistVisible_ = false;  // hidden at start-up
};
