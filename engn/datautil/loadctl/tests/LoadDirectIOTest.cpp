// The load's direct page I/O on a real page store: which objects are
// buffered, the checksum that leaves header bit 0x20 out, reads with the
// failures their caller tolerates, the buffer-pool path and its stop on a
// changed cached page.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "sqluint.h"

namespace {

// Byte offsets in a page: the header byte that holds bit 0x20, and the start of the part that
// buildPage fills with its pattern.
constexpr size_t kFlagByte = 22, kBody = 48;

class LoadDirectIO : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        sqlca ca{};
        KVT_CATALOG* catalog = harness_->database().catalog;
        ASSERT_EQ(kvtCatalogExecute(catalog, "KVTOWNER", "CREATE TABLE DIO (C1 INTEGER)", &ca), 0);
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        uint16_t pool = 0, table = 0;
        ASSERT_EQ(kvtCatalogSnapshotTake(catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "DIO", &pool, &table), 0);
        kvtCatalogSnapshotRelease(snap);
        globals_ = harness_->database().globals;
        // Both pairs of numbers are the same because the data object lives in the table's own
        // table space.
        object_.poolId = object_.tablePoolId = pool;
        object_.objectId = object_.tableObjectId = table;
        object_.kind = SQLB_OBJ_DATA;
        // The descriptor is set up before the allocation, which needs the page size from it.
        ASSERT_EQ(sqlbSetupObjDesc(&object_, globals_), 0);
        // Two pages side by side: the first is the one written, the second takes what is read
        // back.
        ASSERT_EQ(kvtStorageAllocPages(2, object_.pageSize, &pages_), 0);
    }
    void TearDown() override {
        kvtStorageFreePages(pages_);
        harness_.reset();
    }
    // Pages lie pageSize bytes apart, a size taken from the descriptor, so the step is counted in
    // bytes and not in SQLB_PAGE elements.
    uint8_t* bytes(int n = 0) { return reinterpret_cast<uint8_t*>(pages_) + size_t(n) * object_.pageSize; }
    SQLB_PAGE* page(int n = 0) { return reinterpret_cast<SQLB_PAGE*>(bytes(n)); }
    // A load page of object page `n`: both numbers in its header, a body pattern.
    void buildPage(uint32_t n, uint8_t pattern) {
        // The object's page number is first translated to the table space's own, as the header
        // carries both. The page is built in the first buffer, whatever n is.
        uint32_t poolPage = 0;
        ASSERT_EQ(sqlbLoadGetExtent(globals_, &object_, n, &poolPage, nullptr), 0);
        ASSERT_EQ(sqlbpini(page(), &object_, n, poolPage), 0);
        // The fill starts at byte 48, so it leaves the bytes that sqlbpini set in front of it.
        std::memset(bytes() + kBody, pattern, object_.pageSize - kBody);
    }
    zqtest::ScratchFolder scratch_{"loaddirectio"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    SQLB_GLOBALS* globals_ = nullptr;
    SQLB_OBJECT_DESC object_{};
    SQLB_PAGE* pages_ = nullptr;
};

