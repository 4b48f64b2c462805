#pragma once

#include "platform/usermessages.h"

// Real message boxes, modal over the window that is active when one is shown: the console during
// start-up, or whichever dialog the user is working in.
class MessageBoxes : public UserMessages {
public:
  void Show(const QString& title, const QString& text, Icon icon) override;
};
