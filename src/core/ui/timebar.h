#pragma once

#include <QColor>
#include <QWidget>

// A deck's progress bar: a picture box painted with a background colour, drawn on in twips
// across its full width.
class TimeBar : public QWidget {
  Q_OBJECT
public:
  explicit TimeBar(QWidget* parent = nullptr);
  void setBackground(const QColor& colour);
  QColor background() const { return background_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor background_;
};
