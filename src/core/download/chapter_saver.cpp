#include "download/chapter_saver.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "library/library_db.h"

namespace tml::download {

ChapterSaver::ChapterSaver(fs::AppPaths paths, library::Id bookId, Stored stored, Failed failed)
    : m_paths(std::move(paths)), m_bookId(bookId), m_stored(std::move(stored)), m_failed(std::move(failed)) {
  m_thread = std::thread([this] { run(); });
}

ChapterSaver::~ChapterSaver() {
  {
    std::lock_guard lock(m_mutex);
    m_closing = true;
  }
  m_cv.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void ChapterSaver::save(library::Id zhangjieId, std::string fileBytes, std::int64_t count) {
  std::unique_lock lock(m_mutex);
  // One chapter larger than the byte bound still goes, alone.
  m_cv.wait(lock, [this] {
    return m_queue.empty() || (m_queue.size() < kMaxQueued && m_queuedBytes < kMaxQueuedBytes);
  });
  m_queuedBytes += fileBytes.size();
  m_queue.push_back({zhangjieId, std::move(fileBytes), count});
  // The saver waits for a first chapter, then for a full batch; waking it for
  // every chapter in between cost a thread switch per chapter.
  if (m_queue.size() == 1 || fullBatch()) m_cv.notify_all();
}

void ChapterSaver::finish() {
  std::unique_lock lock(m_mutex);
  ++m_finishing;
  m_cv.notify_all();
  m_cv.wait(lock, [this] { return m_queue.empty() && !m_busy; });
  --m_finishing;
}

void ChapterSaver::run() {
  // Storing is not in a hurry: at a lower priority it leaves the processor to
  // the fetching and the window when they want it, and catches up meanwhile
  // (a full queue holds the worker back). A refusal changes nothing.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNiceness);
  std::unique_ptr<library::LibraryDb> db;
  std::string dbError;
  for (;;) {
    std::deque<Job> batch;
    {
      std::unique_lock lock(m_mutex);
      m_cv.wait(lock, [this] { return !m_queue.empty() || m_closing; });
      if (m_queue.empty()) break;
      m_cv.wait_for(lock, kGather, [this] { return fullBatch() || m_closing || m_finishing > 0; });
      batch.swap(m_queue);
      m_queuedBytes = 0;
      m_busy = true;
    }
    m_cv.notify_all();
    // A batch that fails (out of memory) stays blank for the next update;
    // the thread must go on to serve save() and finish().
    try {
      if (!db) db = library::LibraryDb::open(m_paths.libraryFile(), &dbError);
      if (db) {
        store(batch, db.get());
      } else {
        for (const Job& job : batch) fail(job, dbError);
      }
    } catch (const std::exception& e) {
      for (const Job& job : batch) fail(job, e.what());
    }
    {
      std::lock_guard lock(m_mutex);
      m_busy = false;
    }
    m_cv.notify_all();
  }
  // The book may have been deleted while its stopped download finished a
  // chapter: whatever that chapter put into the book's folder (its images)
  // must not bring the folder back. Ids are never reused, so a folder whose
  // book is gone belongs to nobody.
  if (!db) db = library::LibraryDb::open(m_paths.libraryFile());
  if (db && !bookExists(*db)) library::deleteBookFiles(m_paths, m_bookId);
}

bool ChapterSaver::bookExists(library::LibraryDb& db) const {
  auto book = db.book(m_bookId);
  return !book || book->has_value();  // a failed query is no proof that it is gone
}

void ChapterSaver::store(std::deque<Job>& batch, library::LibraryDb* db) {
  // A deleted book gets no folder again.
  if (!bookExists(*db)) return;
  const auto folder = library::bookFolder(m_paths, m_bookId);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A failed write, flush or statement leaves the chapter blank for the next update.
  std::vector<const Job*> written;
  for (const Job& job : batch) {
    const auto file = library::chapterTextPath(m_paths, m_bookId, job.zhangjieId);
    if (const std::error_code error = fs::writeFileAtomic(file, job.bytes, false)) {
      fail(job, file.string() + ": " + error.message());
    } else {
      written.push_back(&job);
    }
  }
  if (written.empty()) return;
  if (const std::error_code error = fs::syncFileSystem(folder)) {
    for (const Job* job : written) fail(*job, folder.string() + ": " + error.message());
    return;
  }
  // The batch's counts go in one transaction: one commit instead of one per
  // chapter, and a crash leaves either all of them or none. A chapter whose
  // statement fails stays blank while the others still count.
  library::LibraryDb::WriteTransaction transaction(*db);
  if (!transaction.active()) {
    for (const Job* job : written) fail(*job, db->lastError());
    return;
  }
  std::vector<const Job*> counted;
  std::vector<library::Id> gone;
  for (const Job* job : written) {
    const library::DbResult<bool> set = db->setZishutongji(m_bookId, job->zhangjieId, job->count);
    if (!set) {
      fail(*job, db->lastError());
    } else if (*set) {
      counted.push_back(job);
    } else {
      gone.push_back(job->zhangjieId);
    }
  }
  if (!transaction.commit()) {
    for (const Job* job : counted) fail(*job, db->lastError());
    return;
  }
  // A chapter the user deleted while it was on its way: its files belong to
  // nobody now.
  for (const library::Id id : gone) library::deleteChapterFiles(m_paths, m_bookId, id);
  for (const Job* job : counted) m_stored(job->zhangjieId, job->count);
}

void ChapterSaver::fail(const Job& job, const std::string& why) {
  if (m_failed) m_failed(job.zhangjieId, why);
}

}  // namespace tml::download
