// The rules of sectiontransfercheck.h.
#include "sectiontransfercheck.h"

#include "sectiontestclasses.h"
#include "sqlomem.h"

using namespace sectiontest;

SectionTransferCheck checkSectionTransferInput(const std::uint8_t* data, std::size_t size) {
    SectionTransferCheck check;
    if (size < 1) return check;
    // An even first byte unpacks the rest as one flat run; an odd one plays it through a
    // MemoryChannel as separate messages.
    check.reader = data[0] & 1;
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 78, 1 << 22, 0, 0, 0, &pool) != 0) return check.failure = "no pool", check;
    uint64_t limit = 0, before = 0, after = 0;
    (void)sqloGetPoolInfo(pool, &limit, &before);
    int rc = 0;
    {
        // The inner block destroys the tree and channel before the pool is measured again.
        Root root;
        rc = root.init(pool);
        if (rc == 0 && check.reader == 0) {
            rc = root.unpack(data + 1, size - 1);
            if (rc == 0 && root.readCursor() > size - 1) check.failure = "read past the bytes";
        } else if (rc == 0) {
            MemoryChannel ch;
            // Each message is a little-endian 16-bit length and its bytes. A length of 5 with 3
            // bytes left gives a 3-byte message, and a single trailing byte is ignored.
            for (std::size_t at = 1; at + 2 <= size;) {
                const std::size_t n = std::size_t(data[at]) | std::size_t(data[at + 1]) << 8;
                at += 2;
                const std::size_t take = n < size - at ? n : size - at;
                ch.toReceive.emplace_back(data + at, data + at + take);
                at += take;
            }
            rc = root.transfer(&ch, SQLU_TRANSFER_RECEIVE_DATA);
        }
        // These refusals are proper answers to malformed bytes; another code is a failure.
        if (rc != 0 && rc != kTooLong && rc != SQLU_SECTION_RC_NO_NODE && rc != SQLO_NO_MEMORY &&
            rc != SQLO_POOL_LIMIT)
            check.failure = "transfer answered " + std::to_string(rc);
        check.accepted = rc == 0;
        // Called after a failed receive too, so a half-built tree must also give back its memory.
        if (root.term() != 0) check.failure = "the tree did not end";
    }
    (void)sqloGetPoolInfo(pool, &limit, &after);
    if (after != before) check.failure = "the ended tree left " + std::to_string(after - before) + " bytes";
    (void)sqlofpol(pool);
    return check;
}
