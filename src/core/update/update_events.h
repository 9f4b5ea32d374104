#pragma once

#include <cstdint>
#include <string>

namespace tml::update {

// What the update reports while it runs, on the thread that runs it. The
// updater's window shows these; the command line prints them.
class UpdateEvents {
 public:
  virtual ~UpdateEvents() = default;
  // The status panel's text.
  virtual void statusText(const std::string& text) = 0;
  // The overall bar: files done of all files of the list.
  virtual void overallProgress(int done, int total) = 0;
  // Record `index` (from 0) is being fetched; its file bar starts again.
  virtual void fileStarted(int index, const std::string& name) = 0;
  // The file bar: bytes received of the announced length (0: not announced).
  virtual void fileProgress(std::uint64_t received, std::uint64_t total) = 0;
};

}  // namespace tml::update
