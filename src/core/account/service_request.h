#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/fetch_result.h"

namespace tml::settings {
class SettingsTable;
}

namespace tml::account {

// What a service reply means. Only marker substrings count: "<ok>" wins over
// "<loginfail>"; anything else, an empty reply or a failed request is a failure.
enum class ReplyKind { ok, loginFail, failed };

ReplyKind classifyReply(std::string_view reply);

// Form fields in the order they are sent; names and values in UTF-8.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// The application/x-www-form-urlencoded body the service scripts expect: each
// value converted to GBK and escaped byte by byte (letters and digits stay, a
// blank becomes "+", any other byte "%XX"), names as they are, fields joined
// by "&", and with two or more fields one more "&" at the end. Values are
// escaped here rather than through name=value lines, so a line break or "="
// inside a book name cannot turn into another field.
std::string serviceFormBody(const FormFields& fields);

// The outcome of one service request.
struct ServiceReply {
  net::FetchStatus status = net::FetchStatus::networkError;
  std::string body;  // the reply's bytes as received (GBK); empty unless the request succeeded

  bool answered() const { return status == net::FetchStatus::ok; }
  ReplyKind kind() const { return answered() ? classifyReply(body) : ReplyKind::failed; }
};

// Where and how service requests go: the base URL (ending in "/"), the read
// time-out (30000 ms unless a test shortens it), the proxy options (may be
// null) and a cancel flag (may be null) the caller sets from another thread
// to end a request early. Requests are synchronous, so a window runs them on
// a short-lived worker and keeps processing events meanwhile.
struct ServiceEndpoint {
  std::string baseUrl;
  int timeoutMs = 30000;
  const settings::SettingsTable* settings = nullptr;
  const std::atomic<bool>* cancel = nullptr;
};

// A POST of the fields to baseUrl + script.
ServiceReply postService(const ServiceEndpoint& endpoint, std::string_view script, const FormFields& fields);
// A GET of baseUrl + page.
ServiceReply getService(const ServiceEndpoint& endpoint, std::string_view page);

// The text without CR and LF, as replies are read when they hold a list.
std::string withoutLineBreaks(std::string_view text);

}  // namespace tml::account
