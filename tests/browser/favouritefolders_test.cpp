/*
 * Checks the favourite-folder list. Adding a folder already in the list keeps one entry, but paths
 * are compared case-sensitively. The latest entry added or chosen carries the check mark. Removal
 * takes out the checked entry only when it is the folder given.
 */
#include "browser/favouritefolders.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The favourites as captions with "*" after the checked one.
QStringList Shown(const FavouriteFolders& favourites) {
  QStringList shown;
  // A trailing "*" marks the checked entry, so each assertion shows both order and check mark.
  for (const FavouriteFolders::Entry& entry : favourites.Entries()) {
    shown.append(entry.caption + (entry.checked ? "*" : ""));
  }
  return shown;
}

TEST(FavouriteFoldersTest, AddingTheSameFolderTwiceKeepsOneButCaseMakesAnother) {
  FavouriteFolders favourites;
  EXPECT_TRUE(favourites.IsEmpty());
  favourites.Add("/music");
  // The repeat add leaves one entry, still checked.
  favourites.Add("/music");
  EXPECT_EQ(Shown(favourites), QStringList({"/music*"}));
  favourites.Add("/MUSIC");
  EXPECT_EQ(Shown(favourites), QStringList({"/music", "/MUSIC*"}));
}

TEST(FavouriteFoldersTest, OnlyTheCheckedFavouriteThatIsTheCurrentFolderIsRemoved) {
  FavouriteFolders favourites;
  favourites.Add("/a");
  favourites.Add("/b");
  EXPECT_FALSE(favourites.Remove("/a"));  // at /a, but /b is the checked one
  EXPECT_EQ(Shown(favourites), QStringList({"/a", "/b*"}));
  // Choose returns the folder at that index and moves the check mark to it.
  EXPECT_EQ(favourites.Choose(0), "/a");
  EXPECT_EQ(Shown(favourites), QStringList({"/a*", "/b"}));
  EXPECT_FALSE(favourites.Remove("/b"));  // /b is not checked
  EXPECT_TRUE(favourites.Remove("/a"));
  EXPECT_EQ(Shown(favourites), QStringList({"/b"}));
}

TEST(FavouriteFoldersTest, RemovingTheOnlyFavouriteEmptiesTheListAndTheNextAddFillsItAgain) {
  FavouriteFolders favourites;
  favourites.Add("/a");
  EXPECT_TRUE(favourites.Remove("/a"));
  EXPECT_TRUE(favourites.IsEmpty());
  // After the list empties, the next folder added is checked again.
  favourites.Add("/c");
  EXPECT_EQ(Shown(favourites), QStringList({"/c*"}));
}

TEST(FavouriteFoldersTest, TheCheckMarkStaysWhenTheChoiceIsOutOfRange) {
  FavouriteFolders favourites;
  favourites.Add("/a");
  // An index outside the list returns an empty string and leaves the check where it was.
  EXPECT_EQ(favourites.Choose(3), QString());
  EXPECT_EQ(favourites.Choose(-1), QString());
  EXPECT_EQ(Shown(favourites), QStringList({"/a*"}));
}

}  // namespace
