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

namespace {

// `value` (below 10^width) as `width` decimal digits with leading zeros,
// as "%.<width>d" writes it.
void appendDigits(std::string& out, uint32_t value, int width) {
    char digits[8];
    for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = char('0' + value % 10);
    out.append(digits, size_t(width));
}

}  // namespace

std::string sqlulViolationText(const sqlulDelRow& row) {
    // Written digit by digit: the phase builds one for every row it removes.
    std::string detail;
    if (!row.links.empty()) {
        detail.reserve(4 + 9 * row.links.size());
        appendDigits(detail, uint32_t(row.links.size() % 10000), 4);
        for (const sqlulDelEntry& e : row.links) {
            appendDigits(detail, uint32_t(e.value % 10000), 4);
            appendDigits(detail, uint32_t(e.reason % 100000), 5);
        }
    }
    // A row two unique indexes refused is named by the first of them.
    const uint32_t index = row.indexIds.empty() ? 0 : uint32_t(row.indexIds.front() % 100000);
    const uint32_t detailLength = uint32_t(detail.size() % 100000);
    std::string text;
    text.reserve(32 + detail.size());
    if (row.links.empty()) {
        text = "00001I00005";
        appendDigits(text, index, 5);
    } else if (row.indexIds.empty()) {
        text = "00001L";
        appendDigits(text, detailLength, 5);
    } else {
        text = "00002I00005";
        appendDigits(text, index, 5);
        text += " : L";
        appendDigits(text, detailLength, 5);
    }
    return text + detail;
}
