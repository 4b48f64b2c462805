#pragma once

#include <QPixmap>
#include <QWidget>

// A picture on the console that acts as a button: click, double click, and the buttons' down
// and up events. It shows whatever picture it was last given, or nothing.
class PictureButton : public QWidget {
  Q_OBJECT
public:
  explicit PictureButton(QWidget* parent = nullptr);

  void setPicture(const QPixmap& picture);
  const QPixmap& picture() const { return picture_; }

signals:
  void pressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void released(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void clicked();
  void doubleClicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  QPixmap picture_;
};
