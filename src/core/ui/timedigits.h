#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QWidget>

// The large time digits lblTime: one line of text, right-aligned and centred in its height, in
// the widget's font and WindowText colour. Each character is drawn once into a picture of its
// own, so a tick only copies pictures, with no text layout. A new text repaints only the
// characters that changed (the hundredths, most ticks), and only the rows the characters
// cover, since the digits all have one width and a right-aligned text keeps its unchanged
// characters in place; a text of another width repaints the whole line.
class TimeDigits : public QWidget {
  Q_OBJECT
public:
  explicit TimeDigits(QWidget* parent = nullptr);

  QString Text() const { return text_; }
  void SetText(const QString& text);

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  struct Glyph {
    QPixmap picture;  // the character with kEdgePixels of room on each side, the widget's height
    qreal advance = 0;
  };
  const Glyph& GlyphOf(QChar character);
  qreal Advance(QStringView text);
  QRect Band(qreal left, qreal right);
  void Forget();

  QString text_;
  QHash<QChar, Glyph> glyphs_;
  qreal inkTop_ = -1;  // the rows the characters' ink covers; -1 until measured
  qreal inkBottom_ = -1;
};
