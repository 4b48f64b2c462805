/*
 * Splits a file's bytes into lines as views into the caller's buffer without copying them, decodes
 * each line on its own, and joins lines back with CR LF. LineAt is where a line's end is found;
 * SplitLines only repeats it until the bytes run out.
 */
#include "library/textlines.h"

#include "platform/localpath.h"

#include <QStringDecoder>

QList<QByteArrayView> SplitLines(QByteArrayView bytes) {
  QList<QByteArrayView> lines;
  // The loop ends at the size, not at an empty line, so "a\n\n" gives "a" and one empty line.
  for (qsizetype start = 0; start < bytes.size();) {
    const LineSpan line = LineAt(bytes, start);
    lines.append(line.text);
    start = line.next;
  }
  return lines;
}

LineSpan LineAt(QByteArrayView bytes, qsizetype start) {
  qsizetype end = bytes.indexOf('\n', start);
  const bool terminated = end >= 0;
  if (!terminated) {
    end = bytes.size();
  }
  qsizetype length = end - start;
  // Only a CR right before the LF is dropped; one ending an unterminated last line, or inside a
  // line, stays.
  if (terminated && length > 0 && bytes[end - 1] == '\r') {
    --length;
  }
  return {bytes.sliced(start, length), terminated ? end + 1 : end};
}

QByteArrayView WithoutByteOrderMark(QByteArrayView bytes) {
  static constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");
  return bytes.startsWith(kByteOrderMark) ? bytes.sliced(kByteOrderMark.size()) : bytes;
}

QString DecodeLine(QByteArrayView bytes) {
  // A byte-order mark inside a line is text like any other; only the file's first one is dropped.
  QStringDecoder utf8(QStringDecoder::Utf8,
                      QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  // A new stateless decoder per line means an error never carries into the next line; a line
  // holding any invalid UTF-8 is decoded whole as Windows-1252, or as Latin-1 where that codec is
  // absent.
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) {
    return text;
  }
  QStringDecoder windows1252("windows-1252");
  return windows1252.isValid() ? windows1252.decode(bytes) : QString::fromLatin1(bytes);
}

QStringList DecodeLines(QByteArrayView bytes) {
  const QList<QByteArrayView> lines = SplitLines(WithoutByteOrderMark(bytes));
  QStringList texts;
  texts.reserve(lines.size());
  for (QByteArrayView line : lines) {
    texts.append(DecodeLine(line));
  }
  return texts;
}

namespace {

template <typename Encode>
QByteArray JoinLines(const QStringList& lines, Encode encode) {
  QByteArray bytes;
  for (const QString& line : lines) {
    bytes += encode(line);
    // The last line ends in CR LF too, so an empty list gives no bytes at all.
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace

QByteArray EncodeLines(const QStringList& lines) {
  return JoinLines(lines, [](const QString& line) { return line.toUtf8(); });
}

QByteArray EncodeFileNameLines(const QStringList& names) { return JoinLines(names, FileNameBytes); }

bool HoldsLineBreak(const QString& text) { return text.contains(u'\n') || text.contains(u'\r'); }
