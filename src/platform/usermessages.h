#pragma once

#include <QString>

// Message boxes, behind an interface so the logic can be driven without a display.
class UserMessages {
public:
  enum class Icon { None, Critical, Warning, Information };
  virtual ~UserMessages() = default;
  // Shows a modal message with an OK button.
  virtual void Show(const QString& title, const QString& text, Icon icon) = 0;
};
