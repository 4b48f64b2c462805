#pragma once

#include <QAbstractButton>
#include <QString>

// The console's record button (F8): a lamp that is lit while the set is recorded, "REC", and
// the time recorded. A click starts or stops the recording.
class RecordButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit RecordButton(QWidget* parent = nullptr);

  void SetRecording(bool recording);
  void SetTimeText(const QString& text);
  bool Recording() const { return recording_; }
  QString TimeText() const { return timeText_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool recording_ = false;
  QString timeText_ = QStringLiteral("00:00:00");
};
