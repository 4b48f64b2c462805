#pragma once

#include "mixer/spectrumanalysis.h"

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QVector>
#include <QWidget>

// picFFT: the strip the spectrum is drawn on. It keeps its picture, so covering and uncovering
// it shows the last drawing without drawing again. What a new drawing changed is shown with the
// window's next repaint (the time digits', every tick while a deck plays) and at the latest a
// display frame later, so the spectrum never costs the window a repaint of its own, and a bar
// that did not move is not sent to the display again.
class SpectrumStrip : public QWidget {
  Q_OBJECT
public:
  static const QColor kBackground;  // dark green: red 0, green 128, blue 0
  static constexpr int kLatestShowMs = 40;

  explicit SpectrumStrip(QWidget* parent = nullptr);
  // The picture at the strip's size (made again, empty, when the strip changed size).
  QImage& Picture();
  // The picture was drawn again: show the part of it that changed.
  void PictureChanged(const QRect& changed);

signals:
  void doubleClicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ShowNow();

  QImage picture_;
  QTimer latestShow_;
  QRect pendingShow_;
};

// Draws the spectrum of what the level meter hands it into the settings record's surface (a
// SpectrumStrip), in the record's display mode: bars (0) or peak marks over a faint trace (2).
class SpectrumAnalyser {
public:
  static const QColor kBar;
  static const QColor kTrace;

  // configure: a copy of the settings record; the analysis starts again from silence.
  void Configure(const SpectrumSettings& settings);
  // feed: the level meter's samples, their rate and the peak level (unused: the bands show
  // the level).
  void Feed(const QVector<float>& samples, int sampleRateHz, double peakDb);

  const SpectrumAnalysis& Analysis() const { return analysis_; }
  // Draws `levels` in `mode` over the whole picture; returns the rectangle around the pixels
  // that changed.
  static QRect Draw(QImage& picture, const std::vector<float>& levels, std::int32_t mode);

private:
  SpectrumAnalysis analysis_;
};
