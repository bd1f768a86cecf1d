/*
 * Builds one page from the input and hands the same bytes to three readers in turn: the FSCR
 * entries for two page numbers, the record walk and the RID block check. The rules are tested on
 * what each reader gives back. A later broken rule overwrites an earlier one, so the text reported
 * is that of the last.
 */
#include "loadpagecheck.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "sqlulbm.h"
#include "sqlulpage.h"
#include "sqlulridder.h"

LoadPageCheck checkLoadPage(const std::uint8_t* data, std::size_t size) {
    LoadPageCheck out;
    if (size == 0) return out;
    const uint32_t pageSize = 4096u << (data[0] & 3);
    // A block of exactly the page: a read past it is seen.
    std::unique_ptr<uint8_t[]> page(new uint8_t[pageSize]);
    std::memset(page.get(), 0, pageSize);
    // The picking byte is skipped. Input longer than the page is cut; a shorter one keeps the
    // zeros behind it.
    std::memcpy(page.get(), data + 1, std::min<std::size_t>(size - 1, pageSize));
    const uint8_t* end = page.get() + pageSize;
    for (uint32_t number : {0u, 500u}) {
        const uint8_t* e = sqlulFscrEntries(page.get(), pageSize, number);
        if (e && (e < page.get() || e + 2 * SQLU_FSCR_GROUP > end)) out.failure = "FSCR entries outside the page";
    }
    uint32_t position = 0, target = 0, last = 0;
    bool first = true;
    const uint8_t* record = nullptr;
    for (int n = 0; n < 300 && sqluNextRecOnPage(page.get(), pageSize, 0, &position, &record, &target) == 0; ++n) {
        const uint32_t length = uint32_t(record[2] | record[3] << 8);
        if (record < page.get() || record + length > end) out.failure = "a record outside the page";
        if (!first && position <= last) out.failure = "the walk does not move on";
        first = false;
        // The next call starts one slot behind the one just found. A position at or below `last`
        // therefore means that the walk stood still or went back.
        last = position++;
        if (n == 299) out.failure = "the walk does not end";
    }
    for (int32_t dlr : {0, 1}) {
        // A start value other than 0 shows whether a refusal really clears the count.
        uint32_t count = 7;
        const int rc = sqluCheckRIDBlock(page.get(), dlr, &count);
        if (rc == 0 && count > (dlr ? SQLU_DLRFILE_ENTRIES : SQLU_RIDFILE_ENTRIES)) out.failure = "a count past the block";
        if (rc != 0 && (rc != SQLU_SQLCODE_INTERNAL || count != 0)) out.failure = "a refused block keeps a count";
    }
    return out;
}
