// ZQNTMutexSemaphore: a ZQabsMutexSemaphore over a recursive, owned lock of
// our own that notices when its holder ends. Internal to basert.
#pragma once

#include <memory>

#include "ZQabsMutexSemaphore.h"

class ZQNTMutexSemaphore : public ZQabsMutexSemaphore {
public:
    explicit ZQNTMutexSemaphore(const ZQSTRING& name);
    ~ZQNTMutexSemaphore() override;

    ZQRC Acquire() override;
    ZQRC Release() override;

    struct Core;  // the lock itself, shared by the objects of one name

protected:
    virtual ZQRC Create();

private:
    std::shared_ptr<Core> handle_;
};
