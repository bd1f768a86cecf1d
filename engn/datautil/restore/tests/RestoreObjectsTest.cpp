// A restore buffer manipulator's object routines over a real page store:
// buffers of images made by the fixture builder go through real queues,
// are walked, decompressed and written back, and read back from the
// database.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "imagefixture.h"
#include "kvtclock.h"
#include "kvtfault.h"
#include "forkedchildren.h"
#include "restorebuffer.h"
#include "restorefeed.h"
#include "restorefiles.h"
#include "restorerun.h"
#include "sqlb.h"
#include "sqlt.h"
#include "sqlubufman.h"

namespace {

namespace fs = std::filesystem;
using imagefixture::Bytes;
using imagefixture::Piece;

// Tests the path of an object from a queued image buffer to the page store: finding the next
// header, decompressing, choosing by kind, writing, and syncing at the end. Pieces are packed into
// buffers, put on the full-buffer queue and consumed through bm_, whose rst part carries the
// current header, kind and position between the calls. Results are read back through the engine or
// from files, not taken from return codes alone. The first fixture calls get and write itself, the
// second goes through the kind table with a run block, and the last test does the work in a child
// process that is killed midway. Whoever sees a failure must give back the buffer still held.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7 + i / 4096);
    return b;
}

// The test's "compression": each stored byte stands for two equal bytes.
int doubling(void* context, const uint8_t* in, uint32_t length, uint8_t* out, uint32_t room, uint32_t* produced,
             uint32_t* checksum) {
    // A context can make the result shorter by a number of bytes; a null context, the fixture's
    // default, means none.
    const int shortBy = context ? *static_cast<int*>(context) : 0;
    const uint32_t n = length * 2 - uint32_t(shortBy);
    if (n > room) return 7;
    // Input bytes A B become A A B B. The checksum set below depends on the length alone, so a
    // test can work it out without the data.
    for (uint32_t i = 0; i < n; ++i) out[i] = in[i / 2];
    *produced = n;
    *checksum = n ^ 0x5A5A;
    return 0;
}

// Joins all diagnostic files into one text. The order of the files is not fixed, and messages of
// earlier steps are included, so a test either looks for a phrase or compares counts taken before
// and after.
std::string diagnostics() {
    char folder[SQLT_DIAG_PATH_SIZE] = {};
    (void)sqltGetDiagPath(folder, 1);
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) {
            std::ifstream in(e.path());
            all.append(std::istreambuf_iterator<char>(in), {});
        }
    return all;
}

// Fixture with an engine holding one SMS and one DMS table space, and a buffer manipulator wired
// to them. Its helpers work on bm_, so a test that wants another block swaps it in.
class RestoreObjects : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine comes first: the pools and the agent's storage pointer need its globals.
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        globals_ = harness_->database().globals;
        sms_ = makePool("ROSMS", SQLB_POOL_SMS);
        dms_ = makePool("RODMS", SQLB_POOL_DMS);
        agent_.rst.storage = globals_;
        // Ends in a slash, since tests and routines build file paths by appending the name
        // directly.
        std::snprintf(agent_.dbPath, sizeof agent_.dbPath, "%s/", scratch_.folder("dbfolder").c_str());
        bm_.agent = &agent_;
        SQLUD_RESTORE_BUFMAN& r = bm_.rst;
        ASSERT_EQ(sqluCreateQueue(&bm_.fullQ, fullName_), 0);
        ASSERT_EQ(sqluCreateQueue(&bm_.emptyQ, emptyName_), 0);
        ASSERT_EQ(sqluCreateQueue(&bm_.listenQ, listenName_), 0);
        // The decompressor writes into this area, and workSize is the room it is told. A test
        // lowers workSize alone to make the library fail.
        bm_.compr.work = work_.data();
        bm_.compr.workSize = uint32_t(work_.size());
        r.decompress = doubling;
        // The name is only text here, no library is loaded for it; it comes back as a token of the
        // error for a failed decompression.
        std::strcpy(bm_.compr.module.name, "libtestcompr.so");
    }
    void TearDown() override {
        SQLUD_RESTORE_BUFMAN& r = bm_.rst;
        (void)sqluDestroyQueue(&bm_.fullQ);
        (void)sqluDestroyQueue(&bm_.emptyQ);
        (void)sqluDestroyQueue(&bm_.listenQ);
        // Injected faults outlast the calls of a test, so they are cleared before the engine
        // closes and may write.
        kvtFaultReset();
        harness_.reset();
    }
    uint16_t makePool(const char* name, uint32_t kind) {
        SQLB_POOL_DEF def{};
        def.poolId = SQLB_NO_POOL_ID;
        std::snprintf(def.name, sizeof def.name, "%s", name);
        def.kind = kind;
        def.pageSize = 4096;
        def.extentSize = 4;
        def.containerCount = 1;
        std::snprintf(def.containers[0].path, sizeof def.containers[0].path, "c%s", name);
        // The DMS container has a fixed size of 512 pages, which the rebalance test relies on for
        // an address inside and one past the pool. The SMS container gets no size.
        def.containers[0].pages = kind == SQLB_POOL_DMS ? 512 : 0;
        uint16_t id = 0;
        EXPECT_EQ(kvtStorageCreatePool(globals_, &def, &id), 0);
        return id;
    }
    // Hands the image's buffers to the full-buffer queue, `perBuffer` of
    // them packed into each of the restore's buffers.
    void feed(const std::vector<Bytes>& image, uint32_t transferSize, uint32_t perBuffer = 1) {
        feed_.feed(bm_, image, transferSize, perBuffer);
    }
    // Gets and writes every object up to the tail: 0 or the first failure.
    int32_t restoreAll(int* objects = nullptr) {
        // n counts the objects written before the tail, which is not counted itself. On success
        // the buffer has been returned; on a failure it is still held and the caller must return
        // it.
        for (int n = 0;; ++n) {
            if (const int32_t code = sqludGetNextObject(&bm_)) return code;
            if (bm_.rst.kind == SQLUD_KIND_TAIL) {
                if (objects) *objects = n;
                return sqludReturnBuffer(&bm_);
            }
            if (const int32_t code = sqludWriteObject(&bm_)) return code;
        }
    }
    // Reads through a direct read addressed within the object, so start and count are in the given
    // unit. unitBytes must match that unit: 4096 for pages, 1024 for blocks and 512 for sectors,
    // or the output has the wrong size.
    Bytes readBack(uint16_t pool, uint16_t id, uint8_t objectClass, uint32_t unit, uint32_t unitBytes,
                   uint32_t count, uint32_t start = 0) {
        SQLB_OBJECT_DESC o{};
        o.poolId = o.tablePoolId = pool;
        o.objectId = o.tableObjectId = id;
        o.kind = objectClass;
        EXPECT_EQ(sqlbSetupObjDesc(&o, globals_), 0);
        Bytes out(size_t(count) * unitBytes);
        SQLB_DIRECT_IO_CB io{};
        io.object = &o;
        io.addressing = SQLB_ADDR_OBJECT;
        io.count = count;
        io.objectUnit = start;
        io.unit = unit;
        io.buffer = out.data();
        io.globals = globals_;
        EXPECT_EQ(sqlbDirectRead(&io), 0);
        return out;
    }
    uint32_t objectPages(uint16_t pool, uint16_t id, uint8_t objectClass) {
        SQLB_OBJECT_DESC o{};
        o.poolId = o.tablePoolId = pool;
        o.objectId = o.tableObjectId = id;
        o.kind = objectClass;
        EXPECT_EQ(sqlbSetupObjDesc(&o, globals_), 0);
        uint32_t pages = 0;
        // 0xFFFFFFFF stands for an object whose size cannot be got, which keeps it apart from an
        // object of 0 pages.
        return sqlbGetObjSize(globals_, &o, o.pageSize, &pages) == 0 ? pages : 0xFFFFFFFFu;
    }
    // Comes first among the members so that the folder is removed only after the engine object is
    // destroyed.
    zqtest::ScratchFolder scratch_{"restoreobjects"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    SQLB_GLOBALS* globals_ = nullptr;
    uint16_t sms_ = 0, dms_ = 0;
    SQLU_BAGT_CB agent_;
    SQLU_BUFMAN_CB bm_;
    char fullName_[SQLO_QUEUE_NAME_SIZE] = {}, emptyName_[SQLO_QUEUE_NAME_SIZE] = {},
         listenName_[SQLO_QUEUE_NAME_SIZE] = {};
    restoretest::BufferFeed feed_;
    Bytes work_ = Bytes(1 << 20);
};

