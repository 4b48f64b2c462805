#include "browser/mediabrowser.h"

#include "browser/filepattern.h"
#include "browser/filetypename.h"
#include "browser/sizetext.h"
#include "config/preferencesstore.h"
#include "library/playlistdisplay.h"
#include "library/songlibrary.h"
#include "platform/usermessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {

// A load lets the window repaint and take input after this many entries, besides once per
// folder, so a folder of thousands of songs does not freeze it.
constexpr int kEntriesPerEventPass = 256;

const char kFolderType[] = "File Folder";
// The design's default LastDir, which names no folder here: the home folder stands for it.
const char kDefaultLastDir[] = "c:\\";

QString CleanFolder(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// The Modified column: short date and long time (without the time zone), the time left out at
// exactly midnight. The formats are looked up once per listing, not per file.
class DateTexts {
public:
  DateTexts() : dateFormat_(locale_.dateFormat(QLocale::ShortFormat)) {
    static const QRegularExpression kZone("\\s*t+\\s*");
    timeFormat_ = locale_.timeFormat(QLocale::LongFormat).replace(kZone, " ").trimmed();
  }
  QString Text(const QDateTime& time) const {
    const QString date = locale_.toString(time.date(), dateFormat_);
    if (time.time() == QTime(0, 0)) return date;
    return date + " " + locale_.toString(time.time(), timeFormat_);
  }

private:
  QLocale locale_;
  QString dateFormat_;
  QString timeFormat_;
};

bool IsPlaylistFileName(const QString& path) {
  const QString tail = path.right(3).toLower();
  return tail == "pls" || tail == "m3u";
}

QString ObjectCountText(int count) { return QStringLiteral("%1 object(s)").arg(count); }

}  // namespace

MediaBrowser::MediaBrowser(const Services& services, QVector<MountedVolume> drives, QObject* parent)
    : QObject(parent),
      services_(services),
      registry_(services.registry),
      icons_(registry_, services.images),
      drives_(std::move(drives)) {}

MediaBrowser::~MediaBrowser() { services_.store.Write(prefs::LastDir, folder_); }

void MediaBrowser::Create() {
  emit busyChanged(true);
  creating_ = true;
  ChooseType(0);
  QString lastDir = services_.store.Read(prefs::LastDir);
  if (lastDir == kDefaultLastDir || !QFileInfo(lastDir).isDir()) lastDir = QDir::homePath();
  SelectDriveOf(lastDir);
  ChangeFolder(lastDir);
  creating_ = false;
  ListFolder();
  emit busyChanged(false);
}

void MediaBrowser::SelectDriveOf(const QString& path) {
  const QString folder = CleanFolder(path);
  int best = -1;
  for (int index = 0; index < drives_.size(); ++index) {
    const QString root = drives_[index].root;
    const bool contains = folder == root || root == "/" || folder.startsWith(root + "/");
    if (contains && (best < 0 || root.size() > drives_[best].root.size())) best = index;
  }
  // Choosing the drive it is on already changes nothing.
  if (best >= 0 && best != drive_) SelectDrive(best);
}

void MediaBrowser::SelectDrive(int index) {
  if (index < 0 || index >= drives_.size() || IsLoading()) return;
  drive_ = index;
  if (!ChangeFolder(drives_[index].root)) ShowFolderError(drives_[index].root);
}

bool MediaBrowser::ChangeFolder(const QString& path) {
  const QString folder = CleanFolder(path);
  if (folder == folder_) return true;
  const QFileInfo info(folder);
  if (!info.isDir() || !info.isReadable() || !info.isExecutable()) return false;
  folder_ = folder;
  ListFolder();
  return true;
}

void MediaBrowser::ShowFolderError(const QString& path) {
  const QFileInfo info(path);
  const QString why = !info.exists()  ? QStringLiteral("%1 does not exist.")
                      : !info.isDir() ? QStringLiteral("%1 is not a folder.")
                                      : QStringLiteral("%1 cannot be read: access is denied.");
  entries_ = {BrowserEntry{why.arg(path), {}, {}, {}, {}, 0}};
  showsError_ = true;
  selected_ = {false};
  focused_ = -1;
  emit listed();
}

