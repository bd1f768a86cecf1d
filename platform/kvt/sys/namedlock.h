// The named lock held for the life of a scope, for the layer's own writers
// (the safe writer and its read-modify-write).
#pragma once

#include <cstdint>
#include <string>

#include "kvtnumbers.h"
#include "sqlonlck.h"

namespace kvt {

class NamedLockHold {
public:
    // Waits for the named lock of `target` without a time limit.
    explicit NamedLockHold(const std::string& target) {
        m_rc = sqloNLCKInit(&m_lock, target.c_str());
        if (m_rc == 0 && (m_rc = sqloNLCKLock(&m_lock, SQLO_NLCK_NO_LIMIT)) != 0) sqloNLCKTerm(&m_lock);
    }
    ~NamedLockHold() {
        if (m_rc == 0) sqloNLCKTerm(&m_lock);
    }
    NamedLockHold(const NamedLockHold&) = delete;
    NamedLockHold& operator=(const NamedLockHold&) = delete;

    // 0 when the lock is held, else the reason code of the failure.
    int32_t result() const { return m_rc; }

private:
    SQLO_NLCK m_lock;
    int32_t m_rc;
};

}  // namespace kvt
