#include "core/ui/timebar.h"

#include "core/beatticks.h"
#include "widgets/consolecolours.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

TimeBar::TimeBar(QWidget* parent) : QWidget(parent), background_(Qt::transparent) {}

void TimeBar::SetBackground(const QColor& colour) {
  background_ = colour;
  update();
}

// Only the columns whose colour changes are repainted: as a song plays, the pixel or two the
// fill grew by, and on most ticks nothing at all.
void TimeBar::SetFill(const ConsoleControls::TimeBarFill& fill) {
  const QRect before = FillRect();
  fill_ = fill;
  // Both spans are the bar's full height: what differs between them is whole columns.
  update(QRegion(before).xored(FillRect()));
}

QRect TimeBar::FillRect() const {
  if (!fill_.painted) {
    return {};
  }
  const qreal scale = qreal(width()) / ConsoleControls::kTimeBarTwips;
  const qreal left =
      std::clamp(std::min(fill_.fromTwips, fill_.toTwips) * scale, 0.0, qreal(width()));
  const qreal right =
      std::clamp(std::max(fill_.fromTwips, fill_.toTwips) * scale, 0.0, qreal(width()));
  return QRect(QPoint(qRound(left), 0), QPoint(qRound(right) - 1, height() - 1));
}

void TimeBar::SetWaveform(std::shared_ptr<const WaveformOverview> overview) {
  waveform_ = std::move(overview);
  DropPictures();
}

void TimeBar::SetGrid(const BeatGrid& grid) {
  grid_ = grid;
  DropPictures();
}

void TimeBar::SetSongSeconds(double durationSeconds) {
  if (durationSeconds != durationSeconds_) {
    durationSeconds_ = durationSeconds;
    DropPictures();
  }
}

void TimeBar::DropPictures() {
  outside_ = inside_ = QPixmap();
  update();
}

namespace {

// The waveform on a background: for each pixel column the peak level as a pale line and the RMS
// level as a stronger one, both mirrored about the middle, the song's loudest peak filling the
// bar's height (a quiet recording's shape shows as well as a loud one's).
void DrawWaveform(QPainter& painter, const WaveformOverview& overview, QSize size,
                  const QColor& peakColour, const QColor& rmsColour) {
  const int columns = static_cast<int>(overview.peak.size());
  const int loudest =
      std::max<int>(1, *std::max_element(overview.peak.begin(), overview.peak.end()));
  const qreal middle = size.height() / 2.0;
  for (int x = 0; x < size.width(); ++x) {
    const int first = x * columns / size.width();
    const int end = std::max(first + 1, (x + 1) * columns / size.width());
    int peak = 0;
    int rms = 0;
    for (int column = first; column < end && column < columns; ++column) {
      peak = std::max<int>(peak, overview.peak[static_cast<std::size_t>(column)]);
      rms = std::max<int>(rms, overview.rms[static_cast<std::size_t>(column)]);
    }
    const qreal peakHalf = middle * peak / loudest;
    const qreal rmsHalf = middle * rms / loudest;
    painter.setPen(peakColour);
    painter.drawLine(QPointF(x + 0.5, middle - peakHalf), QPointF(x + 0.5, middle + peakHalf));
    painter.setPen(rmsColour);
    painter.drawLine(QPointF(x + 0.5, middle - rmsHalf), QPointF(x + 0.5, middle + rmsHalf));
  }
}

// Bars the bar's whole height, beats a short mark at its top and bottom edges.
void DrawTicks(QPainter& painter, const std::vector<BeatTick>& ticks, QSize size,
               const QColor& colour) {
  const int mark = std::max(2, size.height() / 4);
  for (const BeatTick& tick : ticks) {
    if (tick.bar) {
      painter.fillRect(tick.x, 0, 1, size.height(), colour);
    } else {
      painter.fillRect(tick.x, 0, 1, mark, colour);
      painter.fillRect(tick.x, size.height() - mark, 1, mark, colour);
    }
  }
}

// The waveform and the ticks on a transparent picture the bar's size.
QPixmap SongPicture(const WaveformOverview* overview, const std::vector<BeatTick>& ticks,
                    QSize size, const QColor& peakColour, const QColor& rmsColour,
                    const QColor& tickColour) {
  QPixmap picture(size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  if (overview && !overview->peak.empty()) {
    DrawWaveform(painter, *overview, size, peakColour, rmsColour);
  }
  DrawTicks(painter, ticks, size, tickColour);
  return picture;
}

}  // namespace

void TimeBar::MakePictures() {
  if (outside_.size() == size() || width() <= 0 || height() <= 0) {
    return;
  }
  const std::vector<BeatTick> ticks =
      durationSeconds_ > 0 ? PlaceBeatTicks(grid_, {0, width() / durationSeconds_, width()})
                           : std::vector<BeatTick>();
  outside_ = SongPicture(waveform_.get(), ticks, size(), QColor(0x5a, 0x5a, 0x5a),
                         QColor(0x2a, 0x2a, 0x2a), QColor(0x20, 0x20, 0x20, 0xc0));
  inside_ = SongPicture(waveform_.get(), ticks, size(), QColor(0x50, 0x50, 0xc0),
                        QColor(0xa0, 0xa0, 0xff), QColor(0xff, 0xff, 0xff, 0xc0));
}

void TimeBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  MakePictures();
  painter.drawPixmap(0, 0, outside_);
  const QRect fill = FillRect();
  if (!fill.isEmpty()) {
    painter.fillRect(fill, consolecolours::Lit);
    painter.drawPixmap(fill, inside_, fill);
  }
}
