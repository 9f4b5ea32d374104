#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "fs/app_paths.h"
#include "update/getuplist.h"

namespace tml::settings {
class SettingsTable;
}

namespace tml::update {

// The main program's side of updates. Both requests block; the window runs
// them on a short-lived worker and shows the outcome on its own thread.

inline constexpr std::string_view kNewVersionQuestion = "发现新版本，是否更新？";
inline constexpr std::string_view kUpToDateNotice = "当前版本为最新版本，无需更新！";
// The updater, in the program folder.
inline constexpr std::string_view kUpdaterProgram = "update";

enum class CheckupAnswer {
  newVersion,  // the answer holds "[up]"
  upToDate,
  noAnswer,  // the request failed; treated as up to date
};

// checkup's request: the version without dots to tmlf_checkup.php (through
// the configured proxy, read time-out 30000 ms). settings is the main
// program's table.
// cancel, when set meanwhile, ends the request at once (no answer).
CheckupAnswer checkup(const settings::SettingsTable& settings, std::string_view serviceUrl,
                      const std::atomic<bool>* cancel = nullptr);

enum class CheckupAction {
  askToUpdate,   // qrxx(kNewVersionQuestion); on yes startUpdater and end the program
  tellUpToDate,  // tsxx(kUpToDateNotice)
  nothing,
};

// What the window does with the answer: the question for a new version;
// the notice only when the user asked for the check.
CheckupAction checkupAction(CheckupAnswer answer, bool askedByUser);

// Starts the updater from the program folder and does not wait. The main
// program ends afterwards whether or not it could be started.
bool startUpdater(const fs::AppPaths& paths);

enum class UpupStatus {
  installed,  // a new updater is in place and upvid written
  upToDate,   // nothing offered
  noAnswer,   // the request failed
  refused,    // the offered file failed (download, signature, write); nothing changed
};

struct UpupResult {
  UpupStatus status = UpupStatus::noAnswer;
  std::string version;  // the offered version (UTF-8)
  RecordFailure failure = RecordFailure::none;
  std::string detail;  // a short English reason for diagnostics
};

// upup: asks tmlf_update.php with upvid for a newer updater; an offered file
// must carry the publisher's signature before it replaces the updater
// (atomically, executable); only then is upvid stored and written. Any
// failure leaves everything as it was. settings is the main program's table.
// cancel, when set meanwhile, ends it at once with nothing changed.
UpupResult upup(const UpdaterSetup& setup, settings::SettingsTable& settings,
                const std::atomic<bool>* cancel = nullptr);

}  // namespace tml::update
