#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// The lines of Korvel's own text files (song data files, kvldpl.dat, PLS files) and of the
// playlist files it reads. Written as UTF-8 with CR LF; read with CR LF or LF, and a line that
// is not valid UTF-8 is taken as Windows-1252, so files made on Windows keep their accents.

// The raw lines of a file: split at LF, one CR before the LF dropped. A line end at the very end
// of the file starts no further line, so "a\r\n" is one line and an empty file none.
QList<QByteArrayView> SplitLines(QByteArrayView bytes);

// One line of a file, found without splitting the rest: its bytes without the line end, and
// where the line after it starts (the size of the bytes when it is the last).
struct LineSpan {
  QByteArrayView text;
  qsizetype next = 0;
};
// The line starting at start, which must lie inside the bytes.
LineSpan LineAt(QByteArrayView bytes, qsizetype start);

// The bytes without the UTF-8 byte-order mark they may start with.
QByteArrayView WithoutByteOrderMark(QByteArrayView bytes);

// One line's (or part of a line's) bytes as text.
QString DecodeLine(QByteArrayView bytes);

// Every line of a file as text; a UTF-8 byte-order mark at its start (as editors on Windows
// write) is skipped.
QStringList DecodeLines(QByteArrayView bytes);

// The lines, each as UTF-8 followed by CR LF.
QByteArray EncodeLines(const QStringList& lines);

// File names (as FileNameFromBytes gives them), each as the bytes the file system has for it,
// followed by CR LF: a name that is not UTF-8 keeps its own bytes.
QByteArray EncodeFileNameLines(const QStringList& names);

// True when a text holds a CR or LF, and so cannot be one line of a file.
bool HoldsLineBreak(const QString& text);
