#include "speech/event_loop.h"

namespace tml::speech {

void EventLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
  }
  m_wake.notify_all();
}

void EventLoop::singleShot(std::chrono::milliseconds delay, std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    m_timers.emplace(Clock::now() + delay, std::move(task));
  }
  m_wake.notify_all();
}

void EventLoop::quit() {
  {
    std::lock_guard lock(m_mutex);
    m_quit = true;
  }
  m_wake.notify_all();
}

bool EventLoop::run(std::function<bool()> done, Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(m_mutex);
  m_quit = false;
  while (true) {
    if (m_quit) return true;
    if (done) {
      lock.unlock();
      bool finished = done();
      lock.lock();
      if (finished) return true;
    }
    std::function<void()> task;
    while (!task) {
      if (m_quit) return true;
      auto now = Clock::now();
      if (!m_timers.empty() && m_timers.begin()->first <= now) {
        task = std::move(m_timers.begin()->second);
        m_timers.erase(m_timers.begin());
      } else if (!m_tasks.empty()) {
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
      } else if (now >= deadline) {
        return false;
      } else {
        auto until = m_timers.empty() ? deadline : std::min(deadline, m_timers.begin()->first);
        m_wake.wait_until(lock, until);
      }
    }
    lock.unlock();
    task();
    lock.lock();
  }
}

void LoopEngineEvents::onWord(const SpokenWord& word) {
  m_loop.post([this, word] {
    if (m_observer) m_observer->onWord(word);
    if (m_session) m_session->readvoiceWord(word);
  });
}

void LoopEngineEvents::onEndStream(int stream) {
  m_loop.post([this, stream] {
    if (m_observer) m_observer->onEndStream(stream);
    if (m_session) m_session->readvoiceEndStream(stream);
  });
}

}  // namespace tml::speech
