#pragma once

#include <QWidget>

class HeadphoneCue;
class QSlider;

// The headphone mix (cue at the bottom, master at the top) and the headphone level, beside the
// mixer strips; greyed without a headphone output.
class HeadphoneKnobs : public QWidget {
  Q_OBJECT
public:
  HeadphoneKnobs(HeadphoneCue& cue, QWidget* parent);

private:
  QSlider* Knob(const char* name, const QString& caption, const QString& toolTip);
  void Refresh();

  HeadphoneCue& cue_;
  QSlider* sldMix_ = nullptr;
  QSlider* sldLevel_ = nullptr;
};
