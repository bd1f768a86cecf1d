// The rules of partiosectionscheck.h.
#include "partiosectionscheck.h"

#include <cstring>

#include "sectiontestclasses.h"
#include "sqlomem.h"
#include "sqlusMiniBMSA.h"
#include "sqlusPrePartSA.h"
#include "sqlusUserExitSA.h"

using sectiontest::MemoryChannel;

namespace {

// Despite the name, 0 counts too: this is the set of answers a transfer may give. Any negative
// code is allowed, whereas a positive one must be among those named.
bool refusal(int rc) {
    return rc == 0 || rc == SQLU_SECTION_RC_NO_NODE || rc == SQLO_NO_MEMORY || rc == SQLO_POOL_LIMIT || rc < 0;
}

// The section of `kind` received from `channel` and ended.
template <class Section, class Check>
void receive(SQLO_MEM_POOL pool, MemoryChannel* channel, PartIOSectionsCheck* out, Check check) {
    // The tree is built in the pool, filled from the channel and ended even when init or transfer
    // fails, because the caller compares the pool's use before and after.
    Section s;
    int rc = s.init(pool);
    if (rc == 0) rc = s.transfer(channel, SQLU_TRANSFER_RECEIVE_DATA);
    out->accepted = rc == 0;
    if (!refusal(rc)) out->failure = "transfer answered " + std::to_string(rc);
    // Contents are looked at only after a complete transfer; a partly received tree is just ended.
    if (rc == 0) check(s, out);
    // A failure to end is recorded only if no earlier rule was broken, so the first cause stays
    // visible.
    if (s.term() != 0 && out->failure.empty()) out->failure = "the tree did not end";
}

void checkPrePart(PrePartRequestDesc& r, PartIOSectionsCheck* out) {
    // Searches the field alone for a terminator, so an unterminated path is found without reading
    // past it.
    if (memchr(r.tempPath, 0, sizeof r.tempPath) == nullptr) out->failure = "the path runs past its field";
    // A missing data source is valid. Calling texts walks the received entries, which lets the
    // sanitizers see a bad read; the result itself is not needed.
    if (r.dataSource) {
        const char* const* names = nullptr;
        (void)r.dataSource->texts(&names);
    }
}

void checkMiniBM(sqlusMiniBMReq& r, PartIOSectionsCheck* out) {
    // An unusable header ends the check here, so the file list is not walked either.
    if (!r.partInfo.usable()) return;
    // A usable header renders within its buffer's growth.
    if (r.partInfo.info.writeHeaderText() != 0 && r.partInfo.info.text == nullptr) out->failure = "no header buffer";
    if (r.files) {
        const char* const* names = nullptr;
        (void)r.files->texts(&names);
    }
}

// The argument text ends inside what arrived; a command path inside its entry.
void checkUserExit(sqlusUserExitReq& r, PartIOSectionsCheck* out) {
    // The range test has to come before the cast to size_t, where a negative length would turn
    // into a huge one and hide an overlong text.
    if (r.textLength < 0 || r.textLength > SQLUS_USEREXIT_MAX_TEXT) out->failure = "an unbounded text was taken";
    else if (r.text && std::strlen(r.text) > std::size_t(r.textLength)) out->failure = "the text runs past its length";
    // A length equal to SQLU_MEDIA_TEXT already fails, since the terminator must fit in the entry
    // as well.
    if (const char* path = r.commandPath(); path && std::strlen(path) >= SQLU_MEDIA_TEXT)
        out->failure = "the command runs past its entry";
}

// Produces the layout that checkPartIOSectionsInput reads: the kind byte, then each sent message
// behind its length, low byte first. A message of 300 bytes is preceded by 2C 01 00 00. If the
// transfer fails, only the kind byte is returned.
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

PartIOSectionsCheck checkPartIOSectionsInput(const std::uint8_t* data, std::size_t size) {
    PartIOSectionsCheck check;
    if (size < 1) return check;
    check.section = data[0] % 5;
    SQLO_MEM_POOL pool = nullptr;
    // Each input gets its own pool, so the byte counts below concern this tree alone.
    if (sqlogmpol2(nullptr, 78, 1 << 24, 0, 0, 0, &pool) != 0) return check.failure = "no pool", check;
    uint64_t limit = 0, before = 0, after = 0;
    (void)sqloGetPoolInfo(pool, &limit, &before);
    {
        MemoryChannel ch;
        for (std::size_t at = 1; at + 4 <= size;) {
            // Masking the top byte keeps the length below 2^31: FF FF FF FF becomes 2147483647,
            // then is cut to the bytes left. A zero length queues an empty message, and the four
            // bytes consumed still move the loop on.
            const std::size_t n = std::size_t(data[at]) | std::size_t(data[at + 1]) << 8 |
                                  std::size_t(data[at + 2]) << 16 | std::size_t(data[at + 3] & 0x7F) << 24;
            at += 4;
            const std::size_t take = n < size - at ? n : size - at;
            ch.toReceive.emplace_back(data + at, data + at + take);
            at += take;
        }
        switch (check.section) {
            case 0: receive<PrePartRequestDesc>(pool, &ch, &check, checkPrePart); break;
            case 1: receive<PrePartReplyDesc>(pool, &ch, &check, [](PrePartReplyDesc&, PartIOSectionsCheck*) {}); break;
            case 2: receive<sqlusMiniBMReq>(pool, &ch, &check, checkMiniBM); break;
            case 3: receive<sqlusMiniBMRep>(pool, &ch, &check, [](sqlusMiniBMRep&, PartIOSectionsCheck*) {}); break;
            default: receive<sqlusUserExitReq>(pool, &ch, &check, checkUserExit); break;
        }
    }
    (void)sqloGetPoolInfo(pool, &limit, &after);
    // Compared after the section has ended but before the pool is released, as the release would
    // hide anything left behind.
    if (after != before) check.failure = "the ended tree left " + std::to_string(after - before) + " bytes";
    (void)sqlofpol(pool);
    return check;
}

std::vector<std::uint8_t> partIOSectionsSample(int section) {
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 78, 1 << 24, 0, 0, 0, &pool) != 0) return {};
    std::vector<std::uint8_t> out;
    if (section == 0) {
        PrePartRequestDesc r;
        // The chain stops at the first step that fails, leaving out empty, and term still runs.
        // The children must exist before the list and node calls that use them.
        if (r.init(pool) == 0 && r.createFileTMod() == 0 && r.createPartNodeList() == 0 && r.createDataSource() == 0 &&
            r.createPreParser2() == 0 && r.createMPPLoadIn() == 0 && r.partNodeList->append(1) == 0 &&
            r.dataSource->initList('C', 2) == 0) {
            // Both entries exist because initList was asked for 2.
            std::strcpy(reinterpret_cast<char*>(r.dataSource->entry(0) + SQLU_MEDIA_NAME_OFFSET), "/data/in.del");
            std::strcpy(reinterpret_cast<char*>(r.dataSource->entry(1) + SQLU_MEDIA_NAME_OFFSET), "/data/in2.del");
            r.index = 1, r.count = 2, r.fileType = '1';
            std::strcpy(r.tempPath, "/tmp/load");
            out = framed(r, 0);
        }
        (void)r.term();
    } else if (section == 1) {
        PrePartReplyDesc r;
        // The comma keeps both the assignment and the framing under the one condition.
        if (r.init(pool) == 0) r.tracker->bytesRead = 12345, out = framed(r, 1);
        (void)r.term();
    } else if (section == 2) {
        sqlusMiniBMReq r;
        if (r.init(pool) == 0 && sqluCreateChild(pool, &r.files) == 0 && sqluCreateChild(pool, &r.output) == 0 &&
            r.files->initList('C', 1) == 0) {
            std::strcpy(reinterpret_cast<char*>(r.files->entry(0) + SQLU_MEDIA_NAME_OFFSET), "/data/out.del");
            r.connections = 2;
            // One key is announced, so only the first descriptor and name are filled.
            r.partInfo.info.keyCount = 1;
            r.partInfo.info.keys[0] = {497, 4};
            std::strcpy(r.partInfo.info.names[0], "ID");
            out = framed(r, 2);
        }
        (void)r.term();
    } else if (section == 3) {
        sqlusMiniBMRep r;
        if (r.init(pool) == 0) r.stats.word = 77, out = framed(r, 3);
        (void)r.term();
    } else {
        sqlusUserExitReq r;
        if (r.init(pool) == 0 && r.setCommand("/opt/transfer/fetch") == 0 &&
            r.setText("--from host:/exports/sales.del --to /run/kvt/pipe0") == 0)
            r.value = 1, out = framed(r, 4);
        (void)r.term();
    }
    (void)sqlofpol(pool);
    // The bytes live in an ordinary vector and not in the pool, so they remain valid after its
    // release.
    return out;
}
