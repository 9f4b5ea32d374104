#include "update/update_check.h"

#include "net/http_client.h"
#include "settings/settings_table.h"
#include "update/run_program.h"
#include "update/update_file.h"
#include "update/update_list.h"

namespace tml::update {

CheckupAnswer checkup(const settings::SettingsTable& settings, std::string_view serviceUrl,
                      const std::atomic<bool>* cancel) {
  if (serviceUrl.empty()) return CheckupAnswer::noAnswer;
  auto client = net::creathttp(30000, &settings);
  client->setCancelFlag(cancel);
  net::FetchResult answer = client->get(checkupUrl(serviceUrl, settings.get(settings::versionid)));
  if (!answer.ok()) return CheckupAnswer::noAnswer;
  return offersNewVersion(answer.body) ? CheckupAnswer::newVersion : CheckupAnswer::upToDate;
}

CheckupAction checkupAction(CheckupAnswer answer, bool askedByUser) {
  if (answer == CheckupAnswer::newVersion) return CheckupAction::askToUpdate;
  return askedByUser ? CheckupAction::tellUpToDate : CheckupAction::nothing;
}

bool startUpdater(const fs::AppPaths& paths) {
  return startProgram(paths.root(), std::string(kUpdaterProgram)).has_value();
}

UpupResult upup(const UpdaterSetup& setup, settings::SettingsTable& settings,
                const std::atomic<bool>* cancel) {
  UpupResult result;
  if (setup.serviceUrl.empty()) {
    result.detail = "no serviceurl";
    return result;
  }
  auto client = net::creathttp(0, &settings);
  client->setCancelFlag(cancel);
  const std::string askUrl = updaterOfferUrl(setup.serviceUrl, settings.get(settings::upvid));
  net::FetchResult answer = client->get(askUrl);
  if (!answer.ok()) {
    result.detail = askUrl + ": " + std::string(net::statusName(answer.status));
    return result;
  }
  auto offer = parseUpdaterOffer(answer.body);
  if (!offer) {
    result.status = UpupStatus::upToDate;
    return result;
  }
  result.version = offer->version;
  result.status = UpupStatus::refused;
  const std::filesystem::path target = setup.paths.path(kUpdaterProgram);
  // The updater is a program whatever the offer calls it.
  FetchedFile file =
      fetchUpdateFile(*client, offer->url, kUpdaterProgram, true, target, setup.publisher, false, nullptr);
  if (file.failure == RecordFailure::none) file.failure = writeUpdateFile(target, file, &file.detail);
  if (file.failure != RecordFailure::none) {
    result.failure = file.failure;
    result.detail = file.detail;
    return result;
  }
  settings.set(settings::upvid, result.version);
  settings.writesetx(settings::upvid);
  result.status = UpupStatus::installed;
  return result;
}

}  // namespace tml::update
