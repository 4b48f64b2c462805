#pragma once

#include "platform/usermessages.h"

#include <QString>

#include <vector>

// Collects the messages a test run would have shown instead of opening boxes.
class RecordingMessages : public UserMessages {
public:
  struct Shown {
    QString title;
    QString text;
    Icon icon;
  };
  void Show(const QString& title, const QString& text, Icon icon) override {
    shown.push_back({title, text, icon});
  }
  std::vector<Shown> shown;
};
