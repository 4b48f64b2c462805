/*
 * Checks that SearchQuery::Parse splits a search text into words, an optional tempo span and a set
 * of key numbers. Each ParseCase pairs a text with the words, span and keys it should give. The
 * keys are sorted on both sides, so only the set is compared, not the order Parse returns. Words
 * carry a field and an excluded flag, and W defaults these to Any and not excluded.
 */
#include "collection/searchquery.h"

#include "beats/musicalkey.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Field = SearchQuery::Field;
using Word = SearchQuery::Word;
using Span = SearchQuery::TempoSpan;

// One row of the table below; an empty words list, an absent tempo or an empty keys list means the
// text gives none.
struct ParseCase {
  const char* text;
  std::vector<Word> words;
  std::optional<Span> tempo;
  std::vector<int> keys;
};

Word W(const char* text, Field field = Field::Any, bool excluded = false) {
  return Word{QString::fromUtf8(text), field, excluded};
}

// The span a lone bpm gives: bpm minus and plus bpm times fraction. For example, Near(100, 0.1,
// false) would give 90 to 110.
Span Near(double bpm, double fraction, bool halfAndDouble) {
  const double reach = bpm * fraction;
  return Span{bpm - reach, bpm + reach, halfAndDouble};
}

constexpr int kAMinor = 22;  // 8A
constexpr int kCMajor = 1;   // 8B

// Parameterized over the ParseCase values listed below; TakesTheTextApart runs once for each.
class SearchQueryParse : public testing::TestWithParam<ParseCase> {};

TEST_P(SearchQueryParse, TakesTheTextApart) {
  const ParseCase& c = GetParam();
  const SearchQuery query = SearchQuery::Parse(QString::fromUtf8(c.text));
  EXPECT_EQ(query.Words(), c.words) << c.text;
  EXPECT_EQ(query.Tempo(), c.tempo) << c.text;
  std::vector<int> keys = query.Keys();
  std::vector<int> expected = c.keys;
  std::sort(keys.begin(), keys.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys, expected) << c.text;
}

// The cases show these rules. An unclosed quote runs to the end of the text. A lone "-" or a
// hyphen inside a word stays as text. A reversed bpm range is put in order. A "~" before bpm uses
// the loose fraction and allows half and double tempo, and a "~" before key widens it to
// CompatibleKeys. A prefix that is not known, a value that does not parse, or a quoted field
// prefix stays as one plain word, prefix included.
INSTANTIATE_TEST_SUITE_P(
    Syntax, SearchQueryParse,
    testing::Values(ParseCase{"", {}, {}, {}}, ParseCase{"   ", {}, {}, {}},
                    ParseCase{"daft punk", {W("daft"), W("punk")}, {}, {}},
                    ParseCase{"\"daft punk\" live", {W("daft punk"), W("live")}, {}, {}},
                    ParseCase{"\"unfinished phrase", {W("unfinished phrase")}, {}, {}},
                    ParseCase{"artist:daft title:one album:disc genre:house",
                              {W("daft", Field::Artist), W("one", Field::Title),
                               W("disc", Field::Album), W("house", Field::Genre)},
                              {},
                              {}},
                    ParseCase{"ARTIST:\"daft punk\"", {W("daft punk", Field::Artist)}, {}, {}},
                    ParseCase{"-live -artist:remix -\"radio edit\"",
                              {W("live", Field::Any, true), W("remix", Field::Artist, true),
                               W("radio edit", Field::Any, true)},
                              {},
                              {}},
                    ParseCase{"- x-ray", {W("-"), W("x-ray")}, {}, {}},
                    ParseCase{"bpm:120-130", {}, Span{120, 130, false}, {}},
                    ParseCase{"bpm:130-120", {}, Span{120, 130, false}, {}},
                    ParseCase{"bpm:100", {}, Near(100, SearchQuery::kTempoNear, false), {}},
                    ParseCase{"~bpm:100", {}, Near(100, SearchQuery::kTempoLoose, true), {}},
                    ParseCase{"bpm:fast", {W("bpm:fast")}, {}, {}},
                    ParseCase{"bpm:-5", {W("bpm:-5")}, {}, {}},
                    ParseCase{"key:8A", {}, {}, {kAMinor}}, ParseCase{"key:1m", {}, {}, {kAMinor}},
                    ParseCase{"key:Am", {}, {}, {kAMinor}},
                    ParseCase{"~key:8A", {}, {}, CompatibleKeys(kAMinor)},
                    ParseCase{"~key:8B", {}, {}, CompatibleKeys(kCMajor)},
                    ParseCase{"key:xyz", {W("key:xyz")}, {}, {}},
                    ParseCase{"mood:dark", {W("mood:dark")}, {}, {}},
                    ParseCase{"\"artist:x\"", {W("artist:x")}, {}, {}},
                    ParseCase{"house bpm:124 key:8A -vocal",
                              {W("house"), W("vocal", Field::Any, true)},
                              Near(124, SearchQuery::kTempoNear, false),
                              {kAMinor}}));

// A tempo or a key term alone makes the query non-empty, even though it adds no word. Text of
// spaces only counts as empty.
TEST(SearchQuery, EmptyOnlyWithoutAnyTerm) {
  EXPECT_TRUE(SearchQuery::Parse("  ").IsEmpty());
  EXPECT_FALSE(SearchQuery::Parse("a").IsEmpty());
  EXPECT_FALSE(SearchQuery::Parse("bpm:120").IsEmpty());
  EXPECT_FALSE(SearchQuery::Parse("key:8A").IsEmpty());
}

}  // namespace
