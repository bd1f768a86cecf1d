// The load request descriptor: built from a load request (its names,
// words, media lists and load parameters), built again with and without
// the reset flag, its names translated, its whole tree through the flat
// form, a received descriptor without names, every allocation of the
// build failed in turn, and the partitioning sub-agent's flags.
#include <gtest/gtest.h>

#include "LdReqDesc.h"
#include "catalogtestutil.h"
#include "kvtfault.h"
#include "parmtestutil.h"
#include "sqluCodePageSection.h"
#include "sqluCrossSection.h"
#include "sqluDataControlInfo.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqluReqDescSection.h"
#include "sqluTableInfo.h"
#include "sqlusPartSA.h"
#include "tableinfofill.h"

namespace {

using cattest::Pool;

// A load request: the triplets before the load parameters, and, with
// `parms`, the load parameters from 45 on.
struct LoadRequest {
    // The request is sized by what it carries: 14 triplets without the load parameters, 166 with
    // them. The table name can be chosen so that two requests can be told apart.
    explicit LoadRequest(bool parms, const char* table = "SALES")
        : r(parms ? 166 : 14, 0) {
        struct sqlca ca {};
        ca.sqlcode = 0;
        memcpy(ca.sqlcaid, "SQLCA   ", 8);
        r.bytes(SQLU_LDREQ_SQLCA, &ca, sizeof ca);
        r.text(SQLU_LDREQ_SCHEMA, "APP");
        r.text(SQLU_LDREQ_TABLE, table);
        r.value<char>(SQLU_LDREQ_ACTION, 'I');
        r.value<uint32_t>(SQLU_LDREQ_WORD_A, 0xA1);
        r.value<uint32_t>(SQLU_LDREQ_WORD_B, 0xB2);
        const uint8_t e[6] = {1, 2, 3, 4, 5, 6};
        r.bytes(SQLU_LDREQ_VALUE_E, e, 6);
        r.value<int16_t>(SQLU_LDREQ_HOME_NODE, 3);
        r.media(SQLU_LDREQ_MEDIA_A, 'C', 1, parmtest::mediaEntries(260, {"/data/a.del"}));
        r.media(SQLU_LDREQ_MEDIA_B, 'P', 1, parmtest::mediaEntries(260, {"/run/p1"}));
        if (parms) {
            // Load parameters are numbered from 45 on, so parameter 3 is triplet 48 and parameter
            // 48 is triplet 93. Both lie beyond the 14 triplets of the short form, which is why
            // they are written only with `parms`.
            r.text(45 + 3, "/tmp/loadwork");
            r.value<char>(45 + 48, '1');
        }
    }
    parmtest::Request r;
};

TEST(LdReqDesc, ALoadRequestBecomesTheDescriptorWithItsMediaAndLoadParameters) {
    Pool p;
    // Taken before anything is built, so the comparison at the end of each pass covers the
    // descriptor, its children and its names.
    const uint64_t before = p.used();
    for (bool parms : {true, false}) {
        LoadRequest req(parms);
        auto* d = p.make<LdReqDesc>();
        // Starts at -1 so that a 0 afterwards was written by the build.
        int32_t code = -1;
        // The return value 1 says that the build completed, and the status comes separately
        // through `code`. Both have to be checked.
        EXPECT_EQ(sqluLdReqDescBuild(d, req.r.get(), nullptr, nullptr, &code, p.pool, 0), 1);
        EXPECT_EQ(code, 0);
        EXPECT_STREQ(d->eyeCatcher, "LdReqDesc");
        EXPECT_STREQ(d->table, "SALES");
        EXPECT_STREQ(d->schema, "APP");
        EXPECT_EQ(d->action, 'I');
        EXPECT_EQ(d->requestWordA, 0xA1u);
        EXPECT_EQ(d->requestWordB, 0xB2u);
        EXPECT_EQ(d->requestValueE[5], 6);
        EXPECT_EQ(d->homeNode, 3);
        EXPECT_NE(d->members, nullptr);
        ASSERT_NE(d->mediaA, nullptr);
        EXPECT_EQ(d->mediaA->mediaType, 'C');
        ASSERT_NE(d->mediaB, nullptr);
        EXPECT_EQ(d->mediaB->mediaType, 'P');
        // Without load parameters in the request the child stays null, so code that reads
        // `loadParms` has to allow for that.
        EXPECT_EQ(d->loadParms != nullptr, parms);
        if (parms) {
            EXPECT_STREQ(d->loadParms->tempPath, "/tmp/loadwork");
        }
        int32_t rc = -1;
        // `release` gives back what the descriptor holds but not its own block, which is freed
        // separately after it. Its return value is 1 on success, with the status in `rc`.
        EXPECT_EQ(d->release(&rc), 1);
        EXPECT_EQ(rc, 0);
        (void)sqlofmblkEx(d);
        EXPECT_EQ(p.used(), before) << parms;
    }
}

TEST(LdReqDesc, ASecondBuildStartsFromClearedMembersOnlyWithTheResetFlag) {
    Pool p;
    auto* d = p.make<LdReqDesc>();
    int32_t code = 0;
    LoadRequest first(true, "FIRST");
    ASSERT_EQ(sqluLdReqDescBuild(d, first.r.get(), nullptr, nullptr, &code, p.pool, 0), 1);
    // The child pointers are kept to show that the second build, without the flag, works in the
    // same children and does not replace them.
    sqluReqDescSection* members = d->members;
    sqluLoadParms* parms = d->loadParms;
    LoadRequest second(true, "SECOND");
    // Without the flag the children are reused and the names kept.
    ASSERT_EQ(sqluLdReqDescBuild(d, second.r.get(), nullptr, nullptr, &code, p.pool, 0), 1);
    EXPECT_EQ(d->members, members);
    EXPECT_EQ(d->loadParms, parms);
    // The second request says SECOND, but a name that is already there is not replaced without the
    // flag. A descriptor used for another table therefore needs the flag.
    EXPECT_STREQ(d->table, "FIRST");
    // With it the build starts over.
    ASSERT_EQ(sqluLdReqDescBuild(d, second.r.get(), nullptr, nullptr, &code, p.pool, 1), 1);
    // The same request as before now takes effect; only the last argument has changed from 0 to 1.
    EXPECT_STREQ(d->table, "SECOND");
    EXPECT_NE(d->members, nullptr);
    p.drop(d);
}

// `ABC` grows by five blanks to eight characters when the code pages differ, as from 1252 to 1208.
// From 1208 to 1208 it stays at three.
TEST(LdReqDesc, AShortSchemaIsPaddedToEightOnlyBetweenDifferentCodePages) {
    Pool p;
    struct Case {
        uint32_t from, to;
        const char* schema;
    } const cases[] = {{1252, 1208, "ABC     "}, {1208, 1208, "ABC"}, {819, 1252, "ABC     "}};
    for (const Case& c : cases) {
        LoadRequest req(false);
        auto* d = p.make<LdReqDesc>();
        int32_t code = 0;
        ASSERT_EQ(sqluLdReqDescBuild(d, req.r.get(), nullptr, nullptr, &code, p.pool, 0), 1);
        EXPECT_STREQ(d->schema, "APP");
        // A schema as a caller gives it: 3 characters and the NUL, in 4
        // bytes of the caller's.
        (void)sqlofmblkEx(d->schema);
        (void)sqlofmblkEx(d->table);
        // The built names have just been freed, so the pointer is cleared before the conversion
        // and the drop can come across it.
        d->table = nullptr;
        char given[] = "ABC";
        d->schema = given;
        // The schema now points at an array on the stack. With 0 here the descriptor does not
        // count the names as its own and has no reason to free them.
        d->namesOwned = 0;
        sqlca ca{};
        EXPECT_EQ(d->convertCodepage(c.from, c.to, &ca), 0);
        EXPECT_STREQ(d->schema, c.schema) << c.from << " " << c.to;
        EXPECT_STREQ(given, "ABC");  // the caller's bytes stay as they were
        // A padded schema is in a new block that the descriptor owns, so the flag becomes 1. An
        // unchanged one is still the caller's array, and the flag stays 0.
        EXPECT_EQ(d->namesOwned, d->schema != given);
        // When nothing was padded the descriptor still points at `given`, so the pointer is
        // cleared before the drop.
        if (d->schema == given) d->schema = nullptr;
        p.drop(d);
    }
}

TEST(LdReqDesc, TheWholeTreeTravelsAndAReceivedDescriptorWithoutNamesHoldsNone) {
    Pool p;
    const uint64_t before = p.used();
    LoadRequest req(true);
    auto* d = p.make<LdReqDesc>();
    int32_t code = 0;
    ASSERT_EQ(sqluLdReqDescBuild(d, req.r.get(), nullptr, nullptr, &code, p.pool, 0), 1);
    // Each optional child is created by hand because the build from the request is not relied on
    // for them. The receiving side has to make its own copy of each one that is present.
    ASSERT_EQ(d->createTableInfo(), 0);
    cattest::fillTableInfo(d->tableInfo);
    ASSERT_EQ(d->createModifiers(), 0);
    d->modifiers->options.anyOrder = 1;
    ASSERT_EQ(d->createCodePages(), 0);
    d->codePages->setMember(SQLU_CP_TARGET, 1208);
    ASSERT_EQ(d->createSort(), 0);
    ASSERT_EQ(d->createCross(), 0);
    d->requestWordD = 1;
    d->requestSqlca.sqlcode = 3107;
    // Starts at -1 so that the 0 asserted below has to come from the round trip.
    int rc = -1;
    auto* r = cattest::roundTrip(p, d, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_STREQ(r->table, "SALES");
    EXPECT_STREQ(r->schema, "APP");
    EXPECT_EQ(r->requestWordD, 1u);
    EXPECT_EQ(r->requestSqlca.sqlcode, 3107);
    // The request set node 3, so the 0 here shows that the receiver keeps its own initial value.
    EXPECT_EQ(r->homeNode, 0);  // not transferred
    ASSERT_NE(r->tableInfo, nullptr);
    EXPECT_EQ(std::string(r->tableInfo->realTableName, 5), "SALES");
    ASSERT_NE(r->tableInfo->genColDefs, nullptr);
    EXPECT_EQ(r->tableInfo->genColDefs->defs.columnCount, 1);
    ASSERT_NE(r->tableInfo->tableNodes, nullptr);
    ASSERT_NE(r->modifiers, nullptr);
    EXPECT_EQ(r->modifiers->options.anyOrder, 1);
    ASSERT_NE(r->codePages, nullptr);
    EXPECT_EQ(r->codePages->member(SQLU_CP_TARGET), 1208);
    ASSERT_NE(r->loadParms, nullptr);
    EXPECT_STREQ(r->loadParms->tempPath, "/tmp/loadwork");
    EXPECT_NE(r->sort, nullptr);
    EXPECT_NE(r->cross, nullptr);
    EXPECT_NE(r->mediaA, nullptr);
    EXPECT_NE(r->members, nullptr);
    p.drop(r);

    // A descriptor without a table name: the receiver allocates none.
    d->table = nullptr;
    auto* bare = cattest::roundTrip(p, d, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(bare->tableLength, 0u);
    EXPECT_EQ(bare->table, nullptr);
    // The schema arrives although the table name is missing, so an absent name must not shift or
    // suppress the one that follows.
    EXPECT_STREQ(bare->schema, "APP");
    p.drop(bare);
    d->table = nullptr;
    p.drop(d);
    EXPECT_GE(p.used(), before);
}

TEST(LdReqDesc, EveryCutOfAStreamIsRefusedAndLeavesNothing) {
    Pool p;
    LoadRequest req(true);
    auto* d = p.make<LdReqDesc>();
    int32_t code = 0;
    ASSERT_EQ(sqluLdReqDescBuild(d, req.r.get(), nullptr, nullptr, &code, p.pool, 0), 1);
    ASSERT_EQ(d->createTableInfo(), 0);
    cattest::fillTableInfo(d->tableInfo);
    const std::vector<unsigned char> bytes = cattest::sent(d);
    // Taken while `d` and its tree still exist, so the comparison in the loop covers only what
    // each receiver allocated.
    const uint64_t before = p.used();
    // Limits the work to about 300 cuts: a stream of 6000 bytes gives a step of 21 and 286 cuts.
    // The added 1 keeps the step above zero for a stream shorter than 300 bytes.
    const size_t step = bytes.size() / 300 + 1;
    // The cuts start with an empty stream and stay below the full size, so a refusal is right for
    // each of them.
    for (size_t cut = 0; cut < bytes.size(); cut += step) {
        auto* r = p.make<LdReqDesc>();
        EXPECT_NE(r->unpack(bytes.data(), cut), 0) << cut;
        // The cursor shows how far the receiver read, and it must not pass the bytes it was given,
        // even when it fails.
        EXPECT_LE(r->readCursor(), cut);
        p.drop(r);
        EXPECT_EQ(p.used(), before) << cut;
    }
    p.drop(d);
}

TEST(LdReqDesc, EveryFailedAllocationOfTheBuildEndsWithTheSqlcaSetAndLeavesNothing) {
    datautiltest::DiagCapture diag;
    Pool p;
    LoadRequest req(true);
    const uint64_t before = p.used();
    int failures = 0;
    // Fails the first allocation, then the second, and so on, until a build completes because it
    // made fewer than `n` allocations. If a build makes 8, passes 1 to 8 fail and pass 9 ends the
    // loop.
    for (unsigned n = 1;; ++n) {
        LdReqDesc* d = nullptr;
        // The descriptor is created before the fault is armed, so allocation 1 is the first one
        // made by the build itself.
        ASSERT_EQ(sqluCreateChild(p.pool, &d), 0);
        int32_t code = -1;
        kvtFaultFailAllocation(n, p.pool, 0);
        const int complete = sqluLdReqDescBuild(d, req.r.get(), nullptr, nullptr, &code, p.pool, 0);
        // The fault is lifted before the descriptor is dropped, so it cannot affect the clean-up
        // or the next pass.
        kvtFaultReset();
        if (complete == 1 && code == 0) {
            p.drop(d);
            EXPECT_EQ(p.used(), before);
            break;
        }
        // The code says only that an sqlca was filled; the error itself is in the descriptor's
        // `requestSqlca`, where a negative SQLCODE is expected.
        EXPECT_EQ(code, SQLU_STATUS_SQLCA_SET) << n;
        EXPECT_LT(d->requestSqlca.sqlcode, 0) << n;
        p.drop(d);
        EXPECT_EQ(p.used(), before) << n;
        ++failures;
        // The loop has no end condition of its own, so this stops it if the build should never
        // complete.
        ASSERT_LT(n, 300u);
    }
    // Guards against a fault that never takes effect: the first build would then complete, and the
    // test would pass without having tried anything.
    EXPECT_GT(failures, 5);
}

// The file type gives the base value, `anyOrder` adds 0x20 and `lobsInFile` adds 0x4. Type 1 with
// both is 2 + 4 + 32 = 38. The base 460 already contains 0x4, so only a case with another file
// type can show the LOB flag.
TEST(LdReqDesc, ThePartitioningSubAgentsFlagsFollowTheFileTypeAndModifiers) {
    datautiltest::DiagCapture diag;
    Pool p;
    struct Case {
        char fileType;
        bool anyOrder, lobs;
        uint32_t flags;
    } const cases[] = {{'1', false, false, 2},   {'4', false, false, 1}, {'5', false, false, 460},
                       {'6', true, false, 460 | 0x20}, {'3', false, false, 0}, {'1', true, true, 2 | 0x4 | 0x20}};
    for (const Case& c : cases) {
        LoadRequest req(true);
        auto* d = p.make<LdReqDesc>();
        int32_t code = 0;
        ASSERT_EQ(sqluLdReqDescBuild(d, req.r.get(), nullptr, nullptr, &code, p.pool, 0), 1);
        d->loadParms->fileType = c.fileType;
        ASSERT_EQ(d->createModifiers(), 0);
        d->modifiers->options.anyOrder = c.anyOrder;
        d->modifiers->options.lobsInFile = c.lobs;
        // The arguments start with the range 1 to 9. The 5 is taken as the new low bound because
        // it is not above 9. The 2 would have fitted the old low bound of 1 and is refused only
        // against the new 5, so the low bound has to be applied first.
        d->loadParms->mppInput->range[0] = 5;
        d->loadParms->mppInput->range[1] = 2;
        auto args = std::make_unique<sqlusPartSAArgs>();
        *args = {};
        args->rangeLow = 1;
        args->rangeHigh = 9;
        EXPECT_EQ(sqluPartSAInitCache(d, 4, nullptr, nullptr, nullptr, nullptr, args.get()), 0);
        EXPECT_EQ(args->partitioningFlags, c.flags) << c.fileType;
        EXPECT_EQ(args->node, 4);
        EXPECT_EQ(args->rangeLow, 5);   // within the high bound
        EXPECT_EQ(args->rangeHigh, 9);  // below the new low bound: kept
        // The arguments hold the descriptor's own modifiers and no copy, so they are usable only
        // as long as the descriptor lives.
        EXPECT_EQ(args->modifiers, d->modifiers);
        EXPECT_EQ(args->numPartKeyColumns, d->tableInfo ? d->tableInfo->numPartKeyColumns : 0);
        p.drop(d);
    }
}

}  // namespace
