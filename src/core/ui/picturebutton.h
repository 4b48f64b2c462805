#pragma once

#include <QString>
#include <QWidget>

class QSvgRenderer;

// A picture on the console that acts as a button: click, double click, and the buttons' down
// and up events. A double click is one click followed by doubleClicked, never two clicks. Its
// pictures are SVG resources drawn at the button's size, so they stay crisp at any scale. It shows
// the picture it was last given (none at first); a button given a pressed picture as well shows
// that one while a mouse button is held on it.
class PictureButton : public QWidget {
  Q_OBJECT
public:
  explicit PictureButton(QWidget* parent = nullptr);
  ~PictureButton() override;

  // An SVG resource path; empty for no picture.
  void SetPicture(const QString& svgPath);
  void SetPressedPicture(const QString& svgPath);
  QString Picture() const { return picture_; }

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
  QString picture_;
  QString pressedPicture_;
  bool held_ = false;
  // The left button went down as the second press of a double click: its release clicks not.
  bool secondOfDoubleClick_ = false;
};
