// ZQNTEventSemaphore: a ZQabsEventSemaphore over a condition variable, with
// a pulse that wakes only the threads waiting at that moment. Internal to basert.
#pragma once

#include <memory>

#include "ZQabsEventSemaphore.h"

class ZQNTEventSemaphore : public ZQabsEventSemaphore {
public:
    explicit ZQNTEventSemaphore(const ZQSTRING& name);
    ~ZQNTEventSemaphore() override;

    ZQRC Wait(std::uint32_t milliseconds) override;
    ZQRC Signal() override;
    ZQRC SetSignal() override;
    ZQRC ResetSignal() override;

    struct Core;  // the event itself, shared by the objects of one name

protected:
    virtual ZQRC Create();

private:
    // 9018 (secondary 0) for an event that does not exist, else success.
    ZQRC requireCreated(const char* method, const char* line) const;

    std::shared_ptr<Core> handle_;
};