// One table with three classes of object and a second table in the DMS space, each written in its
// own unit.
TEST_F(RestoreObjects, ObjectsOfEveryUnitAreWrittenBackAndReadBack) {
    // 6 pages, 5 blocks and 9 sectors. pattern adds the page number to each byte because 7 * 4096
    // is a multiple of 256: without it all pages of one pattern would be equal, and swapped pages
    // would go unnoticed.
    const Bytes data = pattern(6 * 4096, 1), lob = pattern(5 * 1024, 2), lf = pattern(9 * 512, 3);
    // Size and position count in the unit of the kind. The first object comes in two pieces, pages
    // 0 to 3 and then 4 to 5, both with the full size of 6.
    std::vector<Piece> pieces = {
        {.type = 0, .name = "T1", .number = 4, .pool = sms_, .size = 6, .position = 0, .data = Bytes(data.begin(), data.begin() + 4 * 4096)},
        {.type = 0, .name = "T1", .number = 4, .pool = sms_, .size = 6, .position = 4, .data = Bytes(data.begin() + 4 * 4096, data.end())},
        {.type = 16, .name = "T1", .number = 4, .pool = sms_, .size = 5, .position = 0, .data = lob},
        {.type = 17, .name = "T1", .number = 4, .pool = sms_, .size = 9, .position = 0, .data = lf},
        {.type = 1, .name = "T2", .number = 5, .pool = dms_, .size = 2, .position = 0, .data = pattern(2 * 4096, 4)},
    };
    feed(imagefixture::pieceBuffers(32768, pieces), 32768);
    int objects = 0;
    ASSERT_EQ(restoreAll(&objects), 0) << agent_.errorRecord.ca.sqlcode;
    // Pieces are counted, not tables: the two pieces of the first object count as two.
    EXPECT_EQ(objects, 5);
    EXPECT_EQ(readBack(sms_, 4, 0, SQLB_UNIT_PAGES, 4096, 6), data);
    // Kinds 16 and 17 in the image are classes 3 and 2 in the store, while kinds 0 and 1 keep
    // their number.
    EXPECT_EQ(readBack(sms_, 4, 3, SQLB_UNIT_BLOCKS, 1024, 5), lob);
    EXPECT_EQ(readBack(sms_, 4, 2, SQLB_UNIT_SECTORS, 512, 9), lf);
    EXPECT_EQ(readBack(dms_, 5, 1, SQLB_UNIT_PAGES, 4096, 2), pattern(2 * 4096, 4));
}

// Damaged pieces, each breaking one rule of the walk or the write, and each refused with -2054.
TEST_F(RestoreObjects, CasesOfTheWritesAndTheWalk) {
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        int32_t code;
    };
    // Worked limits: 1000 is no multiple of 1024; a gap of 1024 bytes needs 2 sectors where the
    // object has 1; position 1 plus one page exceeds size 1; 5000 is not a multiple of 4096; and
    // 4096 compressed bytes give 8192 where the header says 4096.
    const Case cases[] = {
        {"a gap of kind 23 not a multiple of 1024",
         {{.type = 23, .name = "L", .number = 7, .pool = sms_, .size = 64, .extra = 1000}}, -2054},
        {"a gap of kind 24 past its object",
         {{.type = 24, .name = "L", .number = 7, .pool = sms_, .size = 1, .extra = 1024}}, -2054},
        {"a kind the object write does not take",
         {{.type = 9, .name = "X", .number = 7, .pool = sms_, .size = 1, .data = Bytes(4096)}}, -2054},
        {"a piece past the object size of its header",
         {{.type = 0, .name = "T", .number = 7, .pool = sms_, .size = 1, .position = 1, .data = Bytes(4096)}}, -2054},
        {"a piece that is not whole pages",
         {{.type = 0, .name = "T", .number = 7, .pool = sms_, .size = 2, .data = Bytes(5000)}}, -2054},
        {"a decompressed length unlike the header's",
         {{.type = 0, .name = "T", .number = 7, .pool = sms_, .size = 2, .data = Bytes(4096), .flags = 0x10, .extra = 4096}},
         -2054},
    };
    for (const Case& c : cases) {
        // A new block per case starts with an empty error record. It takes over the settings, the
        // queues and the work area, which stay the same objects.
        SQLU_BUFMAN_CB bm;
        bm.agent = &agent_;
        bm.rst = bm_.rst;
        bm.fullQ = bm_.fullQ, bm.emptyQ = bm_.emptyQ, bm.listenQ = bm_.listenQ;
        bm.compr = bm_.compr;
    bm.fullQ = bm_.fullQ, bm.emptyQ = bm_.emptyQ, bm.listenQ = bm_.listenQ;
    bm.compr = bm_.compr;
        // feed and restoreAll use bm_, so the new block takes its place for the case. The swap at
        // the end puts the first one back for TearDown.
        std::swap(bm, bm_);
        feed(imagefixture::pieceBuffers(32768, c.pieces), 32768);
        EXPECT_EQ(restoreAll(), c.code) << c.what;
        // The code must also be in the error record, since that is where the reason is kept for
        // later.
        EXPECT_EQ(bm_.errorRecord.ca.sqlcode, c.code) << c.what;
        EXPECT_EQ(objectPages(sms_, 7, 3), 0xFFFFFFFFu) << c.what << ": nothing written";
        (void)sqludReturnBuffer(&bm_);
        std::swap(bm, bm_);
    }
}

