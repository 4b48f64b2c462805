#pragma once

#include <QDialog>

class QTimer;

// The about box: the program's name and "Version " with its major, minor and revision numbers,
// centred on the screen.
class frmAbout : public QDialog {
  Q_OBJECT
public:
  explicit frmAbout(QWidget* parent = nullptr);

  // "Version 0.1.0".
  static QString VersionText();
  // Opens the about box over parent and holds the timer while it is open: a timer that ran runs
  // again when the box closes, one that was stopped stays stopped. Returns the box, which
  // deletes itself when closed.
  static frmAbout* OpenHolding(QWidget* parent, QTimer& heldTimer);

protected:
  void showEvent(QShowEvent* event) override;
};
