// Scope guards for the global switches a routine changes and must put back
// (WindowShadows, BreakCheck, PickColumns, the entry options, ...): the value is
// saved on construction, optionally set, and restored on every way out.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

template <typename T>
class Scoped {
 public:
  explicit Scoped(T& target) : target_(target), saved_(target) {}
  Scoped(T& target, const T& value) : target_(target), saved_(target) { target_ = value; }
  ~Scoped() { target_ = saved_; }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  const T& saved() const { return saved_; }

 private:
  T& target_;
  T saved_;
};

// The same for a fixed array of bytes such as BoxChars.
template <typename T, size_t N>
class ScopedArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit ScopedArray(T (&target)[N]) : target_(target) { std::memcpy(saved_, target, sizeof saved_); }
  ~ScopedArray() { std::memcpy(target_, saved_, sizeof saved_); }
  ScopedArray(const ScopedArray&) = delete;
  ScopedArray& operator=(const ScopedArray&) = delete;
  const T* saved() const { return saved_; }

 private:
  T (&target_)[N];
  T saved_[N];
};
