#include "collection/searchsql.h"

#include <QStringList>

namespace {

// The fields a word without a field name is looked for in, as the index and the table name them.
constexpr const char* kAnyFields[] = {"title", "artist", "album", "genre", "comment", "file_name"};

const char* FieldColumn(SearchQuery::Field field) {
  switch (field) {
    case SearchQuery::Field::Title:
      return "title";
    case SearchQuery::Field::Artist:
      return "artist";
    case SearchQuery::Field::Album:
      return "album";
    case SearchQuery::Field::Genre:
      return "genre";
    case SearchQuery::Field::Any:
      break;
  }
  return nullptr;
}

// A word as an FTS5 string: inside double quotes, a double quote doubled, so it is only ever
// text to find (a trigram string matches where its text appears, case aside).
QString FtsString(const SearchQuery::Word& word) {
  QString quoted = QStringLiteral("\"") + QString(word.text).replace(u'"', QLatin1String("\"\"")) +
                   QStringLiteral("\"");
  const char* column = FieldColumn(word.field);
  return column ? QLatin1String(column) + QStringLiteral(" : ") + quoted : quoted;
}

// A LIKE pattern finding the word anywhere, its own % and _ taken literally.
QString LikePattern(const QString& text) {
  QString escaped = text;
  escaped.replace(u'\\', QLatin1String("\\\\"))
      .replace(u'%', QLatin1String("\\%"))
      .replace(u'_', QLatin1String("\\_"));
  return QStringLiteral("%") + escaped + QStringLiteral("%");
}

class Builder {
public:
  // Adds a value and returns its placeholder.
  QByteArray Value(SqliteStatement::Value value) {
    sql_.values.push_back(std::move(value));
    return "?" + QByteArray::number(static_cast<qsizetype>(sql_.values.size()));
  }
  void And(const QByteArray& condition) { sql_.condition += " AND " + condition; }

  // A short word among indexed ones: anywhere in the few songs the index finds.
  void ShortWordWithin(const SearchQuery::Word& word) {
    const QByteArray pattern = Value(LikePattern(word.text));
    QByteArrayList tests;
    if (const char* column = FieldColumn(word.field)) {
      tests.append(QByteArray("s.") + column + " LIKE " + pattern + " ESCAPE '\\'");
    } else {
      for (const char* field : kAnyFields) {
        tests.append(QByteArray("s.") + field + " LIKE " + pattern + " ESCAPE '\\'");
      }
    }
    And(QByteArray(word.excluded ? "NOT " : "") + "(" + tests.join(" OR ") + ")");
  }

  // A short word on its own: the start of a title or an artist (or of the field named), found
  // through their indexes; looking inside every text of every song would take far longer.
  void ShortWordAtStart(const SearchQuery::Word& word) {
    QString next = word.text;
    next.back() = QChar(next.back().unicode() + 1);
    const QByteArray from = Value(word.text);
    const QByteArray to = Value(next);
    QByteArrayList tests;
    const auto starts = [&](const char* column) {
      return QByteArray("(s.") + column + " >= " + from + " COLLATE NOCASE AND s." + column +
             " < " + to + " COLLATE NOCASE)";
    };
    if (const char* column = FieldColumn(word.field)) {
      tests.append(starts(column));
    } else {
      tests.append(starts("title"));
      tests.append(starts("artist"));
    }
    And(QByteArray(word.excluded ? "NOT " : "") + "(" + tests.join(" OR ") + ")");
  }

  void IndexedWords(const QStringList& strings, bool excluded) {
    if (strings.isEmpty()) {
      return;
    }
    // Every wanted word must be there; any unwanted one rules the song out.
    const QString match = strings.join(excluded ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
    And(QByteArray(excluded ? "s.id NOT IN" : "s.id IN") +
        " (SELECT rowid FROM songs_fts WHERE songs_fts MATCH " + Value(match) + ")");
  }

  void Tempo(const SearchQuery::TempoSpan& span) {
    QByteArrayList spans;
    const auto between = [this](double low, double high) {
      return "s.tempo_bpm BETWEEN " + Value(low) + " AND " + Value(high);
    };
    spans.append(between(span.lowBpm, span.highBpm));
    if (span.halfAndDouble) {
      spans.append(between(span.lowBpm / 2, span.highBpm / 2));
      spans.append(between(span.lowBpm * 2, span.highBpm * 2));
    }
    And("(" + spans.join(" OR ") + ")");
  }

  void Keys(const std::vector<int>& keys) {
    QByteArrayList placeholders;
    for (const int key : keys) {
      placeholders.append(Value(static_cast<qint64>(key)));
    }
    And("s.musical_key IN (" + placeholders.join(", ") + ")");
  }

  SearchSql Take() { return std::move(sql_); }

private:
  SearchSql sql_{"s.missing = 0", {}};
};

}  // namespace

SearchSql SearchSql::For(const SearchQuery& query) {
  Builder builder;
  QStringList wanted;
  QStringList unwanted;
  std::vector<SearchQuery::Word> shortWords;
  for (const SearchQuery::Word& word : query.Words()) {
    if (word.text.size() < kShortestIndexedWord) {
      shortWords.push_back(word);
    } else {
      (word.excluded ? unwanted : wanted).append(FtsString(word));
    }
  }
  for (const SearchQuery::Word& word : shortWords) {
    if (wanted.isEmpty()) {
      builder.ShortWordAtStart(word);
    } else {
      builder.ShortWordWithin(word);
    }
  }
  builder.IndexedWords(wanted, false);
  builder.IndexedWords(unwanted, true);
  if (query.Tempo()) {
    builder.Tempo(*query.Tempo());
  }
  if (!query.Keys().empty()) {
    builder.Keys(query.Keys());
  }
  return builder.Take();
}