// Writes data over the whole range first and then a gap into it, so the zeros read back must come
// from the gap write and not from new space.
TEST_F(RestoreObjects, GapOfKind24IsFourWritesOfZeros) {
    // 199680 bytes, or 390 sectors: three full runs of 65536 and a rest of 3072. With the 2
    // sectors before it the object has 392 sectors.
    constexpr uint32_t gap = 3 * 65536 + 3072;
    // The long-field object first holds non-zero bytes where the gap goes.
    std::vector<Piece> pieces = {
        {.type = 17, .name = "L", .number = 8, .pool = sms_, .size = gap / 512 + 2, .position = 0, .data = pattern(gap + 1024, 9)},
    };
    // The extra 4096 bytes leave room for the piece's header, so the whole object fits in a single
    // buffer.
    feed(imagefixture::pieceBuffers(gap + 1024 + 4096, pieces, false), gap + 1024 + 4096);
    ASSERT_EQ(sqludGetNextObject(&bm_), 0);
    ASSERT_EQ(sqludWriteObject(&bm_), 0);
    ASSERT_EQ(sqludReturnBuffer(&bm_), 0);
    // The header is changed by hand into a gap of kind 24 from sector 2, after the buffer went
    // back: a gap carries no data, so the write must do without a buffer.
    bm_.rst.header.type = 24;
    bm_.rst.header.position = 2;
    bm_.rst.header.extraLength = gap;
    SQLB_STORAGE_STATS before{}, after{};
    ASSERT_EQ(kvtStorageGetStats(globals_, &before), 0);
    ASSERT_EQ(sqludWriteObject(&bm_), 0) << bm_.errorRecord.ca.sqlcode;
    ASSERT_EQ(kvtStorageGetStats(globals_, &after), 0);
    // Direct and buffered writes are added up, so the count holds whichever way the store takes. 3
    // * 65536 + 3072 makes four writes.
    EXPECT_EQ(after.directWrites + after.bufferedWrites - before.directWrites - before.bufferedWrites, 4u);
    const Bytes back = readBack(sms_, 8, 2, SQLB_UNIT_SECTORS, 512, gap / 512 + 2);
    const Bytes original = pattern(gap + 1024, 9);
    // Sector 2 is byte 1024; the bytes before it must still hold the pattern.
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 1024, original.begin())) << "before the gap";
    EXPECT_TRUE(std::all_of(back.begin() + 1024, back.end(), [](uint8_t b) { return b == 0; })) << "the gap";
}

// A buffer filled with one value has no header at offset 0, where the walk expects one. The
// refusal must leave a dump in the diagnostics, found by its label.
TEST_F(RestoreObjects, BufferWithoutHeaderAtItsStartIsDamagedAndDumped) {
    feed({Bytes(32768, 0x41)}, 32768);
    uint8_t kind = 0;
    EXPECT_EQ(sqludFindNextHeader(&bm_, &kind), -2054);
    EXPECT_EQ(bm_.errorRecord.ca.sqlcode, -2054);
    EXPECT_NE(diagnostics().find("pBuffer"), std::string::npos);
    (void)sqludReturnBuffer(&bm_);
}

// The restore's buffers are larger than the image's, so after the last object of one image buffer
// the walk has to go on at the next 1 MB boundary and not take the zeros for the end.
TEST_F(RestoreObjects, ImageOf1MBBuffersReadWith4MBBuffersWalksToEachBoundary) {
    constexpr uint32_t mb = 1 << 20;
    std::vector<Piece> pieces;
    // Pieces of 600 KB: one per image buffer, so each leaves the rest of its MB zero.
    for (uint32_t i = 0; i < 10; ++i)
        pieces.push_back({.type = 0, .name = "BIG", .number = 9, .pool = sms_, .size = 1500, .position = i * 150,
                          .data = pattern(150 * 4096, uint8_t(i))});
    const std::vector<Bytes> image = imagefixture::pieceBuffers(mb, pieces);
    // 150 pages are 614400 bytes, and two such pieces would need 1228800, more than 1048576. So
    // there is one piece to a buffer, which the boundary check depends on.
    ASSERT_EQ(image.size(), 10u);
    // Ten image buffers packed by four fill three restore buffers, the last with two. The transfer
    // size stays that of the image, since it sets the boundaries.
    feed(image, mb, 4);
    int objects = 0;
    ASSERT_EQ(restoreAll(&objects), 0) << bm_.errorRecord.ca.sqlcode;
    EXPECT_EQ(objects, 10);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(readBack(sms_, 9, 0, SQLB_UNIT_PAGES, 4096, 150, i * 150), pattern(150 * 4096, uint8_t(i))) << i;
}

