/*
 * Runs the browser's state through worker jobs. StartListing reads a folder, and at creation the
 * drives, and hands a Listed to ShowListed, which rebuilds the entries, selection and panes.
 * LoadSelection runs a FolderWalk whose batches go to TakeLoaded and whose end goes to FinishLoad.
 * listing_ and load_ are set while a job runs and cleared when its result or end arrives; SetBusy
 * turns that into busyChanged.
 */
#include "browser/mediabrowser.h"

#include "browser/filepattern.h"
#include "browser/filetypename.h"
#include "browser/sizetext.h"
#include "config/preferencesstore.h"
#include "library/playlistdisplay.h"
#include "library/songlibrary.h"
#include "platform/localpath.h"
#include "platform/usermessages.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>

namespace {

// A load's walk hands its entries over in batches of at most this many, or after this long: the
// status counts up while the walk goes on, and adding them never holds the window for long.
constexpr int kLoadBatchEntries = 256;
constexpr qint64 kLoadBatchMs = 50;

const char kFolderType[] = "File Folder";
// The design's default LastDir, which names no folder here: the home folder stands for it.
const char kDefaultLastDir[] = "c:\\";

// Relative paths resolve against the process's current folder; "/music/../x/" becomes "/x".
QString CleanFolder(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// The Modified column: short date and long time (without the time zone), the time left out at
// exactly midnight. The formats are looked up once per listing, not per file.
class DateTexts {
public:
  DateTexts() : dateFormat_(locale_.dateFormat(QLocale::ShortFormat)) {
    // Drops the time-zone letters and the blanks around them: "h:mm:ss AP t" becomes "h:mm:ss AP".
    static const QRegularExpression kZone("\\s*t+\\s*");
    timeFormat_ = locale_.timeFormat(QLocale::LongFormat).replace(kZone, " ").trimmed();
  }
  QString Text(const QDateTime& time) const {
    const QString date = locale_.toString(time.date(), dateFormat_);
    // A file modified at exactly 00:00:00 shows only its date.
    if (time.time() == QTime(0, 0)) {
      return date;
    }
    return date + " " + locale_.toString(time.time(), timeFormat_);
  }

private:
  QLocale locale_;
  QString dateFormat_;
  QString timeFormat_;
};

QString ObjectCountText(int count) { return QStringLiteral("%1 object(s)").arg(count); }

}  // namespace

MediaBrowser::MediaBrowser(const Services& services, DriveSource drives, QObject* parent)
    : QObject(parent),
      services_(services),
      readDrives_(std::move(drives)),
      registry_(services.registry),
      icons_(registry_, services.images) {}

// folder_ is set only by a listing that arrived, so this is the last folder actually shown.
MediaBrowser::~MediaBrowser() { services_.store.Write(prefs::LastDir, folder_); }

void MediaBrowser::Create() {
  typeRow_ = 0;
  QString lastDir = services_.store.Read(prefs::LastDir);
  // Only the exact stored text "c:\" is replaced here; any other LastDir that cannot be read falls
  // back to home inside the job.
  if (lastDir == kDefaultLastDir) {
    lastDir = QDir::homePath();
  }
  StartListing(lastDir, Fallback::HomeFolder, readDrives_);
}

void MediaBrowser::StartListing(const QString& path, Fallback fallback, DriveSource drives) {
  // Only the newest listing is tracked: the running one is told to stop, and listing_ is replaced.
  if (listing_) {
    listing_->Stop();
  }
  // A non-empty name box keeps pattern_, so a typed wildcard survives a new listing; an empty box
  // restores the type row's pattern.
  if (nameBox_.isEmpty()) {
    pattern_ = TypePatterns().value(typeRow_).pattern;
  }
  // The folder is cleaned here, and everything the job needs is captured by value.
  listing_ = workers_.Start([folder = CleanFolder(path), fallback, drives = std::move(drives),
                             browser = this](const WorkerJob& job) {
    Listed listed{folder, ReadFolder(folder), std::nullopt};
    if (drives) {
      listed.drives = drives();
    }
    // Only Create asks for the home fallback; every other listing shows the error instead.
    if (listed.contents.problem != FolderProblem::None && fallback == Fallback::HomeFolder) {
      listed.folder = QDir::homePath();
      listed.contents = ReadFolder(listed.folder);
    }
    job.Deliver([browser, listed = std::move(listed)] { browser->ShowListed(listed); });
  });
  SetBusy();
}

void MediaBrowser::ShowListed(const Listed& listed) {
  listing_.reset();
  if (listed.drives) {
    drives_ = *listed.drives;
    emit drivesChanged();
  }
  // On failure, folder_ and the drive stay as they were, and the list explains the error for the
  // folder that was asked for.
  if (listed.contents.problem == FolderProblem::None) {
    folder_ = listed.folder;
    SelectDriveOf(folder_);
    ShowEntries(listed.contents);
  } else {
    ShowFolderError(listed.folder, listed.contents.problem);
  }
  SetBusy();
}

void MediaBrowser::SetBusy() {
  if (busy_ == IsBusy()) {
    return;
  }
  busy_ = IsBusy();
  emit busyChanged(busy_);
}

void MediaBrowser::SelectDriveOf(const QString& path) {
  const QString folder = CleanFolder(path);
  int best = -1;
  for (int index = 0; index < drives_.size(); ++index) {
    const QString root = drives_[index].root;
    // The longest root that holds the folder wins: with roots "/" and "/media/usb",
    // "/media/usb/songs" picks the second. Comparing against root + "/" keeps "/media/usb2" out of
    // "/media/usb". If nothing matches, drive_ is left unchanged.
    const bool contains = folder == root || root == "/" || folder.startsWith(root + "/");
    if (contains && (best < 0 || root.size() > drives_[best].root.size())) {
      best = index;
    }
  }
  if (best >= 0) {
    drive_ = best;
  }
}

void MediaBrowser::SelectDrive(int index) {
  if (index < 0 || index >= drives_.size() || IsLoading()) {
    return;
  }
  const QString root = CleanFolder(drives_[index].root);
  drive_ = index;
  if (root == folder_ && !showsError_) {
    return;
  }
  StartListing(root, Fallback::None);
}

void MediaBrowser::ShowFolderError(const QString& path, FolderProblem problem) {
  const QString why = problem == FolderProblem::Missing ? QStringLiteral("%1 does not exist.")
                      : problem == FolderProblem::NotAFolder
                          ? QStringLiteral("%1 is not a folder.")
                          : QStringLiteral("%1 cannot be read: access is denied.");
  // The entry has no key, so it counts as a file, and it has image 0.
  entries_ = {BrowserEntry{why.arg(path), {}, {}, {}, {}, 0}};
  showsError_ = true;
  // One unselected row and no focus; showsError_ also keeps loads, opening and drags away from it.
  selected_ = {false};
  focused_ = -1;
  emit listed();
}

void MediaBrowser::ListFolder() {
  if (!folder_.isEmpty()) {
    StartListing(folder_, Fallback::None);
  }
}

void MediaBrowser::ShowEntries(const FolderContents& contents) {
  icons_.LoadStandardIcons();
  typeNames_.clear();
  entries_.clear();
  showsError_ = false;
  const QString prefix = FolderWithSeparator();
  // Every subfolder is listed, whatever the pattern, and subfolders come before the files.
  for (const FolderItem& folder : contents.folders) {
    entries_.append(BrowserEntry{
        folder.name, prefix + folder.name, kFolderType, {}, {}, FileIcons::kClosedFolder});
  }
  float totalBytes = 0;
  AddFileEntries(contents.files, totalBytes);
  // The first entry starts selected and focused; an empty folder has neither.
  selected_ = QVector<bool>(entries_.size(), false);
  focused_ = entries_.isEmpty() ? -1 : 0;
  if (!entries_.isEmpty()) {
    selected_[0] = true;
  }
  objectsText_ = ObjectCountText(int(entries_.size()));
  sizeText_ = TotalSizeText(totalBytes);
  emit listed();
}

void MediaBrowser::AddFileEntries(const QVector<FolderItem>& files, float& totalBytes) {
  const QString folderPath = FolderWithSeparator();
  const DateTexts dates;
  for (const FolderItem& file : files) {
    if (!MatchesPattern(file.name, pattern_)) {
      continue;
    }
    BrowserEntry entry{file.name, {}, TypeNameOf(file.name), {}, {}, 0};
    // The full path is passed because an executable's image comes from its own file.
    entry.image = icons_.GetFileIconIndex(folderPath + file.name);
    entry.size = FileSizeText(file.bytes);
    entry.modified = dates.Text(file.modified);
    totalBytes += float(file.bytes);
    entries_.append(entry);
  }
}
QString MediaBrowser::TypeNameOf(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf('.');
  if (dot < 0) {
    return GetFileTypeName(registry_, fileName);
  }
  const QString extension = fileName.mid(dot);
  // Cached by the extension as written, so ".MP3" and ".mp3" are looked up separately; names
  // without a dot are never cached.
  auto known = typeNames_.constFind(extension);
  if (known == typeNames_.constEnd()) {
    known = typeNames_.insert(extension, GetFileTypeName(registry_, fileName));
  }
  return *known;
}

QString MediaBrowser::FolderWithSeparator() const {
  // The root already ends in "/", so "/" stays "/", while "/music" becomes "/music/".
  return folder_.endsWith('/') ? folder_ : folder_ + "/";
}

void MediaBrowser::Activated() {
  if (!IsLoading()) {
    ListFolder();
  }
}

void MediaBrowser::ChooseType(int row) {
  if (row < 0 || row >= TypePatterns().size() || IsLoading()) {
    return;
  }
  typeRow_ = row;
  ListFolder();
}

void MediaBrowser::SetSelection(const QVector<int>& rows) {
  // Rows out of range are ignored; unlike SelectAll, no signal is sent.
  selected_.fill(false);
  for (int row : rows) {
    if (row >= 0 && row < selected_.size()) {
      selected_[row] = true;
    }
  }
}

void MediaBrowser::SelectAll() {
  selected_.fill(true);
  emit selectionChanged();
}

void MediaBrowser::SelectionReleased() {
  QStringList names;
  for (int row = 0; row < entries_.size(); ++row) {
    if (selected_[row]) {
      names.append(entries_[row].text);
    }
  }
  // Quotes are used only for two or more names: "a.mp3" and "b.mp3" become the two names, each in
  // quotes, with a blank between. A single name stays bare, and no names leave the box empty.
  const QString quote = names.size() >= 2 ? "\"" : "";
  QString text;
  for (const QString& name : names) {
    text += quote + name + quote + " ";
  }
  // Drops the blank after the last name; an empty text is left as it is.
  text.chop(1);
  nameBox_ = text;
  UpdateObjectsText();
  emit nameBoxChanged(nameBox_);
  emit statusChanged();
}

void MediaBrowser::UpdateObjectsText() {
  const int selectedCount = int(selected_.count(true));
  objectsText_ = ObjectCountText(int(entries_.size()));
  if (selectedCount > 0) {
    objectsText_ += QStringLiteral(" (%1 selected)").arg(selectedCount);
  }
}

void MediaBrowser::EnterInNameBox() {
  if (IsLoading()) {
    return;
  }
  // The wildcard becomes the pattern, and StartListing keeps it because the box is not empty.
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
  // Only a regular file whose name does not start with "." is added; the window hides either way.
  if (!nameBox_.startsWith(u'.') && IsRegularFile(path)) {
    services_.library.AddToPlayList(path, kNoDeckLoad, ColumnFit::Later);
  }
  emit hideRequested();
}

void MediaBrowser::OpenFocused() {
  if (showsError_ || focused_ < 0 || focused_ >= entries_.size() || IsLoading()) {
    return;
  }
  const BrowserEntry& entry = entries_[focused_];
  if (entry.IsFolder()) {
    StartListing(entry.key, Fallback::None);
    return;
  }
  // A file entry loads the whole selection, not just the focused row.
  LoadSelection(LoadScope::Selected);
}

QString MediaBrowser::DragText() const {
  if (showsError_ || focused_ < 0 || focused_ >= entries_.size()) {
    return QString();
  }
  return FolderWithSeparator() + entries_[focused_].text;
}

void MediaBrowser::LoadSelection(LoadScope scope) {
  if (IsLoading() || showsError_) {
    return;
  }
  QVector<LoadPick> picks;
  const QString prefix = FolderWithSeparator();
  for (int row = 0; row < entries_.size(); ++row) {
    if (scope == LoadScope::All || selected_[row]) {
      picks.append({prefix + entries_[row].text, entries_[row].IsFolder()});
    }
  }
  // The counters and the refusal notice belong to this load and are reset when it starts.
  loadedEntries_ = 0;
  leftOut_ = 0;
  // One notice for the names with line breaks of the whole load, not one per batch.
  refusalNotice_.emplace(services_.library);
  // The job gets copies of the picks, pattern and flags, so later changes in the window do not
  // reach a running walk. start lets FolderWalk mark that folder and its ancestors as already
  // walked.
  load_ = workers_.Start([picks, pattern = pattern_, recursive = recursive_, start = folder_,
                          browser = this](const WorkerJob& job) {
    FolderWalk walk(pattern, start);
    QVector<LoadItem> batch;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    const auto take = [&](LoadItem item) {
      batch.append(std::move(item));
      // A batch goes out once it holds 256 items or 50 ms have passed since the last one. The time
      // is checked only when an item arrives, so whatever remains waits for the final delivery.
      if (batch.size() < kLoadBatchEntries && sinceBatch.elapsed() < kLoadBatchMs) {
        return;
      }
      // The batch is copied into the delivery before it is cleared.
      job.Deliver([browser, batch] { browser->TakeLoaded(batch); });
      batch.clear();
      sinceBatch.restart();
    };
    walk.Walk(picks, recursive, take, [&job] { return job.Stopping(); });
    // The last batch, possibly empty, and the end travel in one delivery, so the remaining items
    // are taken before FinishLoad.
    job.Deliver([browser, batch, unreadable = walk.UnreadableFolders()] {
      browser->TakeLoaded(batch);
      browser->FinishLoad(unreadable);
    });
  });
  SetBusy();
  emit loadingChanged(true);
}

void MediaBrowser::TakeLoaded(const QVector<LoadItem>& items) {
  for (const LoadItem& item : items) {
    // Once one file has been left out, every later item, playlist files included, is only counted
    // and never tried.
    if (leftOut_ > 0) {
      ++leftOut_;
    } else if (item.playlistFile) {
      services_.library.ReadPlaylistFile(item.path, verify_);
    } else if (services_.library.AddToPlayList(item.path, kNoDeckLoad, ColumnFit::Later) == 0 &&
               services_.library.SongTableFull()) {
      ++leftOut_;
    }
  }
  // loadedEntries_ counts every item handed over, the left-out ones included.
  loadedEntries_ += int(items.size());
  objectsText_ = QStringLiteral("Loading... %1 entries").arg(loadedEntries_);
  emit statusChanged();
}

void MediaBrowser::StopLoad() {
  if (!IsLoading()) {
    return;
  }
  load_->Stop();
  // A stopped load passes 0, so no unreadable-folders message is shown for it.
  FinishLoad(0);
}

void MediaBrowser::FinishLoad(int unreadableFolders) {
  // Clearing load_ makes IsLoading false before busyChanged and loadingChanged go out; resetting
  // refusalNotice_ closes this load's gathering of refused names.
  load_.reset();
  refusalNotice_.reset();
  if (services_.playlist) {
    services_.playlist->FitColumns();
  }
  UpdateObjectsText();
  emit statusChanged();
  SetBusy();
  emit loadingChanged(false);
  if (unreadableFolders > 0) {
    services_.messages.Show("Media Files Browser",
                            QStringLiteral("%1 folders could not be read.").arg(unreadableFolders),
                            UserMessages::Icon::Warning);
  }
  // leftOut_ keeps its value until the next load resets it.
  if (leftOut_ > 0) {
    services_.messages.Show(
        "Media Files Browser",
        QStringLiteral("The song table is full: %1 files were not loaded.").arg(leftOut_),
        UserMessages::Icon::Warning);
  }
}

void MediaBrowser::AddFavourite() { favourites_.Add(folder_); }

// Removes the current folder only when it is the checked favourite.
void MediaBrowser::RemoveFavourite() { favourites_.Remove(folder_); }

void MediaBrowser::JumpToFavourite(int index) {
  if (IsLoading()) {
    return;
  }
  // An index out of range gives an empty folder, and nothing happens.
  const QString folder = favourites_.Choose(index);
  if (folder.isEmpty()) {
    return;
  }
  StartListing(folder, Fallback::None);
}

void MediaBrowser::UpOneLevel() {
  if (IsLoading()) {
    return;
  }
  // Stops at the selected drive's root, or at "/" when no drive is selected: "/music/rock" goes to
  // "/music", and a drive root such as "/media/usb" stays where it is.
  const QString root = drive_ >= 0 ? CleanFolder(drives_[drive_].root) : QStringLiteral("/");
  if (folder_ == root || folder_ == "/") {
    return;
  }
  StartListing(QDir::cleanPath(folder_ + "/.."), Fallback::None);
}
