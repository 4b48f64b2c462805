/*
 * Paints the record button itself: a rounded cap that darkens while held down, a round lamp, "REC"
 * and the time text. SetRecording and SetTimeText repaint only when the value actually changes. A
 * time text that contains the room separator is drawn on two lines, the time above and the
 * remainder smaller beneath.
 */
#include "core/ui/recordbutton.h"

#include "widgets/consolecolours.h"

#include <QPainter>
#include <QStringList>

namespace {

// A recording lamp is red the world over; unlit it is the console's grey.
const QColor kRecordingLit(0xe0, 0x2a, 0x2a);
// The time text is split on exactly this string. A text that uses another separator is drawn whole
// on one line.
const QString kRoomSeparator = QStringLiteral(" · ");

}  // namespace

RecordButton::RecordButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void RecordButton::SetRecording(bool recording) {
  if (recording_ != recording) {
    recording_ = recording;
    update();
  }
}

void RecordButton::SetTimeText(const QString& text) {
  if (timeText_ != text) {
    timeText_ = text;
    update();
  }
}

void RecordButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Moved half a pixel inward on each side so the 0.8 pixel outline lies inside the widget and is
  // not clipped at its edges.
  const QRectF cap = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(QColor(0x07, 0x08, 0x0a), 0.8));
  painter.setBrush(isDown() ? QColor(0x1c, 0x1f, 0x24) : QColor(0x36, 0x3b, 0x43));
  painter.drawRoundedRect(cap, 5, 5);

  // The lamp is sized and placed from the height alone. On a 20 pixel button the diameter is 9,
  // the left edge is 6 and the top is 5.5, which centres it vertically.
  const qreal diameter = height() * 0.45;
  const QRectF lamp(height() * 0.3, (height() - diameter) / 2, diameter, diameter);
  painter.setPen(QPen(consolecolours::Engraving, 0.8));
  painter.setBrush(recording_ ? kRecordingLit : consolecolours::Unlit);
  painter.drawEllipse(lamp);

  painter.setFont(consolecolours::ConsoleFont(7, true));
  painter.setPen(recording_ ? consolecolours::LcdLight : consolecolours::Engraving);
  // "REC" and the time share this area: it starts 4 pixels past the lamp and ends 6 pixels short
  // of the right edge. "REC" is left-aligned in it and the time right-aligned.
  const QRectF text = QRectF(rect()).adjusted(lamp.right() + 4, 0, -6, 0);
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("REC"));
  // "00:12:34 · 41 h free": the time, and the room left small beneath it.
  const QStringList parts = timeText_.split(kRoomSeparator);
  // A text without the separator, such as the default "00:00:00", is drawn right-aligned on one
  // line in the 7 point font.
  if (parts.size() < 2) {
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignRight, timeText_);
    return;
  }
  // The time sits at the bottom of the upper 60% of the area and the room at the top of the lower
  // 40%, so the two lines meet just around the middle.
  const QRectF upper = text.adjusted(0, 0, 0, -text.height() * 0.4);
  painter.drawText(upper, Qt::AlignBottom | Qt::AlignRight, parts[0]);
  painter.setFont(consolecolours::ConsoleFont(5, false));
  const QRectF lower = text.adjusted(0, text.height() * 0.6, 0, 0);
  painter.drawText(lower, Qt::AlignTop | Qt::AlignRight, parts[1]);
}
