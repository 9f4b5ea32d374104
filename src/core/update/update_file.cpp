#include "update/update_file.h"

#include <algorithm>

#include "fs/atomic_file.h"
#include "update/program_file.h"
#include "update/update_list.h"

namespace tml::update {
namespace {

// Program files of a release are large; a signature file is a few lines.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;
constexpr std::size_t kMaxSignatureBytes = 64 * 1024;
// A release's program is tens of megabytes, which a slow line takes far
// longer than the usual two minutes to bring; a server that falls silent
// still fails at the read time-out.
constexpr int kFileDeadlineMs = 3 * 60 * 60 * 1000;

FetchedFile failed(RecordFailure why, std::string detail) {
  FetchedFile f;
  f.failure = why;
  f.detail = std::move(detail);
  return f;
}

}  // namespace

FetchedFile fetchUpdateFile(net::HttpClient& client, const std::string& url, std::string_view name,
                            bool runAfterWrite, const std::filesystem::path& target,
                            const std::optional<PublicKey>& publisher, bool alwaysSigned,
                            net::HttpClient::ProgressFn progress) {
  const int deadline = client.config().deadlineMs;
  client.setMaxBodyBytes(kMaxFileBytes);
  client.setDeadlineMs(std::max(deadline, kFileDeadlineMs));
  client.setProgress(std::move(progress));
  net::FetchResult body = client.get(url);
  client.setProgress(nullptr);
  client.setDeadlineMs(deadline);
  if (!body.ok()) {
    return failed(
        body.status == net::FetchStatus::cancelled ? RecordFailure::stopped : RecordFailure::downloadFailed,
        url + ": " + std::string(net::statusName(body.status)));
  }
  FetchedFile file;
  file.bytes = std::move(body.body);
  file.program = isProgramFile(name, runAfterWrite, file.bytes, target);
  if (!file.program && !alwaysSigned) return file;

  if (!publisher)
    return failed(RecordFailure::noPublisherKey, "config/install.ini names no usable publisherkey");
  const std::string sigUrl = signatureUrl(url);
  client.setMaxBodyBytes(kMaxSignatureBytes);
  net::FetchResult sig = client.get(sigUrl);
  if (!sig.ok()) {
    return failed(
        sig.status == net::FetchStatus::cancelled ? RecordFailure::stopped : RecordFailure::noSignature,
        sigUrl + ": " + std::string(net::statusName(sig.status)));
  }
  const SignatureStatus check = verifySignature(file.bytes, sig.body, *publisher);
  if (check != SignatureStatus::valid) {
    return failed(RecordFailure::badSignature,
                  std::string(name) + ": " + std::string(signatureStatusName(check)));
  }
  return file;
}

RecordFailure writeUpdateFile(const std::filesystem::path& target, const FetchedFile& file,
                              std::string* detail) {
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (!ec) ec = fs::writeFileAtomic(target, file.bytes, true, file.program ? 0755 : -1);
  if (!ec) return RecordFailure::none;
  if (detail) *detail = target.string() + ": " + ec.message();
  return RecordFailure::writeFailed;
}

}  // namespace tml::update
