#pragma once

#include <QTimer>
#include <QWidget>

class MidiControllers;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// The configuration's "Controllers" page: the controllers plugged in with the mapping each one
// uses, that mapping's entries (the user's own can be removed), and Learn: the DJ picks a
// control, presses Learn and presses or moves the hardware; once it has been quiet for a moment
// what was heard is added to the user's mapping for that controller.
class ControllersPage : public QWidget {
  Q_OBJECT
public:
  // Quiet this long after the last message ends a learn.
  static constexpr int kLearnQuietMs = 1200;

  explicit ControllersPage(MidiControllers& controllers, QWidget* parent = nullptr);

private:
  void Refresh();
  void ShowEntries();
  void StartLearn(bool shiftButton);
  void FinishLearn();
  void RemoveEntry();
  QString SelectedPath() const;

  MidiControllers& controllers_;
  QListWidget* lstControllers_ = nullptr;
  QListWidget* lstEntries_ = nullptr;
  QComboBox* cmbControl_ = nullptr;
  QCheckBox* chkShiftLayer_ = nullptr;
  QPushButton* cmdLearn_ = nullptr;
  QPushButton* cmdLearnShift_ = nullptr;
  QPushButton* cmdRemove_ = nullptr;
  QLabel* lblStatus_ = nullptr;
  QTimer tmrLearnQuiet_;
};
