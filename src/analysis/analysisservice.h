#pragma once

#include "analysis/analysiscache.h"
#include "analysis/analysisresult.h"
#include "platform/workerthreads.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AnalysisQueue;
class AudioDecoder;

// Analyses every song Korvel knows once, in the background: one worker thread at idle priority
// takes the songs in the order last given (the decks' songs first, then the playlist from the
// top), answers each from the cache when its file is unchanged, else decodes it once for its
// tempo, loudness and overview and stores what it found in the cache. Results come back to the
// user-interface thread, which alone reads them. Going away stops the worker at once.
class AnalysisService : public QObject {
  Q_OBJECT
public:
  // Opens a song's sound for analysis on the worker; null with `error` set when it cannot.
  using SoundOpener =
      std::function<std::unique_ptr<AudioDecoder>(const QString& path, QString& error)>;

  AnalysisService(QString cacheFolder, SoundOpener openSound, QObject* parent = nullptr);
  ~AnalysisService() override;

  // The songs wanted, most wanted first; replaces the order given before. Songs already
  // analysed (or found unplayable) in this run are left out.
  void SetOrder(const QStringList& paths);

  // Stops the worker at once (between two blocks of sound) and takes no more orders: shutdown.
  void Stop();

  // What was found in the song at path; null until it is analysed.
  const AnalysisResult* Result(const QString& path) const;
  // True once the song at path was analysed or found unplayable.
  bool IsDone(const QString& path) const {
    return results_.contains(path) || unplayable_.contains(path);
  }
  // For the progress text: of the songs last wanted, how many are done (analysed or found
  // unplayable), and how many there are.
  int DoneCount() const;
  int WantedCount() const { return static_cast<int>(wanted_.size()); }

signals:
  // The song at path has its result (or was found unplayable).
  void analysed(const QString& path);

private:
  void Take(const QString& path, const std::optional<AnalysisResult>& result);

  QString cacheFolder_;
  SoundOpener openSound_;
  std::shared_ptr<AnalysisQueue> queue_;
  QHash<QString, AnalysisResult> results_;
  QSet<QString> unplayable_;
  QSet<QString> wanted_;
  std::shared_ptr<WorkerJob> worker_;
  bool stopped_ = false;
  // Last member: going away stops the worker before anything it delivers to is gone.
  WorkerThreads workers_{this};
};
