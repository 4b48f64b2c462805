#pragma once

#include "platform/usermessages.h"

class QWidget;

// Real message boxes, modal over the given window.
class MessageBoxes : public UserMessages {
public:
  explicit MessageBoxes(QWidget* parent) : parent_(parent) {}
  void Show(const QString& title, const QString& text, Icon icon) override;

private:
  QWidget* parent_;
};