void MediaBrowser::ListFolder() {
  if (creating_ || folder_.isEmpty()) return;
  emit busyChanged(true);
  icons_.LoadStandardIcons();
  typeNames_.clear();
  if (nameBox_.isEmpty()) pattern_ = TypePatterns().value(typeRow_).pattern;
  entries_.clear();
  showsError_ = false;
  const QDir dir(folder_);
  const QStringList folders =
      dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  const QString prefix = FolderWithSeparator();
  for (const QString& name : folders) {
    entries_.append(
        BrowserEntry{name, prefix + name, kFolderType, {}, {}, FileIcons::kClosedFolder});
  }
  float totalBytes = 0;
  AddFileEntries(prefix, totalBytes);
  selected_ = QVector<bool>(entries_.size(), false);
  focused_ = entries_.isEmpty() ? -1 : 0;
  if (!entries_.isEmpty()) selected_[0] = true;
  objectsText_ = ObjectCountText(int(entries_.size()));
  sizeText_ = TotalSizeText(totalBytes);
  emit listed();
  emit busyChanged(false);
}

void MediaBrowser::AddFileEntries(const QString& folderPath, float& totalBytes) {
  const QFileInfoList files =
      QDir(folder_).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  const DateTexts dates;
  for (const QFileInfo& file : files) {
    const QString name = file.fileName();
    if (!MatchesPattern(name, pattern_)) continue;
    BrowserEntry entry{name, {}, TypeNameOf(name), {}, {}, 0};
    entry.image = icons_.GetFileIconIndex(folderPath + name);
    // A file removed or out of reach since the names were read lists without size and date.
    if (file.exists()) {
      entry.size = FileSizeText(file.size());
      entry.modified = dates.Text(file.lastModified());
      totalBytes += float(file.size());
    }
    entries_.append(entry);
  }
}

QString MediaBrowser::TypeNameOf(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf('.');
  if (dot < 0) return GetFileTypeName(registry_, fileName);
  const QString extension = fileName.mid(dot);
  auto known = typeNames_.constFind(extension);
  if (known == typeNames_.constEnd()) {
    known = typeNames_.insert(extension, GetFileTypeName(registry_, fileName));
  }
  return *known;
}

QString MediaBrowser::FolderWithSeparator() const {
  return folder_.endsWith('/') ? folder_ : folder_ + "/";
}

void MediaBrowser::Activated() {
  if (!IsLoading()) ListFolder();
}

void MediaBrowser::ChooseType(int row) {
  if (row < 0 || row >= TypePatterns().size() || IsLoading()) return;
  typeRow_ = row;
  ListFolder();
}

void MediaBrowser::SetSelection(const QVector<int>& rows) {
  selected_.fill(false);
  for (int row : rows) {
    if (row >= 0 && row < selected_.size()) selected_[row] = true;
  }
}

void MediaBrowser::SelectAll() {
  selected_.fill(true);
  emit selectionChanged();
}

void MediaBrowser::SelectionReleased() {
  QStringList names;
  for (int row = 0; row < entries_.size(); ++row) {
    if (selected_[row]) names.append(entries_[row].text);
  }
  const QString quote = names.size() >= 2 ? "\"" : "";
  QString text;
  for (const QString& name : names) text += quote + name + quote + " ";
  text.chop(1);
  nameBox_ = text;
  UpdateObjectsText();
  emit nameBoxChanged(nameBox_);
  emit statusChanged();
}

void MediaBrowser::UpdateObjectsText() {
  const int selectedCount = int(selected_.count(true));
  objectsText_ = ObjectCountText(int(entries_.size()));
  if (selectedCount > 0) objectsText_ += QStringLiteral(" (%1 selected)").arg(selectedCount);
}

void MediaBrowser::EnterInNameBox() {
  if (IsLoading()) return;
  if (nameBox_.contains('?') || nameBox_.contains('*')) {
    pattern_ = nameBox_;
    ListFolder();
    return;
  }
  if (nameBox_.isEmpty()) {
    ListFolder();
    return;
  }
  const QString path = FolderWithSeparator() + nameBox_;
  const QFileInfo file(path);
  if (file.isFile() && !file.isHidden()) {
    services_.library.AddToPlayList(path, kNoDeckLoad, ColumnFit::Later);
  }
  emit hideRequested();
}

