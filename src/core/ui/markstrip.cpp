/*
 * Fills its whole rectangle with the strip colour, then draws each mark as a full-height band
 * between its left and right twips, scaled to the widget's width; SetMarks copies the list and
 * repaints.
 */
#include "core/ui/markstrip.h"

#include "widgets/consolecolours.h"

#include <QPainter>

MarkStrip::MarkStrip(QWidget* parent) : QWidget(parent) {
  // It paints every pixel it covers: the console under it is never painted for its sake.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void MarkStrip::SetMarks(const std::vector<ConsoleControls::StripMark>& marks) {
  marks_ = marks;
  update();
}

void MarkStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), consolecolours::MarkStrip);
  // Pixels per twip: with kTimeBarTwips at 3855, a 257-pixel strip gives 1/15, so a mark at 1500
  // twips starts at x 100.
  const qreal scale = qreal(width()) / ConsoleControls::kTimeBarTwips;
  for (const ConsoleControls::StripMark& mark : marks_) {
    // Any kind other than Punch or Loop draws in the cue colour.
    const QColor colour = mark.kind == ConsoleControls::StripMark::Punch ? consolecolours::PunchMark
                          : mark.kind == ConsoleControls::StripMark::Loop ? consolecolours::LoopMark
                                                                          : consolecolours::CueMark;
    painter.fillRect(
        QRectF(mark.leftTwips * scale, 0, (mark.rightTwips - mark.leftTwips) * scale, height()),
        colour);
  }
}
