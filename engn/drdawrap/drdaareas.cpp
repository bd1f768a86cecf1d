#include "drdaareas.h"

namespace drda {

namespace {

size_t align(size_t at, size_t boundary) { return (at + boundary - 1) / boundary * boundary; }

}  // namespace

size_t layoutArea(char* block, int rows, bool statuses, const std::vector<int32_t>& widths) {
    size_t at = sizeof(AreaHeader);
    const size_t statusAt = at;
    if (statuses) at += sizeof(SQLUSMALLINT) * static_cast<size_t>(rows);
    at = align(at, alignof(AreaEntry));
    const size_t entriesAt = at;
    at += sizeof(AreaEntry) * widths.size();
    auto* header = reinterpret_cast<AreaHeader*>(block);
    if (block) {
        header->rows = static_cast<uint16_t>(rows);
        header->current = 0;
        header->columns = static_cast<uint16_t>(widths.size());
        header->status = statuses ? reinterpret_cast<SQLUSMALLINT*>(block + statusAt) : nullptr;
        header->entries = reinterpret_cast<AreaEntry*>(block + entriesAt);
    }
    for (size_t i = 0; i < widths.size(); ++i) {
        at = align(at, 8);
        const size_t indicatorAt = at;
        at += sizeof(SQLLEN) * static_cast<size_t>(rows);
        at = align(at, 8);
        const size_t dataAt = at;
        at += static_cast<size_t>(widths[i] > 0 ? widths[i] : 0) * static_cast<size_t>(rows);
        if (block) {
            header->entries[i].indicator = reinterpret_cast<SQLLEN*>(block + indicatorAt);
            header->entries[i].data = block + dataAt;
            header->entries[i].width = widths[i];
            header->entries[i].column = nullptr;
        }
    }
    return at;
}

uint32_t rowBudget(const std::vector<int32_t>& widths) {
    uint32_t s = 0;
    for (int32_t w : widths) s += static_cast<uint32_t>((w + 3) / 4 * 4 + 8);
    return s;
}

}  // namespace drda
