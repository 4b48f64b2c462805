#pragma once

#include <QString>
#include <QWidget>

// A round lamp on a deck (shpCue "Q", shpPlaying "P"): dark blue when lit, grey when not, with
// its letter on it.
class Lamp : public QWidget {
  Q_OBJECT
public:
  Lamp(const QString& letter, QWidget* parent = nullptr);
  void SetLit(bool lit);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString letter_;
  bool lit_ = false;
};
