#pragma once

#include "core/consolecontrols.h"

#include <QColor>
#include <QWidget>

// A deck's progress bar picTime: a grey picture box with one dark span drawn on it in twips
// across its full width of 3855 units.
class TimeBar : public QWidget {
  Q_OBJECT
public:
  explicit TimeBar(QWidget* parent = nullptr);
  void SetBackground(const QColor& colour);
  QColor Background() const { return background_; }
  void SetFill(const ConsoleControls::TimeBarFill& fill);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  // The painted span in whole pixels, clipped to the bar; empty when nothing is painted.
  QRect FillRect() const;

  QColor background_;
  ConsoleControls::TimeBarFill fill_;
};
