#pragma once

#include <QWidget>

#include <array>

class MixerStrips;
class QFrame;
class QLabel;
class QListWidget;
class QSlider;

// The mixer panel: the four strips (MixerStripCtrl, a fader each under its caption
// lblMixerLine) and the chooser box picLines, a thin view over MixerStrips. A fader moves what
// its strip is bound to; a right click on a strip opens the chooser over it.
class MixerPanelView : public QWidget {
  Q_OBJECT
public:
  explicit MixerPanelView(MixerStrips& strips, QWidget* parent = nullptr);

  QSlider* Fader(int strip) const { return faders_[strip]; }
  QListWidget* Lines() const { return lstLines_; }
  QFrame* Chooser() const { return picLines_; }

  // Shows every strip's caption and level again (after the strips were built).
  void Refresh();

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildChooser();
  void ShowCaption(int strip);
  void ShowChooser();

  MixerStrips& strips_;
  std::array<QSlider*, 4> faders_{};
  std::array<QLabel*, 4> captions_{};
  QFrame* picLines_ = nullptr;
  QListWidget* lstLines_ = nullptr;
  bool filling_ = false;
};
