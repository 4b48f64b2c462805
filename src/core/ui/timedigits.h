#pragma once

#include <QString>
#include <QWidget>

// The large time digits lblTime: one line of text, right-aligned and centred in its height, in
// the widget's font and WindowText colour. A new text repaints only the characters that changed
// (the hundredths, most ticks), since the digits all have one width and a right-aligned text
// keeps its unchanged characters in place; a text of another width repaints the whole line.
class TimeDigits : public QWidget {
  Q_OBJECT
public:
  explicit TimeDigits(QWidget* parent = nullptr);

  QString Text() const { return text_; }
  void SetText(const QString& text);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString text_;
};
