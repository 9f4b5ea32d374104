#pragma once

#include <string>
#include <string_view>

namespace tml::net {

enum class FetchStatus {
  ok,
  badAddress,        // not http:// or https://, or not a usable address; nothing was sent
  setupFailed,       // the client's proxy options are unusable; nothing was sent
  connectFailed,     // the host could not be resolved or reached
  proxyFailed,       // the proxy could not be reached or refused us (e.g. wrong password)
  httpError,         // the server answered with a status of 400 or more
  timedOut,          // no byte arrived for the read time-out, or the deadline passed
  tooLarge,          // the decoded body exceeded the client's cap
  tooManyRedirects,  // more redirects than allowed, e.g. a loop
  redirectRefused,   // a redirect to something other than http or https
  cancelled,         // the caller's stop flag was set
  networkError,      // any other transfer failure
};

// A short English name for diagnostics (CLI, tests); never shown as a message.
std::string_view statusName(FetchStatus status);

struct FetchResult {
  FetchStatus status = FetchStatus::networkError;
  long httpStatus = 0;     // the last response's status, 0 when none arrived
  std::string body;        // the body bytes as received (decoded from gzip etc.); empty unless ok
  std::string finalUrl;    // the address after redirects
  std::string detail;      // a short description of a failure, for diagnostics
  std::string retryAfter;  // the Retry-After header of an error answer, as sent; empty when none

  bool ok() const { return status == FetchStatus::ok; }
};

}  // namespace tml::net
