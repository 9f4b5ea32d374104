#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tml::download {

// The host part of an address, for telling hosts apart: scheme, host and
// port in lower case ("http://p.q:81"); empty when the address has none.
std::string hostOf(std::string_view url);

// Consecutive fetches per host within one job that got no answer. A host
// that does not answer costs a full time-out per chapter (hours for a long
// book), so after kGiveUpAfter such fetches in a row the job leaves its other
// chapters on that host blank at once; the next update tries again.
class HostFailures {
 public:
  static constexpr int kGiveUpAfter = 5;

  // Records whether the host of url answered a fetch. True when this fetch
  // makes the job give the host up.
  bool record(std::string_view url, bool answered);
  bool givenUp(std::string_view url) const;

 private:
  std::map<std::string, int, std::less<>> m_failures;
};

}  // namespace tml::download
