#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "fs/app_paths.h"

namespace tml::settings {
class SettingsTable;
}

namespace tml::rules {

class SiteRuleStore;

// What tmlf_set.php offers: the new pack's version and address. Nothing when
// the reply lacks "<si>" or "<st>" (no newer pack).
struct PackOffer {
  std::string version;  // bytes as the service sent them
  std::string url;
};
std::optional<PackOffer> parseSetReply(std::string_view reply);

// serviceUrl + "tmlf_set.php?tmlfv=" + versionid without its dots + "&stv=" +
// setvid. Bytes other than letters, digits and "-._~" in the two values are
// percent-encoded, so a stored value can never add parameters or change the
// address; ordinary versions ("2.10", "37") go out unchanged.
std::string setScriptUrl(std::string_view serviceUrl, std::string_view versionid, std::string_view setvid);

enum class UpsetStatus {
  installed,       // a new pack is in place, setvid written, site rules reloaded
  upToDate,        // the service offers nothing newer
  noAnswer,        // the service request failed
  downloadFailed,  // the offered pack could not be fetched
  badPack,         // the download is not a whole rule pack; nothing was written
  writeFailed,     // db/bookset.dat could not be replaced
};

struct UpsetResult {
  UpsetStatus status = UpsetStatus::noAnswer;
  std::string version;  // the offered version (UTF-8), when there was an offer
  std::string detail;   // a short English reason for diagnostics
};

// upset: asks the service for a newer rule pack and installs it. The download
// must be a complete pack with at least the search and site blocks before it
// replaces db/bookset.dat (atomically); then setvid is stored and written,
// searchlistdirty is set and, when store is given, block 1 is read into it.
// Any failure leaves pack and version as they were. cancel, when set
// meanwhile, ends the requests at once with nothing changed.
UpsetResult upset(const fs::AppPaths& paths, settings::SettingsTable& settings, std::string_view serviceUrl,
                  SiteRuleStore* store, const std::atomic<bool>* cancel = nullptr);

}  // namespace tml::rules
