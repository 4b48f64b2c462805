// The icon and type-name lookups over an in-memory registry laid out as the desktop's file-type
// registry is: extension keys naming classes, classes with descriptions and DefaultIcon values.
#include "browser/fileicons.h"
#include "browser/filetypename.h"
#include "browser/registryreader.h"
#include "support/memoryfiletyperegistry.h"

#include <gtest/gtest.h>

namespace {

const QString kShell = "C:\\WINDOWS\\System32/shell32.dll";

class FileTypeLookupTest : public ::testing::Test {
protected:
  FileTypeLookupTest() : reader(registry), icons(reader, images) {
    // The standard images.
    for (int index : {0, 3, 4}) {
      images.icons.insert({kShell, index});
    }
    // mp3: class with a description and an icon with an environment reference.
    registry.SetText(".mp3", "mp3file");
    registry.SetText("mp3file", "MP3 Format Sound");
    registry.SetText("mp3file\\DefaultIcon", "%SystemRoot%\\system32\\shell32.dll,-154",
                     RegistryType::ExpandText);
    images.icons.insert({"C:\\WINDOWS\\system32\\shell32.dll", -154});
    // wav: the extension's own DefaultIcon wins over its class's.
    registry.SetText(".wav", "soundrec");
    registry.SetText(".wav\\DefaultIcon", "C:\\apps\\rec.exe,2");
    registry.SetText("soundrec\\DefaultIcon", "C:\\apps\\other.exe,1");
    images.icons.insert({"C:\\apps\\rec.exe", 2});
    images.icons.insert({"C:\\apps\\other.exe", 1});
    // mid: a location without a comma means icon 0.
    registry.SetText(".mid", "midfile");
    registry.SetText("midfile\\DefaultIcon", "C:\\apps\\midi.ico");
    images.icons.insert({"C:\\apps\\midi.ico", 0});
    // ico: "%1", the icon lives in each file: nothing can be extracted.
    registry.SetText(".ico", "icofile");
    registry.SetText("icofile\\DefaultIcon", "%1");
    // avi: a quoted file part is used with its quotes, which names no file.
    registry.SetText(".avi", "avifile");
    registry.SetText("avifile\\DefaultIcon", "\"C:\\apps\\player.exe\",0");
    images.icons.insert({"C:\\apps\\player.exe", 0});
    // asf: a class with an empty description.
    registry.SetText(".asf", "ASFFile");
    registry.SetText("ASFFile", "");
    // Executables: their own first icon.
    images.icons.insert({"/music/one.exe", 0});
    images.icons.insert({"/music/two.exe", 0});
  }

  MemoryFileTypeRegistry registry;
  RecordingIconImages images;
  RegistryReader reader;
  FileIcons icons;
};

TEST_F(FileTypeLookupTest, StandardImagesComeFromTheModuleUnlessShellIconsOverridesTheFolders) {
  icons.LoadStandardIcons();
  EXPECT_EQ(icons.Keys(), QStringList({"openFolder", "closeFolder", "DefDoc"}));
  EXPECT_EQ(images.appended,
            (QList<std::pair<QString, int>>{{kShell, 4}, {kShell, 3}, {kShell, 0}}));

  const QString key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Icons";
  registry.Set(RegistryHive::LocalMachine, key, "4", {RegistryType::Text, "C:\\f.ico,7", 0});
  registry.Set(RegistryHive::LocalMachine, key, "3", {RegistryType::Text, "C:\\g.ico", 0});
  images.icons.insert({"C:\\f.ico", 7});
  images.icons.insert({"C:\\g.ico", 0});
  icons.LoadStandardIcons();
  EXPECT_EQ(images.appended,
            (QList<std::pair<QString, int>>{{"C:\\f.ico", 7}, {"C:\\g.ico", 0}, {kShell, 0}}));
}

struct IconCase {
  const char* path;
  int position;           // in a list holding only the standard images before
  const char* drawnFile;  // the icon drawn for it, when one is
  int drawnIndex;
};

TEST_F(FileTypeLookupTest, FileIconsFollowTheLookupOrderAndFallBackToTheDocument) {
  const IconCase cases[] = {
      {"/music/a.mp3", 4, "C:\\WINDOWS\\system32\\shell32.dll", -154},  // %SystemRoot% expanded
      {"/music/a.wav", 4, "C:\\apps\\rec.exe", 2},   // the extension's own DefaultIcon first
      {"/music/a.mid", 4, "C:\\apps\\midi.ico", 0},  // no comma: icon 0
      {"/music/a.ico", 3, nullptr, 0},               // "%1"
      {"/music/a.avi", 3, nullptr, 0},               // quoted file
      {"/music/a.asf", 3, nullptr, 0},               // class without DefaultIcon
      {"/music/a.xyz", 3, nullptr, 0},               // no class
      {"/music/README", 3, nullptr, 0},              // no dot
  };
  for (const IconCase& c : cases) {
    icons.LoadStandardIcons();
    EXPECT_EQ(icons.GetFileIconIndex(c.path), c.position) << c.path;
    if (c.drawnFile) {
      EXPECT_EQ(images.appended.value(3), std::make_pair(QString(c.drawnFile), c.drawnIndex))
          << c.path;
    } else {
      EXPECT_EQ(images.appended.size(), 3) << c.path;
    }
  }
}

TEST_F(FileTypeLookupTest, OneImagePerExtensionWhateverItsCaseButOnePerExecutable) {
  icons.LoadStandardIcons();
  EXPECT_EQ(icons.GetFileIconIndex("/music/a.MP3"), 4);
  EXPECT_EQ(icons.GetFileIconIndex("/music/b.mp3"), 4);
  EXPECT_EQ(icons.GetFileIconIndex("/music/one.exe"), 5);
  EXPECT_EQ(icons.GetFileIconIndex("/music/two.exe"), 6);
  EXPECT_EQ(icons.GetFileIconIndex("/music/three.exe"), 3);  // holds no icon
  EXPECT_EQ(icons.Keys().mid(3), QStringList({".mp3", "/music/one.exe", "/music/two.exe"}));
  // The next listing starts the list again.
  icons.LoadStandardIcons();
  EXPECT_EQ(icons.Keys().size(), 3);
}

TEST_F(FileTypeLookupTest, ATakenKeyGetsAnXAppended) {
  icons.LoadStandardIcons();
  EXPECT_EQ(icons.AddFileIcon("C:\\apps\\midi.ico", "DefDoc", 0), 4);
  EXPECT_EQ(icons.AddFileIcon("C:\\apps\\midi.ico", "DefDoc", 0), 5);
  EXPECT_EQ(icons.Keys().mid(3), QStringList({"DefDocx", "DefDocxx"}));
  EXPECT_EQ(icons.AddFileIcon("C:\\nothing.ico", "k", 0), -1);
}

TEST_F(FileTypeLookupTest, TypeNamesComeFromTheClassDescriptionOrFallBack) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.mp3", "MP3 Format Sound"}, {"a.MP3", "MP3 Format Sound"},
      {"a.asf", "ASFFile"},  // empty description: the class name
      {"a.XYZ", "XYZ File"},         {"b.xyz", "xyz File"},
      {"README", "README File"},     {"a.wav", "soundrec"},  // class without a description key
  };
  for (const auto& [name, type] : cases) {
    EXPECT_EQ(GetFileTypeName(reader, name), type) << name;
  }
}

