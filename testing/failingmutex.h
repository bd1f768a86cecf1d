// Test support: a factory whose mutexes can be made to fail, for the paths
// that a lock failure takes. While the factory's `failing` flag is set,
// every Acquire and Release of its mutexes fails with 9015 (mutex not
// created) and changes nothing; otherwise they count like a recursive mutex
// of one thread. Install it with the RAII ReplacedFactory, which puts the
// platform's factory back. ScriptedMutex, put in place of a lock for a
// test, fails its Acquire or its Release on request and counts what its
// users did with it. Needs basert.
#pragma once

#include <atomic>
#include <memory>

#include "ZQabsFactory.h"
#include "ZQabsMutexSemaphore.h"
#include "zqcodes.h"

namespace zqtest {

class FailingMutexFactory : public ZQabsFactory {
public:
    ZQabsMutexSemaphore* CreateMutexSemaphore(const ZQSTRING& name) const override {
        return new Mutex(name, failing);
    }

    // Shared with every mutex the factory made (they must not outlive it).
    std::atomic<bool> failing{false};

private:
    class Mutex : public ZQabsMutexSemaphore {
    public:
        Mutex(const ZQSTRING& name, const std::atomic<bool>& failing)
            : ZQabsMutexSemaphore(name), failing_(failing) {
            state = 1;
        }
        ZQRC Acquire() override {
            if (failing_) return ZQRC(zqcode::kMutexNotCreated);
            ++held_;
            return ZQRC();
        }
        ZQRC Release() override {
            if (failing_ || held_ == 0) return ZQRC(zqcode::kMutexNotCreated);
            --held_;
            return ZQRC();
        }

    private:
        const std::atomic<bool>& failing_;
        int held_ = 0;
    };
};

// A lock of one thread whose Acquire and Release fail on request: a failed
// Acquire changes nothing (9015); a failed Release gives the lock back and
// reports 9012 (secondary code 22, domain 0), as a release whose failure is
// seen only afterwards. A Release without a hold is refused (9015) and
// counted: no user may give back a lock it did not take.
class ScriptedMutex : public ZQabsMutexSemaphore {
public:
    ScriptedMutex() : ZQabsMutexSemaphore(ZQSTRING()) { state = 1; }
    ZQRC Acquire() override {
        if (failAcquire) return ZQRC(zqcode::kMutexNotCreated);
        ++held;
        return ZQRC();
    }
    ZQRC Release() override {
        if (held == 0) {
            ++releasedUnheld;
            return ZQRC(zqcode::kMutexNotCreated);
        }
        --held;
        return failRelease ? ZQRC(9012, 22, ZQRC::Windows) : ZQRC();
    }
    bool failAcquire = false;
    bool failRelease = false;
    int held = 0;
    int releasedUnheld = 0;
};

// Makes the factory the process-wide one for the scope.
class ReplacedFactory {
public:
    explicit ReplacedFactory(ZQabsFactory& factory)
        : before_(ZQabsFactory::ReplaceInstance(&factory)) {}
    ~ReplacedFactory() { ZQabsFactory::ReplaceInstance(before_); }
    ReplacedFactory(const ReplacedFactory&) = delete;
    ReplacedFactory& operator=(const ReplacedFactory&) = delete;

private:
    ZQabsFactory* before_;
};

}  // namespace zqtest