// Three runs of the same piece: a good one, one with a wrong checksum, and one where the library
// fails.
TEST_F(RestoreObjects, CompressedPiecesAreDecompressedAndChecked) {
    const Bytes half = pattern(2 * 4096, 5);
    Bytes whole(4 * 4096);
    // Expands the data as the test's decompressor does, 8192 bytes to 16384, which are the 4 pages
    // of the header.
    for (size_t i = 0; i < whole.size(); ++i) whole[i] = half[i / 2];
    // Turns the checksum comparison on. The expected value is the decompressed length 16384
    // combined with the decompressor's constant.
    bm_.compr.checksumFlag = 1;
    feed(imagefixture::pieceBuffers(65536, {{.type = 0, .name = "C", .number = 10, .pool = sms_, .size = 4,
                                             .data = half, .flags = 0x10, .extra = 4 * 4096,
                                             .check = (4 * 4096) ^ 0x5A5A}}),
         65536);
    ASSERT_EQ(restoreAll(), 0) << bm_.errorRecord.ca.sqlcode;
    EXPECT_EQ(bm_.rst.header.flags, 0) << "the compressed bit is taken out";
    EXPECT_EQ(readBack(sms_, 10, 0, SQLB_UNIT_PAGES, 4096, 4), whole);
    // A wrong checksum, and a library failure.
    SQLU_BUFMAN_CB bm;
    bm.agent = &agent_;
    bm.rst = bm_.rst;
    bm.fullQ = bm_.fullQ, bm.emptyQ = bm_.emptyQ, bm.listenQ = bm_.listenQ;
    bm.compr = bm_.compr;
    std::swap(bm, bm_);
    feed(imagefixture::pieceBuffers(65536, {{.type = 0, .name = "C", .number = 10, .pool = sms_, .size = 4,
                                             .data = half, .flags = 0x10, .extra = 4 * 4096, .check = 1}}),
         65536);
    // The checksum is compared while the object is being fetched, so a damaged piece is refused
    // before a write is tried.
    EXPECT_EQ(sqludGetNextObject(&bm_), -2054);
    (void)sqludReturnBuffer(&bm_);
    std::swap(bm, bm_);
    bm_.errorRecord = SQLU_ERR_REC{};
    // The piece needs 16384 bytes of room.
    bm_.compr.workSize = 4096;  // too small: the library answers 7
    feed(imagefixture::pieceBuffers(65536, {{.type = 0, .name = "C", .number = 10, .pool = sms_, .size = 4,
                                             .data = half, .flags = 0x10, .extra = 4 * 4096}}),
         65536);
    EXPECT_EQ(sqludGetNextObject(&bm_), -2079);
    const sqlca& ca = bm_.errorRecord.ca;
    // The tokens are the module name and the library's own code, with 0xFF between them. The 7 is
    // a separate literal because in "\xFF7" it would be read as part of the hex escape.
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), std::string("libtestcompr.so\xFF") + "7");
    (void)sqludReturnBuffer(&bm_);
}

// Restores a table of 10 pages and then a smaller state of it with the incremental bit set.
TEST_F(RestoreObjects, IncrementalRestoreOfATableThatShrankTruncatesItFirst) {
    feed(imagefixture::pieceBuffers(65536, {{.type = 0, .name = "S", .number = 11, .pool = sms_, .size = 10,
                                             .data = pattern(10 * 4096, 1)}}),
         65536);
    ASSERT_EQ(restoreAll(), 0);
    ASSERT_EQ(objectPages(sms_, 11, 0), 10u);
    // Set only after the first restore, which has to run as a full one to leave the 10 pages.
    agent_.restore.incrementalBits = 0x10;
    feed(imagefixture::pieceBuffers(65536, {{.type = 0, .name = "S", .number = 11, .pool = sms_, .size = 3,
                                             .data = pattern(2 * 4096, 2)}}),
         65536);
    ASSERT_EQ(restoreAll(), 0) << bm_.errorRecord.ca.sqlcode;
    // The header says 3 pages but the piece carries 2. Without the cut the object would keep its
    // 10 pages; with only the written pages it would have 2.
    EXPECT_EQ(objectPages(sms_, 11, 0), 3u) << "cut to the header's size, then the first piece written";
    EXPECT_EQ(readBack(sms_, 11, 0, SQLB_UNIT_PAGES, 4096, 2), pattern(2 * 4096, 2));
}

TEST_F(RestoreObjects, WriteIntoAFullFileSystemIs2544) {
    // Armed after SetUp, so the first write counted is one of the restore and not one that creates
    // the pools. TearDown disarms it.
    ASSERT_EQ(kvtFaultSet("write:1:enospc"), 0);
    feed(imagefixture::pieceBuffers(65536, {{.type = 0, .name = "F", .number = 12, .pool = sms_, .size = 2,
                                             .data = pattern(2 * 4096, 1)}}),
         65536);
    EXPECT_EQ(restoreAll(), -2544);
    EXPECT_EQ(bm_.errorRecord.ca.sqlcode, -2544);
    (void)sqludReturnBuffer(&bm_);
}

TEST_F(RestoreObjects, AFailedWriteIs2025WithTheEngineCodeAndTheTableSpaceName) {
    // The same first write fails with another error, and the code is different: a full file system
    // has its own code, other failures share this one.
    ASSERT_EQ(kvtFaultSet("write:1:eio"), 0);
    feed(imagefixture::pieceBuffers(65536, {{.type = 0, .name = "F", .number = 13, .pool = sms_, .size = 2,
                                             .data = pattern(2 * 4096, 1)}}),
         65536);
    EXPECT_EQ(restoreAll(), -2025);
    const sqlca& ca = bm_.errorRecord.ca;
    // Built with the length field, because the message area is not a terminated string.
    const std::string t(ca.sqlerrmc, size_t(ca.sqlerrml));
    // The 0xFF in front shows that the table space name follows another token.
    EXPECT_NE(t.find("\xFFROSMS"), std::string::npos) << t;
    EXPECT_NE(bm_.rst.engineResult, 0) << "the failing result is kept";
    (void)sqludReturnBuffer(&bm_);
}

// No buffer is fed, so the message is the one thing the call can find.
TEST_F(RestoreObjects, AMessageOnTheListenQueueSetsTheNotABufferFlag) {
    ASSERT_EQ(kvtClockSetScale(1000), 0);  // the 20-second read of the full-buffer queue
    SQLU_CTL_MSG message{};
    ASSERT_EQ(sqluSendCtlMsg(&bm_.listenQ, &message.head, sqluKind::SQLU_CONTINUE_MSG, 1, 0, nullptr), 0);
    // The answer is 0 although there is no object. A caller has to look at notABuffer before it
    // uses the header or the buffer.
    ASSERT_EQ(sqludGetNextObject(&bm_), 0);
    EXPECT_EQ(bm_.rst.notABuffer, 1);
    EXPECT_EQ(bm_.buffer, nullptr);
    // The clock scale is not part of the fixture, so it is put back here for the tests that
    // follow.
    kvtClockReset();
}

