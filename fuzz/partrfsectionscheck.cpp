// The rules of partrfsectionscheck.h.
#include "partrfsectionscheck.h"

#include <cstring>

#include "sectiontestclasses.h"
#include "sqlomem.h"
#include "sqlusLQryCleanUpSA.h"
#include "sqlusReadFileSA.h"

using sectiontest::MemoryChannel;

namespace {

// Holds the answers a transfer may give, success included: 0, the three named codes and any
// negative one.
bool refusal(int rc) {
    return rc == 0 || rc == SQLU_SECTION_RC_NO_NODE || rc == SQLO_NO_MEMORY || rc == SQLO_POOL_LIMIT || rc < 0;
}

// Runs one section through init, receive, check and term. The term call is not conditional, since
// memory left by a failed receive would otherwise show up as a leak in the caller's pool
// comparison.
template <class Section, class Check>
void receive(SQLO_MEM_POOL pool, MemoryChannel* channel, PartRfSectionsCheck* out, Check check) {
    Section s;
    int rc = s.init(pool);
    if (rc == 0) rc = s.transfer(channel, SQLU_TRANSFER_RECEIVE_DATA);
    out->accepted = rc == 0;
    if (!refusal(rc)) out->failure = "transfer answered " + std::to_string(rc);
    if (rc == 0) check(s, out);
    if (s.term() != 0 && out->failure.empty()) out->failure = "the tree did not end";
}

void checkRequest(sqlusReadFileRequest& r, PartRfSectionsCheck* out) {
    // Tests the length that would be served, not the raw length field, which may hold whatever the
    // peer sent.
    if (r.servedLength() > SQLUS_RF_MAX_READ) out->failure = "a read above 1 MiB would be served";
}

void checkReply(sqlusReadFileReply& r, PartRfSectionsCheck* out) {
    // Size comes first, then room: a reply with bytes needs a buffer at least that large, while an
    // empty reply may have no buffer.
    if (r.bytesRead > SQLUS_RF_MAX_READ) out->failure = "a reply above 1 MiB was taken";
    else if (r.bytesRead && (!r.data || r.dataCapacity < r.bytesRead)) out->failure = "the data has no room";
}

// Writes the kind byte and then every sent message behind a four-byte length, low byte first, so
// 65536 bytes are announced as 00 00 01 00. A failed transfer leaves the kind byte alone.
template <class Section>
std::vector<std::uint8_t> framed(Section& s, int kind) {
    MemoryChannel ch;
    std::vector<std::uint8_t> out{std::uint8_t(kind)};
    if (s.transfer(&ch, SQLU_TRANSFER_SEND_DATA) != 0) return out;
    for (const auto& m : ch.dataSent()) {
        for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(m.size() >> shift));
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}

}  // namespace

PartRfSectionsCheck checkPartRfSectionsInput(const std::uint8_t* data, std::size_t size) {
    PartRfSectionsCheck check;
    if (size < 1) return check;
    // The low two bits cover exactly the four sections, so a first byte of 6 picks section 2, the
    // clean-up request.
    check.section = data[0] & 3;
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 78, 1 << 24, 0, 0, 0, &pool) != 0) return check.failure = "no pool", check;
    uint64_t limit = 0, before = 0, after = 0;
    (void)sqloGetPoolInfo(pool, &limit, &before);
    {
        MemoryChannel ch;
        // Fewer than four bytes at the end cannot hold a length and are ignored.
        for (std::size_t at = 1; at + 4 <= size;) {
            const std::size_t n = std::size_t(data[at]) | std::size_t(data[at + 1]) << 8 |
                                  std::size_t(data[at + 2]) << 16 | std::size_t(data[at + 3] & 0x7F) << 24;
            at += 4;
            // A length beyond the input is cut to what remains: 10 announced with 3 left gives a
            // message of 3 bytes.
            const std::size_t take = n < size - at ? n : size - at;
            ch.toReceive.emplace_back(data + at, data + at + take);
            at += take;
        }
        switch (check.section) {
            case 0: receive<sqlusReadFileRequest>(pool, &ch, &check, checkRequest); break;
            case 1: receive<sqlusReadFileReply>(pool, &ch, &check, checkReply); break;
            case 2: receive<sqlusCleanupRequest>(pool, &ch, &check, [](sqlusCleanupRequest&, PartRfSectionsCheck*) {}); break;
            default:
                receive<sqlusRestartStateRequest>(pool, &ch, &check,
                                                  [](sqlusRestartStateRequest&, PartRfSectionsCheck*) {});
                break;
        }
    }
    (void)sqloGetPoolInfo(pool, &limit, &after);
    // Both readings are taken while the pool is alive, with the section already ended, so a
    // difference is memory the tree did not give back.
    if (after != before) check.failure = "the ended tree left " + std::to_string(after - before) + " bytes";
    (void)sqlofpol(pool);
    return check;
}

// Gives one well-formed input per section, which checkPartRfSectionsInput can read directly.
// Values other than 0, 1 and 2 give the restart-state request. The result is empty if the pool or
// init fails.
std::vector<std::uint8_t> partRfSectionsSample(int section) {
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 78, 1 << 24, 0, 0, 0, &pool) != 0) return {};
    std::vector<std::uint8_t> out;
    if (section == 0) {
        sqlusReadFileRequest r;
        if (r.init(pool) == 0) {
            std::strcpy(r.path, "KVTOWNER.PARTED");
            // The length stays under the limit that checkRequest applies.
            r.offset = 4096, r.length = 65536, r.number = SQLUS_RF_QUERY_NUMBER;
            r.poolId = 3, r.objectId = 21, r.fileKind = SQLUS_RF_MSG;
            out = framed(r, 0);
        }
        (void)r.term();
    } else if (section == 1) {
        sqlusReadFileReply r;
        std::uint8_t bytes[300];
        // The pattern wraps after 255: index 256 holds 0 and index 299 holds 43.
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = std::uint8_t(i);
        if (r.init(pool) == 0) {
            // The reply is pointed at the local array, which therefore has to stay in scope until
            // the framing is done.
            r.useBuffer(bytes, sizeof bytes);
            r.bytesRead = sizeof bytes;
            r.info[0] = 1234, r.info[10] = 1, r.tableState = 0x40;
            out = framed(r, 1);
        }
        (void)r.term();
    } else if (section == 2) {
        sqlusCleanupRequest r;
        if (r.init(pool) == 0) {
            r.tableSpaceId = 3, r.tableId = 21;
            // All kinds are set first and one is then replaced; in the other order the loop would
            // overwrite the special value.
            for (std::uint32_t& k : r.kinds) k = 1;
            r.kinds[SQLUS_CU_MSG] = SQLUS_CU_FROM_LOCATION;
            out = framed(r, 2);
        }
        (void)r.term();
    } else {
        sqlusRestartStateRequest r;
        // The commas put the ids and the framing under the same condition, so nothing is sent from
        // a section whose init failed.
        if (r.init(pool) == 0) r.tableSpaceId = 3, r.tableId = 21, out = framed(r, 3);
        (void)r.term();
    }
    (void)sqlofpol(pool);
    return out;
}
