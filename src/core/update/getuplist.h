#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "fs/app_paths.h"
#include "update/signature.h"
#include "update/update_events.h"

namespace tml::settings {
class SettingsTable;
}

namespace tml::update {

inline constexpr std::string_view kUpdatingStatus = "程序更新中，请稍后...";

// Why an update ended at a record; the files before it stay written.
enum class RecordFailure {
  none,
  badName,         // absolute, "..", or otherwise outside the program folder
  downloadFailed,  // the file could not be fetched
  noSignature,     // a program file without a signature to fetch
  noPublisherKey,  // the installation names no publisher key
  badSignature,    // not signed, altered, or signed by another key
  writeFailed,     // the file could not be put in place
  startFailed,     // a file to run could not be started
  stopped,         // the caller's stop flag was set
};

enum class UpdateOutcome {
  noAnswer,   // the list could not be fetched: nothing changed
  noUpdate,   // the answer names no new version
  installed,  // every record is in place and versionid is recorded
  ended,      // ended at a record: versionid unchanged
};

struct GetuplistResult {
  UpdateOutcome outcome = UpdateOutcome::noAnswer;
  std::string version;  // the new version the list names (UTF-8)
  int records = 0;      // records in the list
  int done = 0;         // records written (and run) before the end
  RecordFailure failure = RecordFailure::none;
  std::string failedName;  // the record it ended at
  std::string detail;      // a short English reason for diagnostics
};

// Everything the update needs besides the options.
struct UpdaterSetup {
  fs::AppPaths paths;
  std::string serviceUrl;              // the service base URL, ending in "/"
  std::optional<PublicKey> publisher;  // from config/install.ini
};

// The installation's set-up: serviceurl and publisherkey of config/install.ini.
UpdaterSetup loadUpdaterSetup(const fs::AppPaths& paths);

// getuplist without the restart: fetches the update list for the version in
// settings (the updater's table, settings::UpdaterSet numbering, with the
// proxy entries for the list request), then downloads each file without a
// proxy, checks program files against the publisher's signature, writes
// each atomically into the program folder and runs those of type "1" to
// their end. Only when every record succeeded is versionid stored and
// written. The first failing record ends the update (what was written
// before stays). A set stop flag ends it at the next record or chunk.
GetuplistResult getuplist(const UpdaterSetup& setup, settings::SettingsTable& settings, UpdateEvents& events,
                          const std::atomic<bool>* stop = nullptr);

// The main program, started from the program folder once the update has
// ended, whatever its outcome.
inline constexpr std::string_view kMainProgram = "tomeloft";
bool restartMainProgram(const fs::AppPaths& paths);

// A short English name for diagnostics.
std::string_view recordFailureName(RecordFailure failure);

}  // namespace tml::update
