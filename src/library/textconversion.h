#pragma once

#include <QString>
#include <QStringView>

// How the library reads numbers and shapes names, the same wherever a text comes from: a song
// data file, a row key, a file name.

// The number at the start of a text: leading blanks are skipped, then the longest prefix that
// forms a decimal number ("." as the decimal point, optional sign and exponent) is taken; 0 when
// there is none, or when the number is too large to hold.
double LeadingNumber(QStringView text);

// A text in proper case: every letter that starts the text or follows a space, tab, line break,
// vertical tab, form feed or null character is upper case, every other letter lower case
// ("o'neil-smith (live)" gives "O'neil-smith (live)": a hyphen or bracket starts no word).
QString ProperCase(const QString& text);

// The text without the spaces at either end (other blanks are kept).
QString TrimSpaces(const QString& text);