void MediaBrowser::OpenFocused() {
  if (showsError_ || focused_ < 0 || focused_ >= entries_.size() || IsLoading()) return;
  const BrowserEntry& entry = entries_[focused_];
  if (entry.IsFolder()) {
    if (!ChangeFolder(entry.key)) ShowFolderError(entry.key);
    return;
  }
  LoadSelection(LoadScope::Selected);
}

QString MediaBrowser::DragText() const {
  if (showsError_ || focused_ < 0 || focused_ >= entries_.size()) return QString();
  return FolderWithSeparator() + entries_[focused_].text;
}

void MediaBrowser::LoadSelection(LoadScope scope) {
  if (IsLoading() || showsError_) return;
  unreadableFolders_ = 0;
  loadedEntries_ = 0;
  walking_ = {QFileInfo(folder_).canonicalFilePath()};
  emit busyChanged(true);
  {
    // One notice for the names with line breaks of the whole load, not one per folder.
    const SongLibrary::OneRefusalNotice notice(services_.library);
    LoadEntries(scope);
  }
  walking_.clear();
  UpdateObjectsText();
  emit statusChanged();
  emit busyChanged(false);
  if (unreadableFolders_ > 0) {
    services_.messages.Show("Media Files Browser",
                            QStringLiteral("%1 folders could not be read.").arg(unreadableFolders_),
                            UserMessages::Icon::Warning);
  }
}

void MediaBrowser::LoadEntries(LoadScope scope) {
  ++loadDepth_;
  QCoreApplication::processEvents();
  const QString folderPath = FolderWithSeparator();
  // The entries as they are now: walking a subfolder lists this folder again on the way back,
  // and what changed on disk meanwhile must not shift what is loaded.
  const QVector<BrowserEntry> entries = entries_;
  const QVector<bool> selected = selected_;
  for (int row = 0; row < entries.size(); ++row) {
    if (scope == LoadScope::Selected && !selected[row]) continue;
    const BrowserEntry& entry = entries[row];
    const QString path = folderPath + entry.text;
    if (entry.IsFolder()) {
      if (recursive_) LoadFolder(path);
    } else if (IsPlaylistFileName(path)) {
      services_.library.ReadPlaylistFile(path, verify_);
    } else {
      services_.library.AddToPlayList(path, kNoDeckLoad, ColumnFit::Later);
    }
    if (++loadedEntries_ % kEntriesPerEventPass == 0) ReportProgress();
  }
  if (services_.playlist) services_.playlist->FitColumns();
  --loadDepth_;
}

void MediaBrowser::LoadFolder(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  // A link back to a folder being walked would walk it for ever.
  if (walking_.contains(canonical)) return;
  QVector<int> marked;
  for (int row = 0; row < selected_.size(); ++row) {
    if (selected_[row]) marked.append(row);
  }
  const QString remembered = folder_;
  if (!ChangeFolder(path)) {
    ++unreadableFolders_;
    return;
  }
  walking_.insert(canonical);
  LoadEntries(LoadScope::All);
  walking_.remove(canonical);
  ChangeFolder(remembered);
  for (auto row = marked.crbegin(); row != marked.crend(); ++row) {
    if (*row < selected_.size()) selected_[*row] = true;
  }
  emit selectionChanged();
}

void MediaBrowser::ReportProgress() {
  objectsText_ = QStringLiteral("Loading... %1 entries").arg(loadedEntries_);
  emit statusChanged();
  QCoreApplication::processEvents();
}

void MediaBrowser::AddFavourite() { favourites_.Add(folder_); }

void MediaBrowser::RemoveFavourite() { favourites_.Remove(folder_); }

void MediaBrowser::JumpToFavourite(int index) {
  if (IsLoading()) return;
  const QString folder = favourites_.Choose(index);
  if (folder.isEmpty()) return;
  SelectDriveOf(folder);
  if (!ChangeFolder(folder)) ShowFolderError(folder);
}

void MediaBrowser::UpOneLevel() {
  if (IsLoading()) return;
  const QString root = drive_ >= 0 ? CleanFolder(drives_[drive_].root) : QStringLiteral("/");
  if (folder_ == root || folder_ == "/") return;
  if (!ChangeFolder(QFileInfo(folder_).path())) ShowFolderError(QFileInfo(folder_).path());
}
