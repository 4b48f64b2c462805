// The file-type registry and image list on Linux, over the real shared MIME database and icon
// theme: the same lookups the browser makes, answered as the registry's layout says.
#include "platform/ui/mimefiletyperegistry.h"
#include "browser/fileicons.h"
#include "browser/filetypename.h"
#include "platform/ui/themeiconimages.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace {

// Extension lookups ignore case, so ".FLAC" still gives "audio/flac". An unknown extension gives
// an empty value. The DefaultIcon key answers only under the MIME type, not under the extension,
// and its value names a theme icon.
TEST(MimeFileTypeRegistryTest, ExtensionsNameMimeTypesWithCommentsAndThemeIcons) {
  const MimeFileTypeRegistry registry;
  const RegistryReader reader(registry);
  EXPECT_EQ(reader.RegReadValue(RegistryHive::ClassesRoot, ".mp3", "").Text(), "audio/mpeg");
  EXPECT_EQ(reader.RegReadValue(RegistryHive::ClassesRoot, ".FLAC", "").Text(), "audio/flac");
  EXPECT_TRUE(reader.RegReadValue(RegistryHive::ClassesRoot, ".nosuchkind", "").IsEmpty());
  EXPECT_TRUE(reader.RegReadValue(RegistryHive::ClassesRoot, ".mp3\\DefaultIcon", "").IsEmpty());
  const QString icon =
      reader.RegReadValue(RegistryHive::ClassesRoot, "audio/mpeg\\DefaultIcon", "").Text();
  EXPECT_TRUE(QIcon::hasThemeIcon(icon)) << icon.toStdString();
  // A known extension takes its name from the MIME database, not the "mp3 File" fallback.
  EXPECT_FALSE(GetFileTypeName(reader, "a.mp3").isEmpty());
  EXPECT_NE(GetFileTypeName(reader, "a.mp3"), "mp3 File");
  // The fallback keeps the extension's own case and appends " File".
  EXPECT_EQ(GetFileTypeName(reader, "a.NoSuchKind"), "NoSuchKind File");
  // No override of the folder images.
  EXPECT_TRUE(
      reader
          .RegReadValue(RegistryHive::LocalMachine,
                        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Icons", "4")
          .IsEmpty());
}

// Append takes the standard icon module at indices 0, 3 and 4 but not 7, and a bare theme icon
// name. It refuses a "%1" placeholder, a quoted name and an executable. An image file is taken
// only at index 0.
TEST(ThemeIconImagesTest, DrawsThemeIconsStandardImagesAndImageFilesOnly) {
  const MimeFileTypeRegistry registry;
  ThemeIconImages images(registry.SystemFolder());
  const QString module = registry.SystemFolder() + "/" + FileTypeRegistry::kStandardIconModule;
  for (int index : {0, 3, 4}) {
    EXPECT_TRUE(images.Append(module, index)) << index;
  }
  EXPECT_FALSE(images.Append(module, 7));
  EXPECT_TRUE(images.Append("audio-x-generic", 0));
  EXPECT_FALSE(images.Append("%1", 0));
  EXPECT_FALSE(images.Append("\"audio-x-generic\"", 0));
  EXPECT_FALSE(images.Append("/usr/bin/env", 0));  // an executable holds no icon here
  QTemporaryDir dir;
  const QString picture = dir.filePath("cover.png");
  QImage(32, 32, QImage::Format_ARGB32).save(picture);
  EXPECT_TRUE(images.Append(picture, 0));
  EXPECT_FALSE(images.Append(picture, 1));
  // The five entries are the three standard icons, the theme icon and the picture; refused appends
  // add nothing.
  ASSERT_EQ(images.Count(), 5);
  EXPECT_EQ(images.Image(1).availableSizes().value(0), QSize(16, 16));
}

// Icons are looked up by extension without regard to case, so B.MP3 gets a.mp3's index. A file
// with no extension, or with an unknown one, gets the default document image.
TEST(ThemeIconImagesTest, FilesGetTheirTypesIconOnceAndUnknownKindsTheDocument) {
  const MimeFileTypeRegistry registry;
  const RegistryReader reader(registry);
  ThemeIconImages images(registry.SystemFolder());
  FileIcons icons(reader, images);
  icons.LoadStandardIcons();
  EXPECT_EQ(icons.GetFileIconIndex("/music/a.mp3"), 4);
  EXPECT_EQ(icons.GetFileIconIndex("/music/B.MP3"), 4);
  EXPECT_EQ(icons.GetFileIconIndex("/music/README"), FileIcons::kDefaultDocument);
  EXPECT_EQ(icons.GetFileIconIndex("/music/a.nosuchkind"), FileIcons::kDefaultDocument);
  EXPECT_EQ(images.Count(), 4);
}

}  // namespace