TEST(LoadDirectIOFlags, TheSlotOfAnObjectsKindDecidesOnlyForBufferedObjects) {
    // An object is buffered when its descriptor has the flag and the slot of its kind is set.
    // Index objects use slot 1, those in another table space slot 2, and kind 2 uses slot 3.
    sqluBufferedIOFlags flags{};
    flags.slot[1] = 1;  // index objects of the table's own table space
    flags.slot[3] = 1;  // kind 2
    struct Case {
        uint8_t kind;
        uint32_t descFlags;
        int enabled;
    } cases[] = {
        {.kind = SQLB_OBJ_INDEX, .descFlags = 0, .enabled = 0},  // not buffered, whatever the slots say
        {.kind = SQLB_OBJ_INDEX, .descFlags = SQLB_DESC_BUFFERED_IO, .enabled = 1},
        {.kind = SQLB_OBJ_INDEX | SQLB_OBJ_OTHER_POOL, .descFlags = SQLB_DESC_BUFFERED_IO, .enabled = 0},  // slot 2
        {.kind = 2, .descFlags = SQLB_DESC_BUFFERED_IO, .enabled = 1},
        {.kind = SQLB_OBJ_DATA, .descFlags = SQLB_DESC_BUFFERED_IO, .enabled = 0},
        {.kind = 5, .descFlags = SQLB_DESC_BUFFERED_IO, .enabled = 0},
    };
    // The data object and kind 5 do have the descriptor's flag, but no slot set above belongs to
    // them, so 0 is expected.
    for (const Case& c : cases) {
        SQLB_OBJECT_DESC d{};
        d.kind = c.kind;
        d.flags = c.descFlags;
        EXPECT_EQ(sqluBufferedIOEnabled(nullptr, &d, &flags), c.enabled) << int(c.kind) << " " << c.descFlags;
    }
    // The index object in another table space was refused above; setting its slot is all that
    // changes the answer.
    flags.slot[2] = 1;
    SQLB_OBJECT_DESC other{};
    other.kind = SQLB_OBJ_INDEX | SQLB_OBJ_OTHER_POOL;
    other.flags = SQLB_DESC_BUFFERED_IO;
    EXPECT_EQ(sqluBufferedIOEnabled(nullptr, &other, &flags), 1);
    // Nothing buffered: no completion is waited for (there is no agent to wait on).
    EXPECT_EQ(sqluFlushBufferedIO(nullptr, nullptr, 1, &other, nullptr), 0);
}

