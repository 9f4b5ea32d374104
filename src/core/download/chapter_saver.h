#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "fs/app_paths.h"
#include "library/library_types.h"

namespace tml::download {

// Stores downloaded chapters on its own thread, one after another in the
// order given: the text file is written atomically (and flushed to disk)
// first, and only then is its character count recorded, so a chapter never
// counts as downloaded with a missing or torn file. Flushing takes as long as
// a page fetch on loopback; doing it here lets the next fetch run meanwhile.
// The saver opens its own library connection on the library file.
class ChapterSaver {
 public:
  // Called on the saver's thread after a chapter's count is recorded.
  using Stored = std::function<void(library::Id zhangjieId, std::int64_t count)>;

  ChapterSaver(fs::AppPaths paths, library::Id bookId, Stored stored);
  // Stores what is still queued, then joins.
  ~ChapterSaver();
  ChapterSaver(const ChapterSaver&) = delete;
  ChapterSaver& operator=(const ChapterSaver&) = delete;

  // Queues a chapter (its file bytes, GBK). Waits while one chapter is
  // already waiting, so at most two are ever held.
  void save(library::Id zhangjieId, std::string fileBytes, std::int64_t count);
  // Waits until everything queued is stored.
  void finish();

 private:
  struct Job {
    library::Id zhangjieId;
    std::string bytes;
    std::int64_t count;
  };
  void run();

  const fs::AppPaths m_paths;
  const library::Id m_bookId;
  const Stored m_stored;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<Job> m_queue;
  bool m_busy = false;
  bool m_closing = false;
  std::thread m_thread;
};

}  // namespace tml::download
