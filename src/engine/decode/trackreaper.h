#pragma once

#include <memory>

class Track;

// Ends tracks on a thread of its own: ending a track waits for its loader thread, and a loader
// can be stuck in a read from a disk or network mount that stopped answering, which must never
// freeze the user-interface thread.
class TrackReaper {
public:
  TrackReaper();
  // Waits a little for the tracks still being ended, never for a loader that hangs: that one is
  // left to the end of the process.
  ~TrackReaper();
  TrackReaper(const TrackReaper&) = delete;
  TrackReaper& operator=(const TrackReaper&) = delete;

  void Reap(std::unique_ptr<Track> track);

private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};
