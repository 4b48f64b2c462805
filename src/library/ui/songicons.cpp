/*
 * Paints the playlist's four pictures once, when SongIcons is built, and hands them out by the
 * playlist model's picture numbers. Each is drawn antialiased onto its own transparent 16 by 16
 * pixmap: a grey note for a song without kept settings, a dark note with a green corner disc for
 * one with them, and a triangle pointing up or down for the sort direction. Song and ColumnHeader
 * return an empty icon for any other number.
 */
#include "library/ui/songicons.h"

#include "library/playlistmodel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 16;
const QColor kInk(0x00, 0x00, 0x40);  // the console's lit dark blue
const QColor kSavedMark(0x20, 0x90, 0x30);

QPixmap Blank() {
  // Filled first because a new pixmap's pixels are undefined; transparency lets the row's
  // background show round the shapes.
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A quaver: a note head with its stem and flag.
void DrawNote(QPainter& painter, const QColor& colour) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(2, 10, 6, 4.5));
  painter.drawRect(QRectF(6.5, 2, 1.5, 10));
  // Closed back to the stem when filled: the two curves bound a wedge from (8,2) out to (11,8) and
  // back to (8,5).
  QPainterPath flag(QPointF(8, 2));
  flag.cubicTo(QPointF(10, 4), QPointF(12, 4), QPointF(11, 8));
  flag.cubicTo(QPointF(11, 6), QPointF(9.5, 5), QPointF(8, 5));
  painter.drawPath(flag);
}

QIcon SongIcon(bool saved) {
  QPixmap pixmap = Blank();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawNote(painter, saved ? kInk : QColor(0x60, 0x60, 0x60));
  if (saved) {
    // A small filled disc in the corner: this song's settings are kept in its data file.
    painter.setBrush(kSavedMark);
    painter.drawEllipse(QRectF(10, 9.5, 5.5, 5.5));
  }
  return QIcon(pixmap);
}

QIcon MarkerIcon(bool ascending) {
  QPixmap pixmap = Blank();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kInk);
  const QPolygonF up{QPointF(4, 11), QPointF(12, 11), QPointF(8, 5)};
  const QPolygonF down{QPointF(4, 5), QPointF(12, 5), QPointF(8, 11)};
  painter.drawPolygon(ascending ? up : down);
  return QIcon(pixmap);
}

}  // namespace

SongIcons::SongIcons()
    : newSong_(SongIcon(false)),
      savedSong_(SongIcon(true)),
      descending_(MarkerIcon(false)),
      ascending_(MarkerIcon(true)) {}

QIcon SongIcons::Song(int picture) const {
  switch (picture) {
    case PlaylistModel::NewSongPicture:
      return newSong_;
    case PlaylistModel::SavedSongPicture:
      return savedSong_;
    default:
      return QIcon();
  }
}

QIcon SongIcons::ColumnHeader(int picture) const {
  switch (picture) {
    case PlaylistModel::DescendingMarker:
      return descending_;
    case PlaylistModel::AscendingMarker:
      return ascending_;
    default:
      return QIcon();
  }
}
