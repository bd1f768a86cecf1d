#include "ZQNTMutexSemaphore.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "namedobjects.h"
#include "osdetail.h"
#include "trace.h"
#include "zqcodes.h"

// A recursive lock owned by one thread. A thread that ends while holding it
// leaves it abandoned: the next taker gets it and learns so.
struct ZQNTMutexSemaphore::Core {
    std::mutex mutex;
    std::condition_variable freed;
    std::thread::id owner;  // no thread while free
    unsigned count = 0;     // how often the owner has taken it
    bool abandoned = false;
};

namespace {

constexpr int kCreateAttempts = 4;
constexpr auto kCreateRetryDelay = std::chrono::milliseconds(3000);
constexpr long kWaitAbandoned = 128;  // the wait result that reports an abandoned mutex

using Core = ZQNTMutexSemaphore::Core;

// The locks the calling thread holds; when the thread ends, those it still
// holds are marked abandoned and handed on.
class HeldLocks {
public:
    void add(const std::shared_ptr<Core>& core) { held_.push_back(core); }
    void remove(const Core* core) {
        std::erase_if(held_, [core](const std::weak_ptr<Core>& w) {
            auto c = w.lock();
            return !c || c.get() == core;
        });
    }
    ~HeldLocks() {
        for (auto& weak : held_) {
            auto core = weak.lock();
            if (!core) continue;
            {
                std::lock_guard<std::mutex> lock(core->mutex);
                core->owner = std::thread::id();
                core->count = 0;
                core->abandoned = true;
            }
            core->freed.notify_one();
        }
    }

private:
    std::vector<std::weak_ptr<Core>> held_;
};

thread_local HeldLocks t_held;

}  // namespace

ZQNTMutexSemaphore::ZQNTMutexSemaphore(const ZQSTRING& name) : ZQabsMutexSemaphore(name) {
    BasertTrace trace("ZQNTMutexSemaphore::ZQNTMutexSemaphore");
    (void)Create();  // the outcome is kept in state
}

ZQNTMutexSemaphore::~ZQNTMutexSemaphore() = default;

ZQRC ZQNTMutexSemaphore::Create() {
    BasertTrace trace("ZQNTMutexSemaphore::Create()");
    ZQRC rc;
    if (state == 1) return rc;
    int error = 0;
    if (name.empty()) {
        handle_ = std::make_shared<Core>();
        basertDetail(3, "\tCreated semaphore, handle = ", handleValue(handle_.get()));
    } else {
        const std::string key(name.toAscii());
        basertDetail(3, "\tCreate attempt iteration nbr before loop = ", 0L);
        int attempt = 0;
        for (; attempt < kCreateAttempts; ++attempt) {
            basertDetail(3, "\tCreate attempt iteration nbr = ", static_cast<long>(attempt));
            handle_ = std::static_pointer_cast<Core>(win::openNamedObject(
                win::NamedKind::Mutex, key, [] { return std::make_shared<Core>(); }, error));
            if (handle_) {
                basertDetail(3, "Got the semaphore", handleValue(handle_.get()));
                basertDetail(3, "\tOn try number ", static_cast<long>(attempt));
                break;
            }
            basertDetail(3, " Semaphore was busy! On try nbr ", static_cast<long>(attempt));
            std::this_thread::sleep_for(kCreateRetryDelay);
        }
        // The loop's counter, which a success pushes past the end.
        basertDetail(3, "\tFinisned create attempts, i=",
                     static_cast<long>(handle_ ? kCreateAttempts + 1 : attempt));
    }
    if (handle_) {
        state = 1;
    } else {
        state = 2;
        setFailure(rc, zqcode::kMutexCreate, error, ZQRC::Windows, "ZQNTMutexSemaphore::Create");
        basertDetail(3, "\tFailed to create mutex, rc = ", static_cast<long>(error));
    }
    return rc;
}

ZQRC ZQNTMutexSemaphore::Acquire() {
    BasertTrace trace("ZQNTMutexSemaphore::Acquire()");
    ZQRC rc;
    basertDetail(3, "\tZQNTMutexSemaphore state = ", static_cast<long>(state));
    if (state != 1) {
        setFailure(rc, zqcode::kMutexNotCreated, 0, ZQRC::WhsSrv, "ZQNTMutexSemaphore::Acquire");
        basertDetailSpaced(state == 2 ? "Acquire -> Mutext not created." : "\tMutex not opened");
        return rc;
    }
    Core& core = *handle_;
    basertDetail(3, "\tTrying to acquire semaphore of handle = ", handleValue(&core));
    long waitResult = 0;
    {
        std::unique_lock<std::mutex> lock(core.mutex);
        const auto me = std::this_thread::get_id();
        if (core.owner != me) {
            core.freed.wait(lock, [&] { return core.count == 0; });
            if (core.abandoned) waitResult = kWaitAbandoned;
            core.abandoned = false;
            core.owner = me;
            t_held.add(handle_);
        }
        ++core.count;
    }
    basertDetail(3, "\tAcquired semaphore, dw=", waitResult);
    basertDetail(3, "\tAcquired semaphore of handle = ", handleValue(&core));
    return rc;
}

ZQRC ZQNTMutexSemaphore::Release() {
    BasertTrace trace("ZQNTMutexSemaphore::Release()");
    ZQRC rc;
    basertDetail(3, "\tZQNTMutexSemaphore state = ", static_cast<long>(state));
    basertDetail(3, "\tTry to release semaphore, handle = ", handleValue(handle_.get()));
    int error = EINVAL;  // no lock at all
    if (handle_) {
        Core& core = *handle_;
        std::unique_lock<std::mutex> lock(core.mutex);
        error = core.owner == std::this_thread::get_id() ? 0 : EPERM;
        if (error == 0 && --core.count == 0) {
            core.owner = std::thread::id();
            t_held.remove(&core);
            lock.unlock();
            core.freed.notify_one();
        }
    }
    if (error == 0) {
        state = 1;
    } else {
        setFailure(rc, zqcode::kMutexRelease, error, ZQRC::Windows, "ZQNTMutexSemaphore::Release");
        basertDetail(3, "\tFailed to release mutex, rc = ", static_cast<long>(error));
    }
    return rc;
}
