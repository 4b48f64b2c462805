#pragma once

#include "library/fileaccess.h"
#include "properties/cueeditor.h"
#include "properties/songcontext.h"
#include "properties/songfields.h"

#include <QObject>

#include <memory>

class ServerPlayer;

// The properties dialog's logic for one song: the texts and points it opens with, the cue point
// editor over its own preview player, and OK's save.
//
// Lifecycle: made for a song (texts and points read at once, so the dialog opens without
// waiting for the file) -> StartPreview hands the song to the preview player; its OpenComplete
// gives a song without a punch-out its duration, which follows the duration when a later Timer
// brings a corrected one (an MP3 whose open could only estimate its length) -> Save, any number of
// times until one succeeds
// -> ClosePreview (also on destruction) stops and releases the player.
class SongProperties : public QObject {
  Q_OBJECT
public:
  // preview: the dialog's own player, or null when none could be made (the display says so).
  SongProperties(SongContext context, int songIndex, std::unique_ptr<ServerPlayer> preview,
                 QObject* parent = nullptr);
  ~SongProperties() override;

  // False when the index names no song; such a dialog shows nothing and saves nothing.
  bool HasSong() const;
  int SongIndex() const { return songIndex_; }
  const SongTexts& OpenedTexts() const { return openedTexts_; }
  CueEditor& Editor() { return editor_; }
  ServerPlayer* Preview() const { return preview_.get(); }

  // Hands the song's file to the preview player with the song's volume; playback waits for Play.
  void StartPreview();

  // OK: writes the song's data file with the boxes' texts and the editor's points, then stores
  // them in the record, shows them in the song's row (as typed, with the saved-song icon), fits
  // the columns and refreshes the decks. A data file that cannot be written changes nothing, so
  // the user can try again or cancel; the result says why.
  FileSaveResult Save(const SongTexts& texts);

  // Stops, closes and releases the preview player.
  void ClosePreview();

private:
  void PreviewOpened();
  void FollowPreviewDuration();
  void RefreshRow(const SongTexts& texts, const SongRecord& song);

  SongContext context_;
  int songIndex_;
  std::unique_ptr<ServerPlayer> preview_;
  SongTexts openedTexts_;
  CueEditor editor_;
  double punchOutTaken_ = 0;  // the preview's duration the song took as its punch-out; 0: none
};
