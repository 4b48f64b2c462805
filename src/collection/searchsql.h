#pragma once

#include "collection/searchquery.h"
#include "collection/sqlitestatement.h"

#include <QByteArray>

#include <vector>

// A search query as the condition of a SELECT over the collection's table `songs` (named s),
// with the DJ's words and numbers as values to bind, never in the SQL's text. Words of three
// characters or more are found through the trigram index songs_fts. Shorter ones, which a
// trigram cannot hold, are looked for anywhere in the fields of the songs the longer words found;
// with no longer word beside them, at the start of a title or an artist (or of the field named),
// through their indexes. Missing songs never match.
struct SearchSql {
  QByteArray condition;                        // e.g. "s.missing = 0 AND s.id IN (...)"
  std::vector<SqliteStatement::Value> values;  // for ?1, ?2, ... in the condition

  static SearchSql For(const SearchQuery& query);
};

// The shortest word the trigram index finds.
inline constexpr int kShortestIndexedWord = 3;
