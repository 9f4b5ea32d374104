#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/client_config.h"
#include "net/fetch_result.h"

namespace tml::settings {
class SettingsTable;
}

namespace tml::net {

// One configured HTTP client. Every request runs on its own libcurl handle
// with its own cookie store, so cookies a server sets live across the
// redirects of that request only. Requests block the calling thread; a
// client belongs to one thread. Idle connections are kept per thread and
// reused by later requests of that thread to the same host.
class HttpClient {
 public:
  explicit HttpClient(ClientConfig config);

  const ClientConfig& config() const { return m_config; }

  // Checked while a request runs; when it becomes true the request ends as
  // cancelled. The flag must outlive the requests; null turns the check off.
  void setCancelFlag(const std::atomic<bool>* flag) { m_cancel = flag; }
  void setMaxBodyBytes(std::size_t bytes) { m_config.maxBodyBytes = bytes; }
  void setDeadlineMs(int ms) { m_config.deadlineMs = ms; }
  // Called on the requesting thread whenever more of a body has arrived: the
  // bytes received so far and the announced length (0 when none was given).
  using ProgressFn = std::function<void(std::uint64_t received, std::uint64_t total)>;
  void setProgress(ProgressFn progress) { m_progress = std::move(progress); }

  // The body's bytes as received; any failure is reported in the result.
  FetchResult get(std::string_view url);
  // A POST of an already encoded body.
  FetchResult post(std::string_view url, std::string_view body, std::string_view contentType);
  // formFields are name=value lines, encoded by encodeForm and posted as
  // application/x-www-form-urlencoded; an empty text makes the request a GET.
  FetchResult postForm(std::string_view url, std::string_view formFields);

  // GET as text for callers that treat every failure as "no answer": the
  // body's bytes unchanged, empty text on any failure.
  std::string getText(std::string_view url);

 private:
  FetchResult perform(std::string_view url, const std::string* postBody, std::string_view contentType);

  ClientConfig m_config;
  const std::atomic<bool>* m_cancel = nullptr;
  ProgressFn m_progress;
};

// A new client set up from the options (proxy entries read now). timeoutMs is
// the read time-out in milliseconds, 30000 when 0 or less. settings may be
// null: no proxy. When the proxy options are unusable the client is still
// made, and every request it makes fails with setupFailed.
std::unique_ptr<HttpClient> creathttp(int timeoutMs, const settings::SettingsTable* settings);
// The same with an overall deadline as well (see FetchLimits).
std::unique_ptr<HttpClient> creathttp(const FetchLimits& limits, const settings::SettingsTable* settings);

// Closes the idle connections the calling thread keeps for reuse.
void closeIdleConnections();

}  // namespace tml::net
