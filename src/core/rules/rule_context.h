#pragma once

#include <atomic>
#include <string>

#include "net/page_fetch.h"

namespace tml::rules {

// How rule work ended. An operation that gives up leaves the text as it was
// before it, as a faulty expression does, and the program goes on; the text
// is then not the one the rule describes, which a caller that keeps results
// (a chapter download) must know.
enum class RuleOutcome {
  Complete,
  // A search, a replacement or a result passed its limits (work, size).
  LimitHit,
  // The stop flag was set while an operation ran.
  Stopped,
};

// The evaluation context of one thread of work (the download worker, one
// search worker, the main thread); never shared between threads.
struct RuleContext {
  // Folder part of the address of the last page this context fetched with
  // base tracking, ending in "/"; "[webpath]" in operands and templates reads it.
  std::string webpath;
  // Proxy entries for the fetches of operator 4; null means no proxy.
  const settings::SettingsTable* settings = nullptr;
  // Set by another thread to make rule work give up soon (a worker's stop).
  const std::atomic<bool>* stop = nullptr;
  // Set by another thread to end a fetch at once (the owner shutting down);
  // a stop alone lets a fetch finish.
  const std::atomic<bool>* cancel = nullptr;
  // Time-outs of the fetches made for this context.
  net::FetchLimits fetchLimits{};
  // The worst outcome since the caller last reset it: operations only ever
  // raise it, so a caller resets it before the work it wants to judge.
  RuleOutcome outcome = RuleOutcome::Complete;

  // A page fetch for this context: its proxy, limits and cancel flag, with
  // base tracking into webpath.
  net::FetchOptions pageFetch() {
    net::FetchOptions options;
    options.limits = fetchLimits;
    options.settings = settings;
    options.cancel = cancel;
    options.base = &webpath;
    return options;
  }

  bool stopRequested() const { return stop && stop->load(std::memory_order_relaxed); }
  // Records that an operation gave up: Stopped when the stop flag is set.
  void gaveUp() {
    RuleOutcome o = stopRequested() ? RuleOutcome::Stopped : RuleOutcome::LimitHit;
    if (o > outcome) outcome = o;
  }
};

}  // namespace tml::rules
