#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tml::app {

// The deferred start-up steps that the first tick of the main window's timer
// runs, in the order they were added. Each feature adds its own step; the
// sequence runs once.
class StartupSequence {
 public:
  void add(std::string name, std::function<void()> step);
  // Runs every step once, in order; later calls do nothing. Returns whether
  // this call ran them.
  bool runOnce();
  bool done() const { return m_done; }
  std::vector<std::string> names() const;

 private:
  struct Step {
    std::string name;
    std::function<void()> run;
  };
  std::vector<Step> m_steps;
  bool m_done = false;
};

}  // namespace tml::app
