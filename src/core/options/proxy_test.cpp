#include "options/proxy_test.h"

#include "app/service_address.h"
#include "net/http_client.h"
#include "text/codec.h"

namespace tml::options {

bool testProxy(const OptionsForm& form, std::string_view testUrl, std::string_view marker, int timeoutMs,
               const std::atomic<bool>* cancel) {
  if (testUrl.empty()) return false;
  net::ClientConfig config = net::makeClientConfig(timeoutMs, [&form](settings::Set n) -> std::string {
    switch (n) {
      case settings::Set::useproxy:
        return "1";
      case settings::Set::proxytype:
        return form.proxytype == 1 ? "1" : "0";
      case settings::Set::proxyserver:
        return form.proxyserver;
      case settings::Set::proxyport:
        return form.proxyport;
      case settings::Set::proxyuser:
        return form.proxyuser;
      case settings::Set::proxypass:
        return form.proxypass;
      default:
        return {};
    }
  });
  if (!config.setupError.empty()) return false;
  net::HttpClient client(std::move(config));
  client.setCancelFlag(cancel);
  const net::FetchResult page = client.get(testUrl);
  if (!page.ok()) return false;
  if (marker.empty()) return true;
  return page.body.find(marker) != std::string::npos ||
         page.body.find(text::utf8ToGbk(marker)) != std::string::npos;
}

std::string_view testProxyNotice(const OptionsForm& form, const std::filesystem::path& installIni,
                                 const std::atomic<bool>* cancel) {
  const bool ok = testProxy(form, app::installValue(installIni, "proxytesturl"),
                            app::installValue(installIni, "proxytestmarker"), 30000, cancel);
  return ok ? kProxyTestSucceeded : kProxyTestFailed;
}

}  // namespace tml::options
