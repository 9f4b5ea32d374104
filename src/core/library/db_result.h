#pragma once

#include <optional>
#include <utility>

namespace tml::library {

// The outcome of one library statement: failed, or succeeded with a value.
// Like std::optional, except that reading the value of a temporary result
// gives a copy rather than a reference into it, so
// `for (auto& c : db.shownChapters(...).value())` does not dangle.
template <class T>
class [[nodiscard]] DbResult {
 public:
  DbResult() = default;
  DbResult(std::nullopt_t) {}
  DbResult(T value) : m_value(std::move(value)) {}

  bool ok() const { return m_value.has_value(); }
  explicit operator bool() const { return ok(); }
  bool has_value() const { return ok(); }

  // Throws std::bad_optional_access on a failed result.
  const T& value() const& { return m_value.value(); }
  T& value() & { return m_value.value(); }
  T value() && { return std::move(m_value.value()); }
  template <class U>
  T value_or(U&& fallback) const& {
    return m_value.value_or(std::forward<U>(fallback));
  }

  const T& operator*() const& { return *m_value; }
  T& operator*() & { return *m_value; }
  T operator*() && { return std::move(*m_value); }
  const T* operator->() const { return &*m_value; }
  T* operator->() { return &*m_value; }

 private:
  std::optional<T> m_value;
};

}  // namespace tml::library