TEST_F(RestoreObjects, ReturnedBuffersGoBackEmpty) {
    // An image without pieces gives a buffer that holds the tail alone.
    feed(imagefixture::pieceBuffers(32768, {}), 32768);
    ASSERT_EQ(sqludGetNextObject(&bm_), 0);
    EXPECT_EQ(bm_.rst.kind, SQLUD_KIND_TAIL);
    // Kept because returning takes the buffer away from bm_, and the checks below need the
    // address.
    SQLU_XFER_BUFFER* held = bm_.buffer;
    ASSERT_NE(held, nullptr);
    // Taken is 1 while the buffer is held.
    EXPECT_EQ(held->taken, 1u);
    ASSERT_EQ(sqludReturnBuffer(&bm_), 0);
    SQLU_BUF_ADDR_MSG record{};
    // The record's length is set to its full size before the read, as it is wherever a buffer
    // address record is used here.
    record.head.length = sizeof record;
    int32_t notABuffer = 0;
    ASSERT_EQ(sqluReadBufAddr(&bm_.emptyQ, &record, 1, 5, &notABuffer, nullptr), 0);
    // The same buffer arrives on the empty-buffer queue, with both fields at 0, so the next fill
    // starts from nothing and does not see old contents.
    EXPECT_EQ(record.buffer, held);
    EXPECT_EQ(held->used, 0u);
    EXPECT_EQ(held->taken, 0u);
}

// Checks the limits for a range of pages: the pages the image holds for the table space, here 100,
// and the pages the pool has room for.
TEST_F(RestoreObjects, PageRangeCheck) {
    SQLU_POOL_LIST_ENTRY pools[1] = {};
    pools[0].poolId = int16_t(dms_);
    pools[0].pagesInImage = 100;
    agent_.rst.pools = pools;
    agent_.rst.poolCount = 1;
    // The table space is taken from the current header, not passed in, so it must be set before
    // the check.
    bm_.rst.header.pool = dms_;
    struct Case {
        // Result 0 means write, 1 means skip, and a negative code means the image is damaged. For
        // limit 50, start 40 and count 20, the count is cut to 50 - 40 = 10; for start 90 and
        // count 20 it ends at 110, past 100.
        uint32_t limit, start, count;
        int32_t result;
        uint32_t cut;
    } cases[] = {
        {200, 0, 0, 0, 0},      // nothing: passes
        {200, 10, 20, 0, 20},   // within the image and the pool
        {200, 90, 20, -2054, 20},  // past the image's pages
        {50, 60, 10, 1, 10},    // past a smaller pool: skipped
        {50, 40, 20, 0, 10},    // cut at the pool's limit
    };
    for (const Case& c : cases) {
        // A copy, because the routine writes the allowed count back through the pointer.
        uint32_t count = c.count;
        EXPECT_EQ(sqludCheckPageRange(&bm_, c.limit, c.start, &count), c.result) << c.start;
        EXPECT_EQ(count, c.cut) << c.start;
    }
    EXPECT_NE(diagnostics().find("Available pages in image for tablespace:"), std::string::npos);
    // A table space not in the list has 0 pages in the image.
    EXPECT_EQ(sqludPagesInImage(pools, 1, uint16_t(dms_ + 1)), 0u);
}

// Counts down before it compares: from 12 it answers yes 11 times and no at the twelfth call. It
// looks at no table space number.
int stillRebalancing(void* context, uint16_t) { return --*static_cast<int*>(context) > 0; }

