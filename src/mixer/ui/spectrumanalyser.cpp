#include "mixer/ui/spectrumanalyser.h"

#include <QMouseEvent>
#include <QPainter>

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

void SpectrumStrip::PictureChanged() {
  if (!showPending_) {
    showPending_ = true;
    latestShow_.start();
  }
}

void SpectrumStrip::ShowNow() {
  showPending_ = false;
  latestShow_.stop();
  update();
}

// The window is about to repaint what changed: the new picture joins that repaint.
bool SpectrumStrip::eventFilter(QObject* watched, QEvent* event) {
  if (showPending_ && watched == window() && event->type() == QEvent::UpdateRequest) {
    ShowNow();
  }
  return QWidget::eventFilter(watched, event);
}

QImage& SpectrumStrip::Picture() {
  if (picture_.size() != size()) {
    picture_ = QImage(size(), QImage::Format_RGB32);
    picture_.fill(kBackground);
  }
  return picture_;
}

void SpectrumStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, Picture());
}

void SpectrumStrip::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }

void SpectrumAnalyser::Configure(const SpectrumSettings& settings) {
  analysis_.Configure(settings);
  if (auto* strip = qobject_cast<SpectrumStrip*>(settings.surface)) {
    Draw(strip->Picture(), analysis_.Levels(), settings.displayMode);
    strip->update();
  }
}

void SpectrumAnalyser::Feed(const QVector<float>& samples, int sampleRateHz, double) {
  analysis_.Feed(samples.constData(), samples.size(), sampleRateHz);
  if (auto* strip = qobject_cast<SpectrumStrip*>(analysis_.Settings().surface)) {
    Draw(strip->Picture(), analysis_.Levels(), analysis_.Settings().displayMode);
    strip->PictureChanged();
  }
}

void SpectrumAnalyser::Draw(QImage& picture, const std::vector<float>& levels, std::int32_t mode) {
  picture.fill(SpectrumStrip::kBackground);
  if (levels.empty() || picture.isNull()) {
    return;
  }
  const int width = picture.width();
  const int height = picture.height();
  const int bands = static_cast<int>(levels.size());
  for (int band = 0; band < bands; ++band) {
    const int left = band * width / bands;
    const int right = std::max(left + 1, (band + 1) * width / bands);
    const int top = height - static_cast<int>(levels[band] * height + 0.5f);
    if (top >= height) {
      continue;
    }
    for (int y = top; y < height; ++y) {
      // Bars fill to the level; peak marks light the top two rows and trace the rest faintly.
      const bool lit = mode != SpectrumSettings::kPeaks || y < top + 2;
      const QRgb colour = (lit ? kBar : kTrace).rgb();
      auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = left; x < right && x < width; ++x) {
        row[x] = colour;
      }
    }
  }
}