TEST_F(LoadDirectIO, APageWithHeaderBit0x20IsChecksummedWithoutItAndKeepsItInTheBuffer) {
    buildPage(0, 0x5A);
    bytes()[kFlagByte] |= 0x20;
    // Once as a plain write and once with the flag that allows an asynchronous one; either way the
    // bit has to be back when the call returns.
    for (uint32_t mode : {0u, uint32_t(SQLU_PAGE_ASYNC_OK)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(sqluDirectWrite(globals_, &object_, page(), mode, nullptr), 0);
        EXPECT_TRUE(bytes()[kFlagByte] & 0x20) << "the caller's buffer has it again";
    }
    // Read into the second buffer, because the first still has the pattern from the write and
    // would prove nothing.
    ASSERT_EQ(sqluDirectRead(globals_, &object_, page(1), 0, 1, SQLB_ADDR_OBJECT, 0, 0), 0) << "the checksum holds";
    EXPECT_FALSE(bytes(1)[kFlagByte] & 0x20) << "written without the bit";
    EXPECT_EQ(bytes(1)[kBody], 0x5A);
}

TEST_F(LoadDirectIO, AReadOfAMissingObjectIsQuietOnlyWhenTolerated) {
    // The descriptor is otherwise a working one, so the failure comes from the object that does
    // not exist.
    SQLB_OBJECT_DESC missing = object_;
    missing.objectId = missing.tableObjectId = 900;
    missing.kind = SQLB_OBJ_INDEX;
    {
        datautiltest::DiagCapture diag;
        // The return code is the same with and without toleration; the flag just keeps the message
        // out of the diagnostics.
        EXPECT_EQ(sqluDirectRead(globals_, &missing, page(), 0, 1, SQLB_ADDR_POOL, 0, SQLU_TOLERATE_NOT_FOUND),
                  SQLO_NOT_FOUND);
        EXPECT_EQ(diag.all().find("sqlbDirectRead failed"), std::string::npos);
    }
    // The first capture ended with its block, so a message found in this one comes from the second
    // read.
    datautiltest::DiagCapture diag;
    EXPECT_EQ(sqluDirectRead(globals_, &missing, page(), 0, 1, SQLB_ADDR_POOL, 0, 0), SQLO_NOT_FOUND);
    EXPECT_NE(diag.all().find("sqlbDirectRead failed"), std::string::npos);
}

TEST_F(LoadDirectIO, TheBufferPoolPathWritesOverACleanCachedPage) {
    // 0x11 goes directly to the store and then 0x22 through the buffer pool, so the byte read at
    // the end tells which of the two the cache holds.
    buildPage(0, 0x11);
    ASSERT_EQ(sqluDirectWrite(globals_, &object_, page(), 0, nullptr), 0);
    buildPage(0, 0x22);
    ASSERT_EQ(sqluDirectWrite(globals_, &object_, page(), SQLU_PAGE_IN_BUFFER_POOL, nullptr), 0);
    SQLB_FIX_REQUEST fix{};
    fix.mode = SQLB_FIX_SHARED;
    fix.option = SQLB_FIX_READ;
    fix.poolPage = SQLB_NO_PAGE;
    fix.poolId = object_.poolId;
    fix.objectId = object_.objectId;
    fix.kind = object_.kind;
    fix.object = object_;
    fix.globals = globals_;
    ASSERT_EQ(sqlbfix(&fix), 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(fix.page)[kBody], 0x22);
    EXPECT_EQ(kvtStoragePageDirty(&fix), 1) << "changed in the cache, written back later";
    // The page is unfixed last, since its bytes and its changed state are read while it is fixed.
    EXPECT_EQ(sqlbufix(&fix, 0, 1), 0);
}

// The end of an array-input load takes its callback record out of the
// agent's chain wherever it stands, frees it and clears the block.
TEST_F(LoadDirectIO, TheArrayInputCleanupUnchainsTheLoadsCallbackRecordAndClearsTheBlock) {
    harness_->run([&](sqle_agent_privatecb*) {
        SQLO_STATIC_DATA* data = sqlo_get_static_data();
        ASSERT_NE(data, nullptr);
        // The chain is about to hold records of this stack frame, so the agent's own head is saved
        // and put back before the lambda ends.
        void* const saved = data->callbackChainHead;
        SQLE_CALLBACK_RECORD application{}, later{};
        for (bool inFront : {false, true}) {
            SCOPED_TRACE(inFront);
            void* block = nullptr;
            // The record comes from the engine's allocator because the cleanup frees it; its two
            // neighbours live on the stack and must just be relinked.
            ASSERT_EQ(sqlogmblk(nullptr, sizeof(SQLE_CALLBACK_RECORD), 0, &block), 0);
            auto* record = static_cast<SQLE_CALLBACK_RECORD*>(block);
            *record = SQLE_CALLBACK_RECORD{};
            // Two chains are tried: record, application and later, record, application. In the
            // first the head itself has to move, in the second the link of the record in front.
            record->next = &application;
            later.next = record;
            data->callbackChainHead = inFront ? static_cast<void*>(&later) : record;
            sqlu_loadapi_load_cb cb{};
            // These fields are not zero, so the comparison with an empty block below has something
            // to find if the clear leaves them.
            cb.arrayCallback = record;
            cb.poolId = 3;
            cb.uniqueToken[0] = 'L';
            sqluLoadAPICBCleanup(&cb);
            if (inFront) {
                EXPECT_EQ(data->callbackChainHead, &later);
                EXPECT_EQ(later.next, &application);
            } else {
                EXPECT_EQ(data->callbackChainHead, &application);
            }
            const sqlu_loadapi_load_cb cleared{};
            EXPECT_EQ(std::memcmp(&cb, &cleared, sizeof cb), 0);
        }
        sqlu_loadapi_load_cb none{};
        sqluLoadAPICBCleanup(&none);  // no record: only the clear
        sqluLoadAPICBCleanup(nullptr);
        data->callbackChainHead = saved;
    });
}

using LoadDirectIODeathTest = LoadDirectIO;

TEST_F(LoadDirectIODeathTest, OverwritingAChangedCachedPageStopsTheEngine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    buildPage(0, 0x11);
    ASSERT_EQ(sqluDirectWrite(globals_, &object_, page(), 0, nullptr), 0);
    // The page is clean after the direct write, so this call succeeds and leaves the cached copy
    // changed. The same call again would overwrite that change, and there the engine stops.
    ASSERT_EQ(sqluDirectWrite(globals_, &object_, page(), SQLU_PAGE_IN_BUFFER_POOL, nullptr), 0);  // now dirty
    // The statement runs in a child process, so this test's own engine survives and TearDown can
    // end it as usual.
    EXPECT_DEATH((void)sqluDirectWrite(globals_, &object_, page(), SQLU_PAGE_IN_BUFFER_POOL, nullptr),
                 "Dirty page fixed by load");
}

}  // namespace