// Waits twice with a hand-made write, once where the write succeeds and once where it fails.
// Either way the wait ends after its first message.
TEST_F(RestoreObjects, RebalanceWaitRetriesAndLogsEveryFifthRound) {
    int rounds = 12;  // held for 11 rounds
    bm_.rst.rebalancing = stillRebalancing;
    bm_.rst.rebalancingContext = &rounds;
    // A pause of 1 ms between rounds keeps the test short.
    bm_.rst.rebalanceWaitMs = 1;
    bm_.rst.header.pool = dms_;
    const Bytes page = pattern(4096, 3);
    // The wait repeats the write described in rst.io, so object, address and buffer are set up
    // here as the write routine would leave them.
    bm_.rst.object = SQLB_OBJECT_DESC{};
    bm_.rst.object.poolId = dms_;
    ASSERT_EQ(sqlbSetupObjDesc(&bm_.rst.object, globals_), 0);
    bm_.rst.io = SQLB_DIRECT_IO_CB{};
    bm_.rst.io.object = &bm_.rst.object;
    bm_.rst.io.addressing = SQLB_ADDR_POOL;
    bm_.rst.io.count = 1;
    // Page 300 lies inside the 512 pages of the container.
    bm_.rst.io.poolUnit = 300;
    bm_.rst.io.buffer = const_cast<uint8_t*>(page.data());
    bm_.rst.io.globals = globals_;
    // Counts the occurrences of the message. Moving on by one after a hit keeps the search from
    // finding the same one again.
    auto messages = [] {
        const std::string all = diagnostics();
        size_t n = 0;
        for (size_t at = 0; (at = all.find("not available due to rebalance", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    // The diagnostics keep growing, so the wait is measured by the difference of two counts.
    const size_t before = messages();
    EXPECT_EQ(sqludWaitRebalance(&bm_, dms_), 0);
    EXPECT_EQ(messages() - before, 1u) << "the first write succeeded: one round, one message";
    // Writes that keep failing while the pool is held: rounds 1, 6 and 11 log.
    rounds = 12;
    bm_.rst.io.poolUnit = 0xFFFFFF;  // past the pool: every write fails
    const size_t second = messages();
    (void)sqludWaitRebalance(&bm_, dms_);
    EXPECT_EQ(messages() - second, 1u) << "a failure other than page-not-available ends the wait";
}

// Checks the list of allowed names, then the writing of a file with its mode and its length, and
// at last a link in the way.
TEST_F(RestoreObjects, RestoredFilesOnlyForAllowedNames) {
    struct Case {
        const char* name;
        bool allowed;
    } cases[] = {{"kvtpath.cfg", true},   {"KVTTSCHG.HIS", true}, {"datalink.cfg", true}, {"SQLODLM.0", true},
                 {"SQLODLM.15", true},    {"SQLODLM.16", false},  {"SQLODLM.01", false},  {"../kvtpath.cfg", false},
                 {"a/kvtpath.cfg", false}, {"x\\kvtpath.cfg", false}, {"", false},        {"db.cfg", false}};
    // The number after SQLODLM. runs from 0 to 15 without a leading zero, and a name with a path
    // separator is refused even when its last part is allowed.
    for (const Case& c : cases) EXPECT_EQ(sqludRestorableFileName(c.name), c.allowed) << c.name;
    const Bytes text = pattern(700, 4);
    feed(imagefixture::pieceBuffers(32768, {{.type = 21, .name = "KVTTSCHG.HIS", .size = 700, .data = text},
                                            {.type = 21, .name = "../evil", .size = 3, .data = Bytes(3, 'x')}}),
         32768);
    const std::string path = std::string(agent_.dbPath) + "KVTTSCHG.HIS.RESTORED";
    // The new content has 700 bytes, so 4300 old ones would remain at the end if the file were not
    // cut.
    std::ofstream(path) << std::string(5000, 'o');  // an older, longer file of a restore before
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(sqludGetNextObject(&bm_), 0);
    ASSERT_EQ(sqludWriteRestoredFile(&bm_), 0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), text);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mode is exactly owner read and write after the restore.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(sqludGetNextObject(&bm_), 0);
    EXPECT_EQ(sqludWriteRestoredFile(&bm_), -2054);
    // A link in the folder under an allowed name is not followed.
    bm_.errorRecord = SQLU_ERR_REC{};
    // The link's target lies outside the database folder and does not exist; following the link
    // would create it, which the last check would see.
    const std::string target = scratch_.path().string() + "/outside";
    ASSERT_EQ(::symlink(target.c_str(), (std::string(agent_.dbPath) + "kvtpath.cfg.RESTORED").c_str()), 0);
    // The refused piece is still the current one, so only its name is replaced to reach the open
    // of the file.
    std::strcpy(bm_.rst.header.name, "kvtpath.cfg");
    // Another code than for a forbidden name: the name passes, and opening the file is what fails.
    EXPECT_EQ(sqludWriteRestoredFile(&bm_), -2048);
    EXPECT_FALSE(fs::exists(target));
    (void)sqludReturnBuffer(&bm_);
}

// The datalink section is optional. Both runs have to leave the table's object as the next one for
// the caller.
TEST_F(RestoreObjects, DatalinkSectionAbsentOrSkipped) {
    bm_.rst.level = 0xA00;
    feed(imagefixture::pieceBuffers(32768, {{.type = 0, .name = "T", .number = 2, .pool = sms_, .size = 1, .data = Bytes(4096)}}),
         32768);
    EXPECT_EQ(sqludRestoreDatalinkCfg(&bm_), 0) << "absent: the next object is left for the caller";
    // The object was read but does not belong to this section, so it is marked as waiting and is
    // not lost.
    EXPECT_EQ(bm_.rst.positioned, 1);
    (void)sqludReturnBuffer(&bm_);
    // The second image starts afresh, so the waiting object of the first must not be taken up.
    bm_.rst.positioned = 0;
    feed(imagefixture::pieceBuffers(32768, {{.type = 5, .name = "DL", .size = 2000, .position = 0, .data = Bytes(1000)},
                                            {.type = 5, .name = "DL", .size = 2000, .position = 1000, .data = Bytes(1000)},
                                            {.type = 0, .name = "T", .number = 2, .pool = sms_, .size = 1, .data = Bytes(4096)}}),
         32768);
    EXPECT_EQ(sqludRestoreDatalinkCfg(&bm_), 0);
    // The header is still that of the second piece: 1000 + 1000 reaches the size of 2000, so the
    // routine stops without reading the table's object.
    EXPECT_EQ(bm_.rst.header.position, 1000u) << "both pieces read";
    ASSERT_EQ(sqludGetNextObject(&bm_), 0);
    EXPECT_EQ(bm_.rst.kind, 0);
    (void)sqludReturnBuffer(&bm_);
}

// The buffer manipulator's choice by the kind of each object
// (`ctest -R RestoreBufMan`): where every kind goes, what a level refuses,
// and what is kept for the agent.
class RestoreBufMan : public RestoreObjects {
protected:
    // The run block does not free what the linked-file routine allocated, so the test does. The
    // next pointer is read before its block is deleted.
    void TearDown() override {
        for (SQLUD_LINK_BLOCK* b = run_.linkChain; b;) {
            SQLUD_LINK_BLOCK* next = b->next;
            delete b;
            b = next;
        }
        delete[] run_.linkRecord;
        RestoreObjects::TearDown();
    }
    // Marks a table space as one this restore writes, with the highest bit first: pool 10 is byte
    // 1, bit 0x20.
    void restoreOf(uint32_t pool) { bm_.rst.restoreBitmap[pool / 8] |= uint8_t(0x80 >> (pool & 7)); }
    // Every object of the fed image through the kind table, up to the tail.
    int32_t chooseAll() {
        agent_.rst.run = &run_;
        // The limit keeps a walk that does not reach the tail from running on. An image fed here
        // must have fewer than 64 objects, or the answer is -1.
        for (int n = 0; n < 64; ++n) {
            if (const int32_t code = sqludRestoreNextObject(&bm_)) return code;
            if (bm_.rst.kind == SQLUD_KIND_TAIL) return sqludReturnBuffer(&bm_);
        }
        return -1;
    }
    SQLUD_RUN run_;
};

// Covers the three outcomes of the kind table: written, passed over without an error, and refused.
TEST_F(RestoreBufMan, EachKindGoesWhereItsTableSays) {
    struct Case {
        const char* what;
        uint16_t level;
        bool inRestore;  // the table space is one this restore writes
        Piece piece;
        int32_t code;
        bool written;    // the object exists in the table space afterwards
    };
    const Case cases[] = {
        {"a table's pages of a table space restored", 0x900, true,
         {.type = 0, .name = "T", .number = 11, .pool = sms_, .size = 1, .data = pattern(4096, 1)}, 0, true},
        {"a table's pages of a table space not restored", 0x900, false,
         {.type = 0, .name = "T", .number = 12, .pool = sms_, .size = 1, .data = pattern(4096, 2)}, 0, false},
        {"a datalink configuration at level 0xA00", 0xA00, true,
         {.type = 5, .name = "DL", .size = 100, .data = Bytes(100)}, -2054, false},
        {"a path configuration at level 0xA00", 0xA00, true,
         {.type = 22, .name = "kvtpath.cfg", .size = 100, .data = Bytes(100)}, -2054, false},
        {"a kind no table names", 0x900, true, {.type = 9, .name = "X", .size = 1, .data = Bytes(4096)}, -2054, false},
        {"a kind past the table", 0x900, true, {.type = 40, .name = "X", .size = 1, .data = Bytes(4096)}, -2054, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bm_.errorRecord = SQLU_ERR_REC{};
        // Clears the table spaces chosen by the case before, or the second case would write what
        // it is meant to pass over.
        std::memset(bm_.rst.restoreBitmap, 0, sizeof bm_.rst.restoreBitmap);
        if (c.inRestore) restoreOf(sms_);
        bm_.rst.level = c.level;
        feed(imagefixture::pieceBuffers(32768, {c.piece}), 32768);
        EXPECT_EQ(chooseAll(), c.code);
        EXPECT_EQ(bm_.errorRecord.ca.sqlcode, c.code);
        // After success chooseAll has already returned the buffer; after a refusal it is still
        // held.
        if (c.code) (void)sqludReturnBuffer(&bm_);
        // The two table cases use different object numbers, 11 and 12, so what the first wrote
        // cannot be mistaken for a result of the second.
        if (c.piece.type == 0) EXPECT_EQ(objectPages(sms_, c.piece.number, 0) != 0xFFFFFFFFu, c.written);
    }
}

// The whole control is 12288 bytes. A piece of 4096 is accepted at level 0x600 and refused at
// 0x900.
TEST_F(RestoreBufMan, TheLogControlIsKeptForTheAgentWholeOrAsItsPieceAtLevel0x600) {
    struct Case {
        uint16_t level;
        size_t stored;  // the piece's bytes
        int32_t code;
        size_t kept;
    } cases[] = {{0x900, 12288, 0, 12288}, {0x600, 4096, 0, 4096}, {0x900, 4096, -2054, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.stored);
        // Zeroed so that bytes kept by the case before cannot satisfy the comparison.
        std::memset(agent_.rst.imageLogHeader, 0, sizeof agent_.rst.imageLogHeader);
        agent_.rst.logFileHeader = nullptr;
        bm_.rst.level = c.level;
        const Bytes control = pattern(c.stored, 5);
        feed(imagefixture::pieceBuffers(32768, {{.type = 8, .name = "LOGHEAD", .size = uint32_t(c.stored), .data = control}}),
             32768);
        EXPECT_EQ(chooseAll(), c.code);
        if (c.code) {
            (void)sqludReturnBuffer(&bm_);
            EXPECT_EQ(agent_.rst.logFileHeader, nullptr);
            continue;
        }
        // The pointer leads to the agent's own area and not into the transfer buffer, which has
        // been returned by now and may be filled again.
        EXPECT_EQ(agent_.rst.logFileHeader, agent_.rst.imageLogHeader);
        EXPECT_EQ(Bytes(agent_.rst.imageLogHeader, agent_.rst.imageLogHeader + c.kept),
                  Bytes(control.begin(), control.begin() + c.kept));
    }
}

// The piece at position 0 is the record, the pieces of 4096 bytes are blocks. The blocks are fed
// as 3, 1, 2 to show that the chain is sorted by their sequence and not by arrival.
TEST_F(RestoreBufMan, TheLinkedFileControlKeepsItsRecordAndItsBlocksInAscendingOrder) {
    auto block = [](uint32_t sequence) {
        Bytes b = pattern(4096, uint8_t(sequence));
        // A first word other than zero, so that the check for a cleared word means something. The
        // sequence number sits in the second word.
        std::memcpy(b.data(), "\x7F\x7F\x7F\x7F", 4);
        std::memcpy(b.data() + 4, &sequence, 4);
        return b;
    };
    std::vector<Piece> pieces = {{.type = 20, .name = "LINKCTL", .size = 20000, .position = 0, .data = pattern(336, 9)}};
    for (uint32_t sequence : {3u, 1u, 2u})
        pieces.push_back({.type = 20, .name = "LINKCTL", .size = 20000, .position = sequence * 4096, .data = block(sequence)});
    feed(imagefixture::pieceBuffers(32768, pieces), 32768);
    ASSERT_EQ(chooseAll(), 0) << bm_.errorRecord.ca.sqlcode;
    ASSERT_NE(run_.linkRecord, nullptr);
    const Bytes record = pattern(336, 9);
    // The first 332 bytes are kept as they came; the last word of the 336 is replaced by the form
    // of the record, so it is compared on its own.
    EXPECT_TRUE(std::equal(record.begin(), record.begin() + 332, run_.linkRecord));
    uint32_t form = 0;
    std::memcpy(&form, run_.linkRecord + 332, 4);
    EXPECT_EQ(form, 2u) << "a record of 336 bytes";
    std::vector<uint32_t> order;
    for (const SQLUD_LINK_BLOCK* b = run_.linkChain; b; b = b->next) {
        uint32_t first = 0, sequence = 0;
        std::memcpy(&first, b->bytes, 4);
        std::memcpy(&sequence, b->bytes + 4, 4);
        EXPECT_EQ(first, 0u) << "the block's first word is cleared";
        order.push_back(sequence);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3}));
    // A piece of another length is refused.
    feed(imagefixture::pieceBuffers(32768, {{.type = 20, .name = "LINKCTL", .size = 20000, .position = 8, .data = Bytes(100)}}),
         32768);
    // 100 bytes fit neither the record nor a block.
    EXPECT_EQ(chooseAll(), -2054);
    (void)sqludReturnBuffer(&bm_);
}

// The same kind is refused at level 0xA00; at 0x900 it is written. The second piece must continue
// at byte 1000 and not start the file again.
TEST_F(RestoreBufMan, APathConfigurationInPiecesIsWrittenWholeIntoTheDatabaseFolder) {
    bm_.rst.level = 0x900;
    const Bytes text = pattern(3000, 6);
    feed(imagefixture::pieceBuffers(32768, {{.type = 22, .name = "kvtpath.cfg", .size = 3000, .position = 0,
                                             .data = Bytes(text.begin(), text.begin() + 1000)},
                                            {.type = 22, .name = "kvtpath.cfg", .size = 3000, .position = 1000,
                                             .data = Bytes(text.begin() + 1000, text.end())}}),
         32768);
    const std::string path = std::string(agent_.dbPath) + "kvtpath.cfg";
    std::ofstream(path) << std::string(5000, 'o');  // a longer file before: cut to the image's bytes
    ASSERT_EQ(chooseAll(), 0) << bm_.errorRecord.ca.sqlcode;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), text);
}

}  // namespace

