// The open scans of one directory kind in this process: at most
// SQLE_MAX_SCANS, each a snapshot of the entries taken at its open, named by
// a small handle (1 upward) that every call checks. An entry handed out
// stays valid until the scan is closed, so at least until the next call on
// its handle.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include <string>

#include "outcome.h"
#include "sqle.h"

namespace kvt::app {

template <typename Entry>
class ScanTable {
public:
    // 0 and the new scan's handle, or SQLE_RC_TOO_MANY_SCANS.
    int32_t open(std::vector<Entry> entries, uint16_t& handle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < m_scans.size(); ++i) {
            if (m_scans[i].open) continue;
            m_scans[i] = Scan{true, std::move(entries), 0};
            handle = static_cast<uint16_t>(i + 1);
            return 0;
        }
        return SQLE_RC_TOO_MANY_SCANS;
    }
    // The scan's next entry: SQLE_RC_BAD_SCAN_HANDLE, SQLE_RC_NO_MORE_ENTRIES.
    int32_t next(uint16_t handle, Entry*& entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Scan* scan = find(handle);
        if (!scan) return SQLE_RC_BAD_SCAN_HANDLE;
        if (scan->next == scan->entries.size()) return SQLE_RC_NO_MORE_ENTRIES;
        entry = &scan->entries[scan->next++];
        return 0;
    }
    // The scan's first entry that `matches`: SQLE_RC_BAD_SCAN_HANDLE, or 1
    // when there is none.
    int32_t search(uint16_t handle, const std::function<bool(const Entry&)>& matches, Entry*& entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Scan* scan = find(handle);
        if (!scan) return SQLE_RC_BAD_SCAN_HANDLE;
        for (Entry& candidate : scan->entries)
            if (matches(candidate)) {
                entry = &candidate;
                return 0;
            }
        return 1;
    }
    int32_t close(uint16_t handle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Scan* scan = find(handle);
        if (!scan) return SQLE_RC_BAD_SCAN_HANDLE;
        *scan = Scan{};
        return 0;
    }

private:
    struct Scan {
        bool open = false;
        std::vector<Entry> entries;
        size_t next = 0;
    };
    Scan* find(uint16_t handle) {
        if (handle == 0 || handle > m_scans.size() || !m_scans[handle - 1].open) return nullptr;
        return &m_scans[handle - 1];
    }

    std::mutex m_mutex;
    std::array<Scan, SQLE_MAX_SCANS> m_scans;
};

// The outcome of a scan call: a handle not open names the handle.
inline Outcome scanOutcome(int32_t rc, uint16_t handle) {
    return rc == SQLE_RC_BAD_SCAN_HANDLE ? Outcome(rc, {std::to_string(handle)}) : Outcome(rc);
}

}  // namespace kvt::app
