#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tml::update {

// One file of an update: where it goes in the program folder, where it comes
// from, and whether it is run once written.
struct FileRecord {
  std::string name;  // as the service gave it, UTF-8; checked by installPath before use
  std::string url;   // the address's bytes as the service sent them
  std::string type;  // "1": run the file after writing it and wait for its end

  bool runAfterWrite() const { return type == "1"; }
};

// The answer of tmlf_checkupxx.php: the new version and its files in order.
struct UpdateList {
  std::string version;  // UTF-8
  std::vector<FileRecord> files;
};

// Reads the update list after removing every CR and LF. Nothing when the
// answer has no "<mtmlfv>" (no new version); a list without records is a
// version change only.
std::optional<UpdateList> parseUpdateList(std::string_view answer);

// What tmlf_update.php offers: a newer updater. Nothing unless the answer
// holds both "<ui>" and "<up>".
struct UpdaterOffer {
  std::string version;  // UTF-8
  std::string url;
};
std::optional<UpdaterOffer> parseUpdaterOffer(std::string_view answer);

// tmlf_checkup.php says there is a new version when "[up]" is anywhere in
// its answer.
bool offersNewVersion(std::string_view answer);

// The service addresses. Versions go out without their dots; bytes other
// than letters, digits and "-._~" are percent-encoded so a stored value can
// never add parameters to the address.
std::string checkupUrl(std::string_view serviceUrl, std::string_view versionid);
std::string updaterOfferUrl(std::string_view serviceUrl, std::string_view upvid);
std::string updateListUrl(std::string_view serviceUrl, std::string_view versionid);

// A program file's detached signature lies beside it: its address followed
// by ".minisig".
std::string signatureUrl(std::string_view fileUrl);

}  // namespace tml::update
