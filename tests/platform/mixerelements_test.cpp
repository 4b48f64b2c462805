#include "platform/mixerelements.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kControl = MixerElements::kControlIdBase;

TEST(MixerElementsTest, EachElementIsOneControlShownWithItsIndexWhenItIsNotTheFirst) {
  const MixerElements card({{"Master", 0}, {"Tone Bass", 0}, {"PCM", 1}});
  const std::vector<MixerDevice::Control> controls = card.Controls();
  ASSERT_EQ(controls.size(), 3u);
  EXPECT_EQ(controls[0].name, "Master Volume");
  EXPECT_EQ(controls[1].kind, MixerDevice::kBass);
  EXPECT_EQ(controls[2].name, "PCM,1 Volume");
  EXPECT_EQ(controls[2].lineName, "PCM,1");
  EXPECT_EQ(controls[2].id, kControl + 2);
}

// A binding kept in one run names the same element in the next, wherever it stands among the
// elements then; bindings of earlier runs (places among the elements) are read as they meant.
TEST(MixerElementsTest, AKeptBindingNamesTheSameElementInTheNextRun) {
  const MixerElements before({{"Master", 0}, {"PCM", 0}, {"PCM", 1}});
  EXPECT_EQ(before.BindingText(kControl + 2), "'PCM',1");
  EXPECT_EQ(before.BindingText(999), "999");  // no element: the identifier as it is

  // A jack's element and another card's first element now stand before them.
  const MixerElements after({{"Headphone", 0}, {"Front", 0}, {"Master", 0}, {"PCM", 1}});
  const struct {
    const char* kept;
    std::optional<std::int32_t> id;
  } cases[] = {
      {"'PCM',1", kControl + 3},
      {"'Master',0", kControl + 2},
      {"'PCM',0", std::nullopt},  // gone: names nothing, never another element
      {"'It''s',0", std::nullopt},
      {"65537", kControl + 1},   // an earlier run's line at place 1
      {"131075", kControl + 3},  // an earlier run's control at place 3
      {"131076", 131076},        // beyond the elements: kept as it is
      {"101", 101},
      {"no binding", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(after.BindingId(c.kept), c.id) << c.kept;
  }
}

}  // namespace