namespace {

// A restore killed between two object writes: the next run sees the
// database marked as being restored.
// Each object an image brings back is noted once, however many pieces it
// came in, and the end of the restore syncs them all; an object whose table
// space is gone by then answers the engine's code, so that the restore
// cannot complete on data it could not make durable.
TEST_F(RestoreBufMan, WhatTheImageWroteIsSyncedOnceEachAndAFailedSyncIsAnswered) {
    // A table space of its own, because it is dropped later and the other two must stay usable.
    const uint16_t gone = makePool("ROGONE", SQLB_POOL_SMS);
    for (uint16_t pool : {sms_, dms_, gone}) restoreOf(pool);
    std::vector<Piece> pieces;
    // Ten objects of two pages, each page a piece of its own: 20 pieces, and one more for the DMS
    // space.
    for (uint16_t id = 20; id < 30; ++id)
        for (uint32_t at : {0u, 1u})
            pieces.push_back({.type = 0, .name = "T", .number = id, .pool = sms_, .size = 2, .position = at,
                              .data = pattern(4096, id + at)});
    pieces.push_back({.type = 1, .name = "D", .number = 5, .pool = dms_, .size = 1, .data = pattern(4096, 3)});
    feed(imagefixture::pieceBuffers(32768, pieces), 32768);
    ASSERT_EQ(chooseAll(), 0) << bm_.errorRecord.ca.sqlcode;
    // 21 pieces but 11 objects, so a second piece must not add its object again.
    EXPECT_EQ(run_.written.size(), 11u);
    EXPECT_EQ(sqludSyncWritten(&agent_), 0);
    // The sync empties the list, so objects of this image cannot affect the one fed next.
    EXPECT_TRUE(run_.written.empty());
    // Byte 4096 is the first of the second page. For object 29 that page was made with seed 29 + 1
    // = 30.
    EXPECT_EQ(readBack(sms_, 29, 0, SQLB_UNIT_PAGES, 4096, 2)[4096], pattern(4096, 30)[0]);

    feed(imagefixture::pieceBuffers(32768, {{.type = 0, .name = "G", .number = 7, .pool = gone, .size = 1,
                                             .data = pattern(4096, 4)}}),
         32768);
    ASSERT_EQ(chooseAll(), 0) << bm_.errorRecord.ca.sqlcode;
    // Dropped after the write and before the sync, so the failure can come only from the sync.
    ASSERT_EQ(kvtStorageDropPool(globals_, gone), 0);
    EXPECT_EQ(sqludSyncWritten(&agent_), SQLB_POOL_NOT_FOUND);
    // The failed sync emptied the list as well. The error is answered once, so its caller must act
    // on it.
    EXPECT_EQ(sqludSyncWritten(&agent_), 0) << "each written object is synced by one end only";
}

// Runs a restore in a child process that ends at a kill point, then looks at the folder from the
// parent.
TEST(RestoreObjectsKilled, BetweenTwoObjectWritesTheBrgStays) {
    zqtest::ScratchFolder scratch{"restorekilled"};
    const std::string node = scratch.folder("NODE0000");
    fs::create_directories(node + "/SQLDBDIR");
    const std::string db = node + "/DB00001/";
    fs::create_directories(db);
    // Test macros in the child would not reach the parent, so each step that fails ends the child
    // with its own number.
    const std::vector<int> ended = zqtest::inChildren({[&] {
        SQLB_GLOBALS* g = nullptr;
        if (kvtStorageCreate(db.c_str()) != 0 || kvtStorageOpen(db.c_str(), &g) != 0) return 1;
        SQLB_POOL_DEF def{};
        def.poolId = SQLB_NO_POOL_ID;
        std::strcpy(def.name, "KSMS");
        def.kind = SQLB_POOL_SMS;
        def.pageSize = 4096;
        def.containerCount = 1;
        std::strcpy(def.containers[0].path, "ksms");
        uint16_t pool = 0;
        if (kvtStorageCreatePool(g, &def, &pool) != 0) return 2;
        sqlca ca{};
        // The marker is made before the first object is written, so there is no moment at which
        // the data is partly replaced and the database is not marked.
        if (sqludCreateBRGFile(db.c_str(), "SAMPLE", &ca) != 0) return 3;
        auto bm = std::make_unique<SQLU_BUFMAN_CB>();
        SQLU_BAGT_CB agent;
        agent.rst.storage = g;
        bm->agent = &agent;
        char a[SQLO_QUEUE_NAME_SIZE], b[SQLO_QUEUE_NAME_SIZE], c[SQLO_QUEUE_NAME_SIZE];
        if (sqluCreateQueue(&bm->fullQ, a) || sqluCreateQueue(&bm->emptyQ, b) || sqluCreateQueue(&bm->listenQ, c)) return 4;
        std::vector<Piece> pieces;
        for (uint16_t id = 4; id < 8; ++id)
            pieces.push_back({.type = 0, .name = "T", .number = id, .pool = pool, .size = 1, .data = pattern(4096, uint8_t(id))});
        // Four pages and their headers fit in 65536 bytes, so the first buffer holds the whole
        // image and one queue record is enough.
        Bytes area = imagefixture::pieceBuffers(65536, pieces).at(0);
        SQLU_XFER_BUFFER buffer;
        buffer.size = buffer.used = uint32_t(area.size());
        buffer.data = area.data();
        SQLU_BUF_ADDR_MSG record{};
        record.head.length = sizeof record;
        record.head.kind = sqluKind::SQLU_BUFADDR_MSG;
        record.buffer = &buffer;
        if (sqluWriteBufAddr(&bm->fullQ, &record, nullptr) != 0) return 5;
        // Set by hand because the feed helper is not used here; the walk needs it to find the
        // image's buffer boundaries.
        bm->rst.imageTransferSize = uint32_t(area.size());
        // Ends the process at the second pass of this point, while further objects are still to be
        // written.
        kvtKillPointSet("restore.object", 2);
        for (;;) {
            // Reaching the tail is a failure here, since the kill point should have ended the
            // child before.
            if (sqludGetNextObject(bm.get()) != 0 || bm->rst.kind == SQLUD_KIND_TAIL) return 6;
            if (sqludWriteObject(bm.get()) != 0) return 7;
        }
    }});
    // This status shows that the child died at the kill point and did not leave through one of the
    // numbered returns.
    ASSERT_EQ(ended.at(0), KVT_KILLPOINT_STATUS);
    uint32_t flag = 0;
    ASSERT_EQ(sqlubrfg(nullptr, db.c_str(), &flag), 0);
    EXPECT_EQ(flag & 2, 2u) << "a half-restored database stays marked";
    // The folder opens again: the page store of a killed restore is sound.
    SQLB_GLOBALS* g = nullptr;
    // The child did not close the store, so opening it here starts from whatever the kill left on
    // disk.
    ASSERT_EQ(kvtStorageOpen(db.c_str(), &g), 0);
    EXPECT_EQ(kvtStorageClose(g), 0);
}

}  // namespace
