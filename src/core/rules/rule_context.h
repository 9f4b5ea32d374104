#pragma once

#include <string>

namespace tml::settings {
class SettingsTable;
}

namespace tml::rules {

// The evaluation context of one thread of work (the download worker, one
// search worker, the main thread); never shared between threads.
struct RuleContext {
  // Folder part of the address of the last page this context fetched with
  // base tracking, ending in "/"; "[webpath]" in operands and templates reads it.
  std::string webpath;
  // Proxy entries for the fetches of operator 4; null means no proxy.
  const settings::SettingsTable* settings = nullptr;
};

}  // namespace tml::rules
