// The rows of the delete phase from the entries of the two files, and the
// text that tells the exception table why each row was removed.
#include <algorithm>
#include <cstdio>

#include "sqluldel.h"

namespace {

bool byRid(const sqlulDelEntry& a, const sqlulDelEntry& b) {
    return a.rid != b.rid ? a.rid < b.rid : a.value < b.value;
}

}  // namespace

std::vector<sqlulDelRow> sqlulMergeDeleteRows(std::vector<sqlulDelEntry> rids, std::vector<sqlulDelEntry> dlrs) {
    // The index build appends the duplicates of each index in key order,
    // not in row order: both lists are sorted (stable for the DLR entries,
    // whose column order within a row is kept) before they are merged.
    std::sort(rids.begin(), rids.end(), byRid);
    std::stable_sort(dlrs.begin(), dlrs.end(),
                     [](const sqlulDelEntry& a, const sqlulDelEntry& b) { return a.rid < b.rid; });
    std::vector<sqlulDelRow> rows;
    size_t i = 0, j = 0;
    while (i < rids.size() || j < dlrs.size()) {
        const uint32_t next = j >= dlrs.size() ? rids[i].rid
                              : i >= rids.size() ? dlrs[j].rid
                                                 : std::min(rids[i].rid, dlrs[j].rid);
        sqlulDelRow row;
        row.rid = next;
        for (; i < rids.size() && rids[i].rid == next; ++i)
            if (row.indexIds.empty() || row.indexIds.back() != rids[i].value) row.indexIds.push_back(rids[i].value);
        for (; j < dlrs.size() && dlrs[j].rid == next; ++j) row.links.push_back(dlrs[j]);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string sqlulViolationText(const sqlulDelRow& row) {
    std::string detail;
    if (!row.links.empty()) {
        char item[32];
        std::snprintf(item, sizeof item, "%.4d", int(row.links.size() % 10000));
        detail = item;
        for (const sqlulDelEntry& e : row.links) {
            std::snprintf(item, sizeof item, "%.4d%.5d", int(e.value % 10000), int(e.reason % 100000));
            detail += item;
        }
    }
    char head[64];
    // A row two unique indexes refused is named by the first of them.
    const int index = row.indexIds.empty() ? 0 : int(row.indexIds.front() % 100000);
    if (row.links.empty())
        std::snprintf(head, sizeof head, "00001I00005%.5d", index);
    else if (row.indexIds.empty())
        std::snprintf(head, sizeof head, "00001L%.5d", int(detail.size() % 100000));
    else
        std::snprintf(head, sizeof head, "00002I00005%.5d : L%.5d", index, int(detail.size() % 100000));
    return head + detail;
}
