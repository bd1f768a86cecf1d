// The media header's upgrade from older levels and the restore's
// acceptance check, as tables of cases (`ctest -R MediaHeader`).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "imagefixture.h"
#include "mediaaccept.h"

namespace {

using imagefixture::Bytes;

// Checks how media headers of older levels are brought to the current layout, and which headers a
// restore accepts. headerOf turns the fixture's bytes into the header record by copying 512 bytes,
// so its input must be at least that long even when the header's own length is 464. The upgrade
// works on that record in place, and the judge takes it together with an agent block that holds
// the request. The acceptance cases start from an agent and a header that agree, and each row
// changes what its rule is about.
SQLU_MEDIA_HEADER headerOf(const Bytes& bytes) {
    SQLU_MEDIA_HEADER h{};
    std::memcpy(h.bytes, bytes.data(), 512);
    return h;
}

TEST(MediaHeaderUpgrade, EveryLevelReachesTheCurrentLayoutOrIsRefused) {
    struct Case {
        const char* what;
        uint16_t level;
        uint32_t length;
        // Level and length are judged as a pair. 476 is good for 0x800 and 0x900 but not for
        // 0x700, and 504 is good for 0xA00 but not for 0x900.
        bool upgraded;
    } cases[] = {
        {"level 0x600 from 464", 0x0600, 464, true},   {"level 0x600 of another length", 0x0600, 468, false},
        {"level 0x800 from 468", 0x0800, 468, true},   {"level 0x800 from 472", 0x0800, 472, true},
        {"level 0x800 from 476", 0x0800, 476, true},   {"level 0x800 from 464", 0x0800, 464, false},
        {"level 0x900 from 472", 0x0900, 472, true},   {"level 0x900 from 476", 0x0900, 476, true},
        {"level 0x900 from 504", 0x0900, 504, false},  {"level 0x700", 0x0700, 476, false},
        {"level 0x500", 0x0500, 464, false},           {"level 0xA00 from 504", 0x0A00, 504, true},
        {"level 0xB00 from 512", 0x0B00, 512, true},
    };
    for (const Case& c : cases) {
        SQLU_MEDIA_HEADER h = headerOf(imagefixture::oldMediaHeader(c.level, c.length));
        EXPECT_EQ(sqlumUpgradeMediaHeader(&h), c.upgraded) << c.what;
        // A refused header is judged by the return value alone, and its bytes are not looked at.
        if (c.upgraded) {
            EXPECT_EQ(sqluMediaU32(h, KVT_IMG_media_header_length), 512u) << c.what;
            EXPECT_EQ(sqluMediaU32(h, KVT_IMG_media_local1), 0u) << c.what;
            EXPECT_EQ(sqluMediaU32(h, KVT_IMG_media_local2), 0u) << c.what;
        }
    }
}

TEST(MediaHeaderUpgrade, RebuildMovesTheOldFields) {
    // The old bytes are kept aside, because the upgrade overwrites the record and the moves below
    // are checked against them.
    const Bytes old600 = imagefixture::oldMediaHeader(0x0600, 464);
    SQLU_MEDIA_HEADER h = headerOf(old600);
    ASSERT_TRUE(sqlumUpgradeMediaHeader(&h));
    // 448-463 were the old header's; 464-475 the steps zeroed.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(h.bytes[476 + i], old600[448 + i]) << i;
    // The moved block has 28 bytes, 448 to 475, and lands on 476 to 503. The first 16 are old data
    // and these 12 are the zeros put in before the move.
    for (int i = 16; i < 28; ++i) EXPECT_EQ(h.bytes[476 + i], 0) << i;
    // The 272 bytes from 168 to 439 move up by 36, to 204 to 475. That makes room for the longer
    // text fields checked next.
    for (int i = 0; i < 272; ++i) ASSERT_EQ(h.bytes[204 + i], old600[168 + i]) << i;
    // The text has ten characters and fills 150 to 159, so its end relies on the zero at 160. The
    // loop below checks that zero and the seven after it.
    EXPECT_STREQ(reinterpret_cast<const char*>(h.bytes + 150), "IBM-850ABC");
    for (int i = 160; i < 168; ++i) EXPECT_EQ(h.bytes[i], 0) << i;
    EXPECT_STREQ(reinterpret_cast<const char*>(h.bytes + 168), "TERRIT");
    // Everything before the text stays where it was. Bytes 56 and 57 are compared with themselves,
    // which skips them, because the length there changes from 464 (0x1D0) to 512 (0x200).
    for (int i = 0; i < 150; ++i) ASSERT_EQ(h.bytes[i], i == 56 || i == 57 ? h.bytes[i] : old600[i]) << i;

    // A level-0x800 header of 476 bytes goes straight to the rebuild: its
    // bytes 464-475 are kept, not zeroed by the earlier steps.
    const Bytes old800 = imagefixture::oldMediaHeader(0x0800, 476);
    h = headerOf(old800);
    ASSERT_TRUE(sqlumUpgradeMediaHeader(&h));
    // All 28 bytes are compared in one loop here, since the last 12 are the old header's own and
    // not zeros.
    for (int i = 0; i < 28; ++i) EXPECT_EQ(h.bytes[476 + i], old800[448 + i]) << i;
}

struct Accept {
    const char* what;
    std::function<void(imagefixture::HeaderShape&, sqluRestoreRequest&)> change;
    int32_t code;
    // Rows that give no tokens still check them: both must then be empty in the verdict.
    const char* token0 = "";
    const char* token1 = "";
};

// Makes a request that agrees with the fixture's default header, so the row without a change is
// accepted and every refusal comes from what its row alters.
SQLU_BAGT_CB restoreAgent() {
    SQLU_BAGT_CB agent;
    // Copies the eight characters without an end mark.
    std::memcpy(agent.eyecatcher, "SQLURAGT", 8);
    sqluRestoreRequest& r = agent.restore;
    std::strcpy(r.sourceAlias, "SAMPLE");
    std::strcpy(r.targetDbName, "SAMPLE");
    r.targetIdentity = 0x5EED0001;
    return agent;
}

TEST(MediaHeaderAcceptance, EveryRuleOfTheFirstAndLaterMedia) {
    using H = imagefixture::HeaderShape;
    using R = sqluRestoreRequest;
    // Several rows work in pairs. Level 0x0601 passes where 0x0600 does not, yet 0x0801 is
    // refused, so the low bit alone is not enough. requestFlag lifts the refusal of another
    // database but not that of a split-mirror copy. A newer level gives -2514 on the first medium
    // and -2570 on a later one.
    const Accept cases[] = {
        {"the image asked for", [](H&, R&) {}, 0},
        {"an empty time stamp", [](H&, R& r) { r.timestamp[0] = 0; }, 0},
        {"a day's time stamp", [](H&, R& r) { std::strcpy(r.timestamp, "20261228"); }, 0},
        {"another day", [](H&, R& r) { std::strcpy(r.timestamp, "20261229"); }, -2532, "SAMPLE", "20261228104500"},
        {"another alias", [](H& h, R&) { h.aliasName = "OTHER"; }, -2532, "SAMPLE", "20261228104500"},
        {"a newer level", [](H& h, R&) { h.level = 0x0B00; }, -2514},
        {"level 0x800", [](H& h, R&) { h.level = 0x0801; }, -2514},
        {"level 0x600 without its bit", [](H& h, R&) { h.level = 0x0600; }, -2514},
        {"level 0x600", [](H& h, R&) { h.level = 0x0601; }, 0},
        {"an older online image", [](H& h, R&) { h.level = 0x0900; h.imageFlags = 1; }, -2547},
        {"an older table-space image", [](H& h, R&) { h.level = 0x0900; h.imageKind = 3; }, -2547},
        {"another database", [](H& h, R&) { h.identity = 7; }, -2531},
        {"another database, asked for", [](H& h, R& r) { h.identity = 7; r.requestFlag = 1; }, 0},
        {"a split-mirror copy", [](H& h, R& r) { h.imageFlags = 0x10; r.requestFlag = 1; }, -2537},
        {"another catalog node", [](H& h, R&) { h.catalogNode = 3; }, -2551, "3", "0"},
        {"another node", [](H& h, R&) { h.node = 2; }, -2550, "2", "0"},
        {"a table space of a database without roll-forward", [](H&, R& r) { r.restoreType = 4; }, -1260, "SAMPLE",
         "0"},
        {"a table space continuing a chain", [](H&, R& r) { r.restoreType = 4; r.chainContinues = 1; }, 0},
        {"an incremental image, restored plainly", [](H& h, R&) { h.incremental = 0x10; }, -2573},
        {"an incremental image, for its history", [](H& h, R& r) { h.incremental = 0x10; r.restoreType = 5; }, 0},
        {"an image after the chain's target",
         [](H& h, R& r) {
             h.incremental = 0x30;
             r.incrementalBits = 1;
             r.chainContinues = 1;
             // The image is from 10:45 of the same day, so it lies after this midnight. The fields
             // set before it make the restore part of a chain, so the answer is -2574 and not the
             // -2573 of a plain restore.
             std::strcpy(r.chainTargetTimestamp, "20261228000000");
         },
         -2574},
        {"another platform that converts", [](H& h, R&) { h.platform = 23; }, 0},
        {"another platform, a table space", [](H& h, R& r) { h.platform = 23; r.restoreType = 4; r.chainContinues = 1; },
         -2570},
        {"a platform that does not convert", [](H& h, R&) { h.platform = 7; }, -2570},
        {"a later medium", [](H& h, R&) { h.sequence = 2; }, 0},
        {"a later medium of another alias", [](H& h, R&) { h.sequence = 2; h.aliasName = "OTHER"; }, -2532, "SAMPLE",
         "20261228104500"},
        {"a later medium of the further name",
         [](H& h, R& r) {
             h.sequence = 2;
             h.aliasName = "OTHER";
             // The alias OTHER alone would be refused, as the row before this one shows. The
             // further name lets the later medium through.
             std::strcpy(r.furtherDbName, "SAMPLE");
         },
         0},
        {"a later medium of a newer level", [](H& h, R&) { h.sequence = 2; h.level = 0x0B00; }, -2570},
    };
    for (const Accept& c : cases) {
        // A new agent for every row, because an accepted header leaves its copy and the platform
        // mark in it.
        SQLU_BAGT_CB agent = restoreAgent();
        imagefixture::HeaderShape shape;
        shape.length = 512;
        // The change has to come before the header bytes are built from the shape, or it would
        // reach the request alone.
        c.change(shape, agent.restore);
        const SQLU_MEDIA_HEADER header = headerOf(imagefixture::mediaHeader(shape));
        sqlumVerdict verdict;
        EXPECT_EQ(sqlumJudgeMediaHeader(&agent, &header, verdict), c.code) << c.what;
        // The code is given twice, as the return value and in the verdict, and the two must agree.
        EXPECT_EQ(verdict.code, c.code) << c.what;
        EXPECT_STREQ(verdict.tokens[0], c.token0) << c.what;
        EXPECT_STREQ(verdict.tokens[1], c.token1) << c.what;
        const bool copied = std::memcmp(agent.mediaHeader.bytes, header.bytes, 512) == 0;
        // Only an accepted first medium may replace the agent's header. A refused one and an
        // accepted later medium must both leave it alone.
        EXPECT_EQ(copied, c.code == 0 && shape.sequence == 1) << c.what;
        // The mark depends on acceptance too: platform 23 sets it for the whole database, but not
        // in the table-space row that is refused.
        EXPECT_EQ(agent.crossPlatform, c.code == 0 && shape.platform == 23) << c.what;
    }
}

TEST(MediaHeaderAcceptance, DatabaseFlagsAreNoted) {
    SQLU_BAGT_CB agent = restoreAgent();
    imagefixture::HeaderShape shape;
    // The bit does not affect acceptance. It is carried over to the agent, so the test reads it
    // there and not in the verdict.
    shape.dbFlags = 0x20;
    const SQLU_MEDIA_HEADER header = headerOf(imagefixture::mediaHeader(shape));
    sqlumVerdict verdict;
    ASSERT_EQ(sqlumJudgeMediaHeader(&agent, &header, verdict), 0);
    EXPECT_EQ(agent.mirrorFlagsSet, 1);
}

}  // namespace
