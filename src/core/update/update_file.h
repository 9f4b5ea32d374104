#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.h"
#include "update/getuplist.h"
#include "update/signature.h"

namespace tml::update {

// One downloaded update file, checked and ready to be written.
struct FetchedFile {
  RecordFailure failure = RecordFailure::none;
  std::string bytes;
  bool program = false;  // written as an executable
  std::string detail;
};

// Downloads url with client (reporting through progress) and, when the file
// is a program file (isProgramFile) or must be signed anyway (the file that
// names the publisher's key, which would otherwise let an unsigned record
// replace the key that checks the next ones), fetches its signature beside it
// and checks it against publisher. A file that fails is never written.
FetchedFile fetchUpdateFile(net::HttpClient& client, const std::string& url, std::string_view name,
                            bool runAfterWrite, const std::filesystem::path& target,
                            const std::optional<PublicKey>& publisher, bool alwaysSigned,
                            net::HttpClient::ProgressFn progress);

// Puts the bytes in place atomically (a temporary file in the same folder,
// renamed over the target), creating missing folders; a program is
// executable. Returns writeFailed with a detail, or none.
RecordFailure writeUpdateFile(const std::filesystem::path& target, const FetchedFile& file,
                              std::string* detail);

}  // namespace tml::update
