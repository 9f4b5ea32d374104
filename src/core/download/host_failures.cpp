/*
 * Keeps a map of consecutive unanswered fetches keyed by scheme, host and port in lower case, so
 * recording and the give-up check count the same host the same way.
 */
#include "download/host_failures.h"

namespace tml::download {

std::string hostOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  const std::size_t end = url.find_first_of("/?#", scheme + 3);
  std::string host(url.substr(0, end));
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return host;
}

bool HostFailures::record(std::string_view url, bool answered) {
  int& failures = m_failures[hostOf(url)];
  if (answered) {
    failures = 0;
    return false;
  }
  // Only the fetch that reaches the limit returns true; later failures keep counting but return
  // false.
  return ++failures == kGiveUpAfter;
}

bool HostFailures::givenUp(std::string_view url) const {
  auto it = m_failures.find(hostOf(url));
  return it != m_failures.end() && it->second >= kGiveUpAfter;
}

}  // namespace tml::download
