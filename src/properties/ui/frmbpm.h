#pragma once

#include "properties/songcontext.h"
#include "properties/taptempo.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TimeOfDay;

// frmBPM: the tap-tempo meter, a view of TapTempo. "Beat!" (or Enter, Shift, Space while
// numeric entry is off) taps; the display tick tmrUpdateDisplay shows the tempo every 500 ms;
// Apply stores the tempo (ApplyTempo) and closes, Close or Esc closes without storing.
class frmBPM : public QDialog {
  Q_OBJECT
public:
  // songIndex: the song whose tempo is measured; origin: a deck's tempo picture or the
  // properties dialog.
  frmBPM(SongContext context, int songIndex, TempoOrigin origin, const TimeOfDay& clock,
         QWidget* parent = nullptr);

  // Shows a new meter modally over parent; it deletes itself when closed.
  static frmBPM* Open(SongContext context, int songIndex, TempoOrigin origin,
                      const TimeOfDay& clock, QWidget* parent);

  TapTempo& Meter() { return meter_; }

signals:
  // Apply stored the tempo; its text "##0.00" for the properties dialog's BPM box.
  void applied(const QString& bpmText);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Build();
  void Tap();
  void Tick();
  void Show();
  void ResetMeter();
  void ScaleTempo(double factor);
  void SetNumericEntry(bool on);
  void Apply();

  SongContext context_;
  int songIndex_;
  TempoOrigin origin_;
  TapTempo meter_;
  QTimer tmrUpdateDisplay_;

  QLabel* lblBeat_ = nullptr;
  QLabel* lblAvgError_ = nullptr;
  QProgressBar* pbSafe_ = nullptr;
  QPushButton* cmdUseAvg_ = nullptr;
  QPushButton* cmdBeat_ = nullptr;
  QLineEdit* txtBPM_ = nullptr;
  QCheckBox* chkUseNumeric_ = nullptr;
  QCheckBox* chkMesureQBeat_ = nullptr;
};
