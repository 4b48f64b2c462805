#pragma once

#include <QIcon>

// The playlist's two image lists, drawn rather than loaded so they follow the screen's scale.
// Made once per list (pictures need the running application, so none outlives it).
class SongIcons {
public:
  SongIcons();
  // ilSongIcons: 1 a song named from its file, 2 a song read from its data file.
  QIcon Song(int picture) const;
  // ilColHeadIcons: 1 the descending sort marker, 2 the ascending one.
  QIcon ColumnHeader(int picture) const;
  // Any other picture number is no picture.

private:
  QIcon newSong_;
  QIcon savedSong_;
  QIcon descending_;
  QIcon ascending_;
};
