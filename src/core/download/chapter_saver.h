#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "fs/app_paths.h"
#include "library/library_types.h"

namespace tml::library {
class LibraryDb;
}

namespace tml::download {

// Stores downloaded chapters on its own thread, in the order given. Files are
// written atomically, then flushed to disk together, and only then are their
// character counts recorded, so a chapter never counts as downloaded with a
// missing or torn file, not even after a power cut. Flushing once per batch
// instead of once per file keeps the store as fast as the fetches on
// loopback; doing it here lets the next fetches run meanwhile. The saver opens
// its own library connection on the library file.
class ChapterSaver {
 public:
  // Called on the saver's thread after a chapter's count is recorded.
  using Stored = std::function<void(library::Id zhangjieId, std::int64_t count)>;
  // Called on the saver's thread for a chapter that could not be stored, with
  // what failed; the chapter stays blank.
  using Failed = std::function<void(library::Id zhangjieId, const std::string& why)>;

  ChapterSaver(fs::AppPaths paths, library::Id bookId, Stored stored, Failed failed = {});
  // Stores what is still queued, then joins.
  ~ChapterSaver();
  ChapterSaver(const ChapterSaver&) = delete;
  ChapterSaver& operator=(const ChapterSaver&) = delete;

  // Queues a chapter (its file bytes, GBK). Waits while kMaxQueued chapters
  // or kMaxQueuedBytes are already waiting, so memory stays bounded.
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
  void store(std::deque<Job>& batch, library::LibraryDb* db);
  bool bookExists(library::LibraryDb& db) const;
  void fail(const Job& job, const std::string& why);
  bool fullBatch() const { return m_queue.size() >= kBatch || m_queuedBytes >= kMaxQueuedBytes; }

  static constexpr std::size_t kMaxQueued = 256;
  static constexpr std::size_t kMaxQueuedBytes = 32u << 20;
  static constexpr int kNiceness = 10;
  // A flush costs about as much whether it carries one file or a hundred, so
  // a batch gathers chapters for a moment before it is stored: until kBatch
  // are queued or kGather has passed since the first, or someone waits for it.
  // Fewer flushes also mean fewer journal commits competing with the fetching
  // for the processor.
  static constexpr std::size_t kBatch = 128;
  static constexpr std::chrono::milliseconds kGather{250};

  const fs::AppPaths m_paths;
  const library::Id m_bookId;
  const Stored m_stored;
  const Failed m_failed;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<Job> m_queue;
  std::size_t m_queuedBytes = 0;
  bool m_busy = false;
  bool m_closing = false;
  int m_finishing = 0;  // callers waiting in finish()
  std::thread m_thread;
};

}  // namespace tml::download
