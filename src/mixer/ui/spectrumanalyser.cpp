/*
 * Draws the analysis's band levels into an off-screen image and shows that image on the strip
 * widget. SpectrumAnalyser feeds samples to SpectrumAnalysis, and Draw then rewrites only the
 * pixels that differ and returns their bounding rectangle. SpectrumStrip gathers those rectangles
 * and repaints them when its single-shot timer fires, or sooner when the top-level window handles
 * an update request.
 */
#include "mixer/ui/spectrumanalyser.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

const QColor SpectrumStrip::kBackground(0, 128, 0);
const QColor SpectrumAnalyser::kBar(170, 255, 60);
const QColor SpectrumAnalyser::kTrace(40, 170, 40);

SpectrumStrip::SpectrumStrip(QWidget* parent) : QWidget(parent) {
  setObjectName("picFFT");
  setAttribute(Qt::WA_OpaquePaintEvent);
  latestShow_.setSingleShot(true);
  latestShow_.setInterval(kLatestShowMs);
  connect(&latestShow_, &QTimer::timeout, this, &SpectrumStrip::ShowNow);
  window()->installEventFilter(this);
}

void SpectrumStrip::PictureChanged(const QRect& changed) {
  if (changed.isEmpty()) {
    return;
  }
  // Only the first change after a show starts the timer, so a steady stream of changes is shown
  // within kLatestShowMs instead of being postponed by each new change.
  if (pendingShow_.isEmpty()) {
    latestShow_.start();
  }
  pendingShow_ |= changed;
}

void SpectrumStrip::ShowNow() {
  latestShow_.stop();
  update(pendingShow_);
  pendingShow_ = QRect();
}

// The window is about to repaint what changed: the new picture joins that repaint.
bool SpectrumStrip::eventFilter(QObject* watched, QEvent* event) {
  if (!pendingShow_.isEmpty() && watched == window() && event->type() == QEvent::UpdateRequest) {
    ShowNow();
  }
  return QWidget::eventFilter(watched, event);
}

QImage& SpectrumStrip::Picture() {
  if (picture_.size() != size()) {
    // A new size starts a fresh background image, and Draw then finds every lit pixel changed.
    picture_ = QImage(size(), QImage::Format_RGB32);
    picture_.fill(kBackground);
  }
  return picture_;
}

void SpectrumStrip::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect dirty = event->rect();
  painter.drawImage(dirty, Picture(), dirty);
}

void SpectrumStrip::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }

void SpectrumAnalyser::Configure(const SpectrumSettings& settings) {
  analysis_.Configure(settings);
  // The levels were just reset, so the whole strip is redrawn and repainted at once.
  if (auto* strip = qobject_cast<SpectrumStrip*>(settings.surface)) {
    Draw(strip->Picture(), analysis_.Levels(), settings.displayMode);
    strip->update();
  }
}

void SpectrumAnalyser::Feed(const QVector<float>& samples, int sampleRateHz, double) {
  analysis_.Feed(samples.constData(), samples.size(), sampleRateHz);
  if (auto* strip = qobject_cast<SpectrumStrip*>(analysis_.Settings().surface)) {
    strip->PictureChanged(
        Draw(strip->Picture(), analysis_.Levels(), analysis_.Settings().displayMode));
  }
}

namespace {

// Paints one band's columns [left, right) lit from row `top` down; returns the rectangle of the
// rows whose pixels changed.
QRect PaintBand(uchar* bits, qsizetype bytesPerLine, int height, int left, int right, int top,
                std::int32_t mode) {
  const QRgb background = SpectrumStrip::kBackground.rgb();
  const QRgb bar = SpectrumAnalyser::kBar.rgb();
  const QRgb trace = SpectrumAnalyser::kTrace.rgb();
  int firstChanged = height;
  int lastChanged = -1;
  for (int y = 0; y < height; ++y) {
    // Bars fill to the level; peak marks light the top two rows and trace the rest faintly.
    const QRgb colour =
        y < top ? background : (mode != SpectrumSettings::kPeaks || y < top + 2 ? bar : trace);
    // Rows are read as QRgb, which relies on the Format_RGB32 image that Picture makes.
    auto* row = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
    bool rowChanged = false;
    for (int x = left; x < right; ++x) {
      // Each pixel is compared before it is written, so an unchanged band returns an empty
      // rectangle and nothing is repainted.
      rowChanged |= row[x] != colour;
      row[x] = colour;
    }
    if (rowChanged) {
      firstChanged = std::min(firstChanged, y);
      lastChanged = y;
    }
  }
  if (lastChanged < 0) {
    return QRect();
  }
  return QRect(left, firstChanged, right - left, lastChanged - firstChanged + 1);
}

}  // namespace

QRect SpectrumAnalyser::Draw(QImage& picture, const std::vector<float>& levels, std::int32_t mode) {
  QRect changed;
  if (picture.isNull()) {
    return changed;
  }
  const int width = picture.width();
  const int height = picture.height();
  uchar* bits = picture.bits();
  // With no levels the whole strip is one unlit band.
  const int bands = std::max(1, static_cast<int>(levels.size()));
  for (int band = 0; band < bands; ++band) {
    const int left = band * width / bands;
    // Each band is at least one pixel wide; with 50 pixels and 70 bands, neighbouring bands share
    // a column and the later band paints it last.
    const int right = std::max(left + 1, (band + 1) * width / bands);
    // A level of 0.456 on a 100-row picture lights 46 rows, so the band's top is row 54; levels
    // beyond 0..1 are clamped.
    const int lit = levels.empty() ? 0 : static_cast<int>(levels[band] * height + 0.5f);
    changed |= PaintBand(bits, picture.bytesPerLine(), height, left, right,
                         height - std::clamp(lit, 0, height), mode);
  }
  return changed;
}
