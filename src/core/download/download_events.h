#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "download/blank_reason.h"
#include "library/library_types.h"

namespace tml::download {

// Each worker a Downloader starts gets a new number, so that events which
// were already under way when a worker was stopped can be told apart from
// those of the worker that runs now.
using WorkerId = std::uint64_t;

// downmode of a worker.
enum class DownMode : int {
  Full = 0,      // merge the table of contents, then fetch blank chapters
  Selected = 1,  // fetch the chapters selected in the chapter list
  Blank = 2,     // fetch blank chapters without merging
};

// downstate of a worker.
enum class DownState : int { Running = 1, Stopped = 2 };

// What a worker is started with.
struct DownloadJob {
  library::Id bookId = 0;
  std::string bookName;  // UTF-8, for the status bar
  DownMode mode = DownMode::Full;
  std::string muluUrl;                   // UTF-8
  std::vector<library::Id> selectedIds;  // DownMode::Selected only
};

// The status texts of the download status bar, in the order a worker shows them.
namespace status {
inline constexpr const char* kStart = "开始更新...";
inline constexpr const char* kToc = "更新章节列表...";
inline constexpr const char* kSelect = "获取需要更新的章节列表...";
inline constexpr const char* kStopped = "更新停止";
// Another program (or another window on the same program folder) downloads
// into this library; the worker waits until it is done.
inline constexpr const char* kLibraryBusy = "另一个程序正在更新此书库，等待中…";
// "更新章节 " + the chapter name + "..."
std::string chapter(const std::string& zhangjieName);
// Why a fetched chapter was not stored and stays blank for the next update.
inline constexpr const char* kRuleLimit = "规则处理超出限制";
inline constexpr const char* kWorkFailed = "处理出错";
// "章节 " + the chapter name + " 未保存：" + the reason.
std::string notStored(const std::string& zhangjieName, const char* reason);
// "疑似被限流：" + the chapter name: the site sent a "please slow down" page.
std::string softBlocked(const std::string& zhangjieName);
// Panel 0: "更新小说 " + the book name.
std::string book(const std::string& bookName);
// The job gives up a host that failed HostFailures::kGiveUpAfter fetches in a row.
std::string hostGivenUp(const std::string& host);
}  // namespace status

// How a download worker reports. The calls come from the worker thread, in
// order; an adapter that drives a window posts them to its own thread. Once
// the worker has been stopped (stopdown, or enddown by the owner) it makes no
// further call.
class DownloadEvents {
 public:
  virtual ~DownloadEvents() = default;
  // Panel 1 of the download status bar.
  virtual void downloadStatus(WorkerId id, const std::string& text) = 0;
  // A chapter's text file is written and its character count recorded.
  virtual void chapterStored(WorkerId /*id*/, library::Id /*zhangjieId*/, std::int64_t /*count*/) {}
  // A chapter stays blank for this reason; zhangjieId 0 stands for the whole
  // book (its table of contents, its rule, its library). detail names what
  // failed (an address and the fetch's outcome, a file error), for messages.
  virtual void chapterBlank(WorkerId /*id*/, library::Id /*zhangjieId*/, BlankReason /*reason*/,
                            const std::string& /*detail*/) {}
  // Another program holds the library's download lock. The worker then waits
  // (reporting status::kLibraryBusy) or, when its owner asked it not to wait,
  // ends without touching the library.
  virtual void libraryBusy(WorkerId /*id*/) {}
  // The worker has ended by itself (all done, no rule, nothing to fetch, or a
  // library that cannot be opened): the owner's enddown is due, on the
  // owner's thread.
  virtual void downloadFinished(WorkerId id) = 0;
};

}  // namespace tml::download
