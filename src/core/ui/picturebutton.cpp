#include "core/ui/picturebutton.h"

#include "core/ui/svgcache.h"

#include <QMouseEvent>
#include <QPainter>

#include <utility>

PictureButton::PictureButton(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

PictureButton::~PictureButton() = default;

void PictureButton::SetPicture(const QString& svgPath) {
  if (picture_ != svgPath) {
    picture_ = svgPath;
    update();
  }
}

void PictureButton::SetPressedPicture(const QString& svgPath) {
  pressedPicture_ = svgPath;
  update();
}

void PictureButton::paintEvent(QPaintEvent*) {
  const QString& shown = held_ && !pressedPicture_.isEmpty() ? pressedPicture_ : picture_;
  if (shown.isEmpty()) {
    return;
  }
  QPainter painter(this);
  DrawSvg(painter, shown, rect());
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
  held_ = true;
  secondOfDoubleClick_ = false;
  update();
  emit pressed(event->button(), event->modifiers());
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
  held_ = false;
  update();
  emit released(event->button(), event->modifiers());
  const bool endsDoubleClick = std::exchange(secondOfDoubleClick_, false);
  if (event->button() == Qt::LeftButton && !endsDoubleClick &&
      rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

void PictureButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click is also a press: the picture stays down until the release. Its release is
  // no click of its own: the first click of the pair already acted, so Play is not undone.
  held_ = true;
  update();
  if (event->button() == Qt::LeftButton) {
    secondOfDoubleClick_ = true;
    emit doubleClicked();
  }
}
