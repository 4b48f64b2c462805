/*
 * Reads numbers and shapes names by fixed rules of its own. LeadingNumber scans the text by hand
 * for the longest decimal prefix and only then hands that exact slice to the C locale's parser, so
 * neither the user's locale nor trailing text changes the result. ProperCase decides each letter
 * in one pass by the character before it, and TrimSpaces cuts only plain spaces.
 */
#include "library/textconversion.h"

#include <QLocale>

#include <cmath>

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Length of the run of digits starting at position.
qsizetype DigitRun(QStringView text, qsizetype position) {
  qsizetype end = position;
  while (end < text.size() && IsDigit(text[end])) {
    ++end;
  }
  return end - position;
}

bool StartsWord(QChar previous) {
  switch (previous.unicode()) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case u'\0':
      return true;
    default:
      return false;
  }
}

}  // namespace

double LeadingNumber(QStringView text) {
  qsizetype start = 0;
  while (start < text.size() && (text[start] == u' ' || text[start] == u'\t')) {
    ++start;
  }
  qsizetype end = start;
  if (end < text.size() && (text[end] == u'+' || text[end] == u'-')) {
    ++end;
  }
  const qsizetype wholeDigits = DigitRun(text, end);
  end += wholeDigits;
  qsizetype fractionDigits = 0;
  if (end < text.size() && text[end] == u'.') {
    fractionDigits = DigitRun(text, end + 1);
    // A lone sign or a lone "." holds no digits, so "+" and "-." give 0, while "5." and ".5" both
    // count: either side of the point may be empty, but not both.
    if (wholeDigits > 0 || fractionDigits > 0) {
      end += 1 + fractionDigits;
    }
  }
  // Traced: " -3.5e2x" skips one blank, takes the sign, "3", ".5" and "e2", and stops at "x", so
  // the slice "-3.5e2" gives -350.
  if (wholeDigits == 0 && fractionDigits == 0) {
    return 0;
  }
  // An exponent counts only when digits follow it: "12e" is 12.
  if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
    qsizetype exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-')) {
      ++exponent;
    }
    const qsizetype exponentDigits = DigitRun(text, exponent);
    if (exponentDigits > 0) {
      end = exponent + exponentDigits;
    }
  }
  bool ok = false;
  const double value = QLocale::c().toDouble(text.mid(start, end - start), &ok);
  // A slice too large for a double fails or comes out infinite; either way it gives 0, never a
  // huge value.
  return ok && std::isfinite(value) ? value : 0.0;
}

QString ProperCase(const QString& text) {
  QString result = text;
  // Starting from a space makes the text's first letter count as the start of a word.
  QChar previous = u' ';
  for (QChar& c : result) {
    if (c.isLetter()) {
      c = StartsWord(previous) ? c.toUpper() : c.toLower();
    }
    // Every character, letters or not, becomes the next one's predecessor, so "a-b" gives "A-b".
    previous = c;
  }
  return result;
}

QString TrimSpaces(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first] == u' ') {
    ++first;
  }
  while (last > first && text[last - 1] == u' ') {
    --last;
  }
  return text.mid(first, last - first);
}
