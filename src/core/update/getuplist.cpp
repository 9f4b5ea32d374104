#include "update/getuplist.h"

#include "app/service_address.h"
#include "net/http_client.h"
#include "settings/settings_table.h"
#include "update/program_file.h"
#include "update/run_program.h"
#include "update/update_file.h"
#include "update/update_list.h"

namespace tml::update {
namespace {

using settings::UpdaterSet;

bool stopSet(const std::atomic<bool>* stop) { return stop && stop->load(); }

}  // namespace

UpdaterSetup loadUpdaterSetup(const fs::AppPaths& paths) {
  return UpdaterSetup{paths, app::serviceBaseUrl(paths.installFile()), publisherKey(paths.installFile())};
}

GetuplistResult getuplist(const UpdaterSetup& setup, settings::SettingsTable& settings, UpdateEvents& events,
                          const std::atomic<bool>* stop) {
  GetuplistResult result;
  events.statusText(std::string(kUpdatingStatus));

  // The list goes through the configured proxy; the files come over the
  // window's own client, which has none.
  auto listClient = net::creathttp(0, &settings);
  listClient->setCancelFlag(stop);
  const std::string listUrl = updateListUrl(setup.serviceUrl, settings.get(UpdaterSet::versionid));
  net::FetchResult answer = setup.serviceUrl.empty()
                                ? net::FetchResult{net::FetchStatus::badAddress, 0, {}, {}, "no serviceurl", {}}
                                : listClient->get(listUrl);
  if (!answer.ok()) {
    result.detail = listUrl + ": " + std::string(net::statusName(answer.status));
    return result;
  }
  auto list = parseUpdateList(answer.body);
  if (!list) {
    result.outcome = UpdateOutcome::noUpdate;
    return result;
  }
  result.version = list->version;
  result.records = static_cast<int>(list->files.size());

  net::HttpClient fileClient(net::makeClientConfig(net::ClientConfig::kDefaultTimeoutMs, nullptr));
  fileClient.setCancelFlag(stop);
  auto endAt = [&](int i, RecordFailure why, std::string detail) {
    result.outcome = UpdateOutcome::ended;
    result.failure = why;
    result.failedName = list->files[static_cast<std::size_t>(i)].name;
    result.detail = std::move(detail);
    return result;
  };

  for (int i = 0; i < result.records; ++i) {
    const FileRecord& record = list->files[static_cast<std::size_t>(i)];
    events.overallProgress(i, result.records);
    if (stopSet(stop)) return endAt(i, RecordFailure::stopped, "stopped");
    events.fileStarted(i, record.name);
    const auto target = installPath(setup.paths.root(), record.name);
    if (!target) return endAt(i, RecordFailure::badName, "the name leads outside the program folder");

    const bool keyFile = target->lexically_normal() == setup.paths.installFile().lexically_normal();
    FetchedFile file = fetchUpdateFile(
        fileClient, record.url, record.name, record.runAfterWrite(), *target, setup.publisher, keyFile,
        [&events](std::uint64_t received, std::uint64_t total) { events.fileProgress(received, total); });
    if (file.failure != RecordFailure::none) return endAt(i, file.failure, file.detail);
    std::string detail;
    if (writeUpdateFile(*target, file, &detail) != RecordFailure::none) {
      return endAt(i, RecordFailure::writeFailed, detail);
    }
    if (record.runAfterWrite() && !WinExecAndWait32(setup.paths.root(), *target)) {
      return endAt(i, RecordFailure::startFailed, target->string() + ": cannot be started");
    }
    result.done = i + 1;
  }
  events.overallProgress(result.records, result.records);
  settings.set(UpdaterSet::versionid, result.version);
  settings.writesetx(UpdaterSet::versionid);
  result.outcome = UpdateOutcome::installed;
  return result;
}

bool restartMainProgram(const fs::AppPaths& paths) {
  return startProgram(paths.root(), std::string(kMainProgram)).has_value();
}

std::string_view recordFailureName(RecordFailure failure) {
  switch (failure) {
    case RecordFailure::none:
      return "none";
    case RecordFailure::badName:
      return "name outside the program folder";
    case RecordFailure::downloadFailed:
      return "download failed";
    case RecordFailure::noSignature:
      return "no signature";
    case RecordFailure::noPublisherKey:
      return "no publisher key";
    case RecordFailure::badSignature:
      return "bad signature";
    case RecordFailure::writeFailed:
      return "write failed";
    case RecordFailure::startFailed:
      return "start failed";
    case RecordFailure::stopped:
      return "stopped";
  }
  return "unknown";
}

}  // namespace tml::update
