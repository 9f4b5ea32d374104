#include "app/startup_sequence.h"

namespace tml::app {

void StartupSequence::add(std::string name, std::function<void()> step) {
  m_steps.push_back({std::move(name), std::move(step)});
}

bool StartupSequence::runOnce() {
  if (m_done) return false;
  m_done = true;
  for (auto& step : m_steps)
    if (step.run) step.run();
  return true;
}

std::vector<std::string> StartupSequence::names() const {
  std::vector<std::string> out;
  for (const auto& s : m_steps) out.push_back(s.name);
  return out;
}

}  // namespace tml::app