TEST(IconLocationTest, SplitsAtTheFirstCommaAndReadsTheLeadingNumber) {
  const struct {
    const char* location;
    const char* file;
    int index;
  } cases[] = {{"a.dll,4", "a.dll", 4}, {"a.dll,-154", "a.dll", -154}, {"a.dll", "a.dll", 0},
               {"a.dll,x", "a.dll", 0}, {"a.dll,12abc", "a.dll", 12},  {"a,b,3", "a", 0}};
  for (const auto& c : cases) {
    const IconLocation parsed = ParseIconLocation(c.location);
    EXPECT_EQ(parsed.file, c.file) << c.location;
    EXPECT_EQ(parsed.index, c.index) << c.location;
  }
}

TEST(RegistryReaderTest, ValuesByTypeWithOnlyTheExactSystemRootExpanded) {
  MemoryFileTypeRegistry registry;
  const RegistryReader reader(registry);
  registry.SetText("a", "%SystemRoot%\\x;%systemroot%\\y;%WINDIR%", RegistryType::ExpandText);
  registry.SetText("b", "%SystemRoot%\\x");
  registry.SetText("list", "first", RegistryType::TextList);
  registry.Set(RegistryHive::ClassesRoot, "n", "", {RegistryType::Number, {}, 42});
  registry.Set(RegistryHive::ClassesRoot, "zero", "", {RegistryType::Number, {}, 0});
  registry.SetText("empty", "");
  EXPECT_EQ(reader.RegReadValue(RegistryHive::ClassesRoot, "A", "").Text(),
            "C:\\WINDOWS\\x;%systemroot%\\y;%WINDIR%");
  EXPECT_EQ(reader.RegReadValue(RegistryHive::ClassesRoot, "b", "").Text(), "%SystemRoot%\\x");
  EXPECT_EQ(reader.RegReadValue(RegistryHive::ClassesRoot, "list", "").Text(), "first");
  EXPECT_EQ(reader.RegReadValue(RegistryHive::ClassesRoot, "n", "").Text(), "42");
  EXPECT_TRUE(reader.RegReadValue(RegistryHive::ClassesRoot, "zero", "").IsEmpty());
  EXPECT_TRUE(reader.RegReadValue(RegistryHive::ClassesRoot, "empty", "").IsEmpty());
  EXPECT_TRUE(reader.RegReadValue(RegistryHive::ClassesRoot, "missing", "").IsEmpty());
  EXPECT_TRUE(reader.RegReadValue(RegistryHive::LocalMachine, "a", "").IsEmpty());
  EXPECT_EQ(reader.GetSystemFolder(), "C:\\WINDOWS\\System32/");
}

}  // namespace
