/*
 * Parses the DJ's search text into a SearchQuery. Parse splits the text into terms, where spaces
 * separate and quotes group. It takes off the quotes round a whole term and hands each term to
 * Take. Take decides whether the term is an excluded word, a field word, a bpm or key filter, or a
 * plain word. A later bpm: or key: filter replaces an earlier one. A filter whose value does not
 * parse is kept whole as an ordinary word.
 */
#include "collection/searchquery.h"

#include "beats/musicalkey.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr QChar kQuote = u'"';

// The terms of the text: runs of characters between spaces, where a quote holds spaces until
// the next quote (or the end, when none comes).
QStringList Terms(const QString& text) {
  // The quote characters stay inside the term: a "b c" d gives the terms a, "b c" and d.
  QStringList terms;
  QString term;
  bool inQuotes = false;
  for (const QChar c : text) {
    if (c == kQuote) {
      inQuotes = !inQuotes;
    }
    if (c.isSpace() && !inQuotes) {
      if (!term.isEmpty()) {
        terms.append(term);
      }
      term.clear();
    } else {
      term += c;
    }
  }
  if (!term.isEmpty()) {
    terms.append(term);
  }
  return terms;
}

// The value without the quotes round it; quoted says whether there were any.
QString Unquoted(const QString& value, bool& quoted) {
  // A leading quote alone is enough: "abc (with no closing quote) gives abc. Only the quoted form
  // is trimmed, so " b " gives b.
  quoted = value.startsWith(kQuote);
  if (!quoted) {
    return value;
  }
  QString inner = value.mid(1);
  if (inner.endsWith(kQuote)) {
    inner.chop(1);
  }
  return inner.trimmed();
}

std::optional<SearchQuery::Field> FieldNamed(const QString& name) {
  static const std::pair<QLatin1String, SearchQuery::Field> kFields[] = {
      {QLatin1String("title"), SearchQuery::Field::Title},
      {QLatin1String("artist"), SearchQuery::Field::Artist},
      {QLatin1String("album"), SearchQuery::Field::Album},
      {QLatin1String("genre"), SearchQuery::Field::Genre},
  };
  for (const auto& [fieldName, field] : kFields) {
    if (name.compare(fieldName, Qt::CaseInsensitive) == 0) {
      return field;
    }
  }
  return std::nullopt;
}

std::optional<double> PositiveNumber(const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok && value > 0 ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

SearchQuery SearchQuery::Parse(const QString& text) {
  SearchQuery query;
  for (const QString& term : Terms(text)) {
    bool quoted = false;
    const QString unquoted = Unquoted(term, quoted);
    query.Take(quoted ? unquoted : term, quoted);
  }
  return query;
}

void SearchQuery::Take(QString term, bool quoted) {
  Word word;
  // A lone "-" stays a plain word. For "-" followed by a quoted phrase, the quotes are taken off
  // and quoted turns true, which stops field parsing below.
  if (!quoted && term.size() > 1 && term.startsWith(u'-')) {
    word.excluded = true;
    term.remove(0, 1);
    const QString rest = Unquoted(term, quoted);
    term = quoted ? rest : term;
  }
  // Quoted terms are never split at a colon. A leading colon (":x") keeps the term a plain word.
  const qsizetype colon = quoted ? -1 : term.indexOf(u':');
  if (colon > 0) {
    const QString name = term.left(colon).toLower();
    bool valueQuoted = false;
    const QString value = Unquoted(term.mid(colon + 1), valueQuoted);
    if (const std::optional<Field> field = FieldNamed(name)) {
      word.field = *field;
      // An empty value, as in "artist:", leaves an empty word, which is dropped.
      term = value;
    } else if (!word.excluded && (name == QLatin1String("bpm") || name == QLatin1String("~bpm"))) {
      if (TakeTempo(value, name.startsWith(u'~'))) {
        return;
      }
    } else if (!word.excluded && (name == QLatin1String("key") || name == QLatin1String("~key"))) {
      if (TakeKey(value, name.startsWith(u'~'))) {
        return;
      }
    }
  }
  word.text = term;
  if (!word.text.isEmpty()) {
    words_.push_back(word);
  }
}

bool SearchQuery::TakeTempo(const QString& value, bool loose) {
  const qsizetype dash = value.indexOf(u'-');
  if (dash > 0 && !loose) {
    const std::optional<double> low = PositiveNumber(value.left(dash));
    const std::optional<double> high = PositiveNumber(value.mid(dash + 1));
    if (!low || !high) {
      return false;
    }
    tempo_ = TempoSpan{std::min(*low, *high), std::max(*low, *high), false};
    return true;
  }
  const std::optional<double> bpm = PositiveNumber(value);
  if (!bpm) {
    return false;
  }
  // bpm:128 reaches 2.56, giving 125.44 to 130.56. ~bpm:128 reaches 7.68, giving 120.32 to 135.68,
  // with half and double as well.
  const double reach = *bpm * (loose ? kTempoLoose : kTempoNear);
  tempo_ = TempoSpan{*bpm - reach, *bpm + reach, loose};
  return true;
}

bool SearchQuery::TakeKey(const QString& value, bool compatible) {
  const std::optional<int> key = ParseKey(value);
  if (!key || !IsKey(*key)) {
    return false;
  }
  // Replaces any keys taken from an earlier key: term.
  keys_ = compatible ? CompatibleKeys(*key) : std::vector<int>{*key};
  return true;
}
