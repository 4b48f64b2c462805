#pragma once

#include "core/consolecontrols.h"

#include <QWidget>

#include <vector>

// A deck's mark strip picCuePoints: a grey box with the song's punch marks (blue) and cue marks
// (red), drawn in twips across its 3855 units. It lies behind the progress bar, so the marks
// show above and below it.
class MarkStrip : public QWidget {
  Q_OBJECT
public:
  explicit MarkStrip(QWidget* parent = nullptr);
  void SetMarks(const std::vector<ConsoleControls::StripMark>& marks);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::vector<ConsoleControls::StripMark> marks_;
};
