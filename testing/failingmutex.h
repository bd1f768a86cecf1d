// Test support: a factory whose mutexes can be made to fail, for the paths
// that a lock failure takes. While the factory's `failing` flag is set,
// every Acquire and Release of its mutexes fails with 9015 (mutex not
// created) and changes nothing; otherwise they count like a recursive mutex
// of one thread. Install it with the RAII ReplacedFactory, which puts the
// platform's factory back. Needs basert.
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
