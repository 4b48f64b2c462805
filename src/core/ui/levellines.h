#pragma once

#include <QWidget>

// A deck's ten level lines, lowest first; the lit ones are dark blue, the rest grey.
class LevelLines : public QWidget {
  Q_OBJECT
public:
  explicit LevelLines(QWidget* parent = nullptr);
  void SetLitLines(int count);
  int LitLines() const { return lit_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int lit_ = 0;
};
