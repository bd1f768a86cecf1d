// Owning holders for the callers of the stand-in (hosts, providers, their
// tests): an interface pointer with its one reference, and a variant that
// is cleared at the end.
#pragma once

#include "oleauto.h"
#include "wbemdefs.h"

namespace kvt::wbem {

template <class T>
class ComRef {
public:
    ComRef() = default;
    explicit ComRef(T* p) : p_(p) {}  // takes the reference p holds
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : p_(other.release()) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = other.release();
        }
        return *this;
    }
    ~ComRef() { reset(); }

    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    // Where a call puts a new reference; the one held before is dropped.
    T** out() {
        reset();
        return &p_;
    }
    // Hands the reference to the caller.
    T* release() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

struct Variant : VARIANT {
    Variant() { VariantInit(this); }
    ~Variant() { VariantClear(this); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

}  // namespace kvt::wbem
