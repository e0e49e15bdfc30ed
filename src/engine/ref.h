// Weak references between objects and components. A reference to something destroyed reads as
// none, so "a mover that no longer exists" is simply a null Ref.
#pragma once

#include <memory>
#include <type_traits>

namespace eng {

// Base of everything a Ref can point at: carries the lifetime token the Refs watch.
class Trackable {
 public:
  Trackable() : token_(std::make_shared<char>(0)) {}
  // A copy is a new thing with its own lifetime.
  Trackable(const Trackable&) : token_(std::make_shared<char>(0)) {}
  Trackable& operator=(const Trackable&) { return *this; }
  virtual ~Trackable() = default;
  std::weak_ptr<char> lifetimeToken() const { return token_; }

 private:
  std::shared_ptr<char> token_;
};

class RefBase;

namespace detail {
// While an instantiate() runs, every Ref copied is noted here so it can be pointed at the copy
// of its target afterwards.
void noteCopiedRef(RefBase* ref);
void forgetRef(RefBase* ref);
bool remapActive();
}  // namespace detail

class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(Trackable* t) { assign(t); }
  RefBase(const RefBase& o) : raw_(o.raw_), token_(o.token_) {
    if (detail::remapActive()) detail::noteCopiedRef(this);
  }
  RefBase& operator=(const RefBase& o) {
    raw_ = o.raw_;
    token_ = o.token_;
    return *this;
  }
  ~RefBase() {
    if (detail::remapActive()) detail::forgetRef(this);
  }

  Trackable* rawTarget() const { return token_.expired() ? nullptr : raw_; }
  void assign(Trackable* t) {
    raw_ = t;
    token_ = t ? t->lifetimeToken() : std::weak_ptr<char>{};
  }

 private:
  Trackable* raw_ = nullptr;
  std::weak_ptr<char> token_;
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : RefBase(toTrackable(p)) {}
  Ref(T& p) : RefBase(toTrackable(&p)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : RefBase(toTrackable(static_cast<T*>(o.get()))) {}

  T* get() const { return static_cast<T*>(rawTarget()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return rawTarget() == o.rawTarget();
  }
  void reset() { assign(nullptr); }

 private:
  static Trackable* toTrackable(T* p) { return p ? static_cast<Trackable*>(p) : nullptr; }
};

}  // namespace eng
