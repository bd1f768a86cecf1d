// The shadowed control file against real files in a temporary folder: the
// first commit, the choice of the current copy, the synchronisation on
// open, the MIN file, the section stream and hostile copies.
#include <gtest/gtest.h>
#include <string.h>

#include <filesystem>
#include <vector>

#include "ScratchFolder.h"
#include "ctltestfiles.h"
#include "kvtfault.h"
#include "sqluBlockCache.h"
#include "sectiontestclasses.h"

namespace {

using namespace ctltest;

// Fixture with one control file per test. Updates alternate between the two copies: ".CT2" takes
// odd LSNs and ".CT1" even ones, so LSN 1 stands in ".CT2", LSN 2 in ".CT1" and LSN 3 in ".CT2"
// again. The members are public because streamWritesAndReadsBufferLists, a free function, works on
// them.
class LoadShadowFile : public ::testing::Test {
public:
    void SetUp() override {
        kvtFaultReset();
        names = namesIn(scratch.path().string());
    }
    // Runs after every test, also when createFile has already ended `mgr` or the test never
    // started it, so term() has to bear being called in both states. The reset keeps a fault armed
    // by one test from reaching the next.
    void TearDown() override {
        mgr.term();
        kvtFaultReset();
    }
    // A new file of the manager `mgr`, closed again unless asked.
    void createFile(bool keepOpen = false) {
        // A failed ASSERT here leaves only createFile, not the test that called it, so the test
        // goes on with whatever state was reached.
        ASSERT_EQ(mgr.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str()), 0);
        ASSERT_EQ(mgr.create(1, kPool, kObject, 'I', kPageSize, 0, nullptr, nullptr, "source.del"), 0);
        if (!keepOpen) {
            ASSERT_EQ(mgr.close(), 0);
            mgr.term();
        }
    }
    // Opens the file that createFile left, through a second manager. Page size and source name are
    // passed as 0 and null, unlike at creation. The result is that of create() alone, and the
    // caller closes and ends `m`.
    int reopen(sqlulCtrlFileMgr& m, int type = 2) {
        m.init(nullptr, pageObjects(), names.prefix.c_str(), 1, names.min.c_str());
        return m.create(type, kPool, kObject, 'I', 0, 0, nullptr, nullptr, nullptr);
    }

    // Members are destroyed in reverse order, so `mgr` goes before the folder that its files lie
    // in.
    zqtest::ScratchFolder scratch{"ctlshadow"};
    Names names;
    sqlulCtrlFileMgr mgr;
};

TEST_F(LoadShadowFile, TheFirstCommitMakesCt2CurrentWithLsn1) {
    createFile();
    const CopyHeader ct1 = readHeader(names.ct1()), ct2 = readHeader(names.ct2());
    // ".CT1" is marked invalid with LSN 0 but still carries a correct checksum, so it is the mark
    // and not damage that rules it out.
    EXPECT_TRUE(ct1.invalid);
    EXPECT_FALSE(ct1.valid);
    EXPECT_EQ(ct1.lsn, 0u);
    EXPECT_TRUE(ct1.checksumHolds);
    EXPECT_TRUE(ct2.valid);
    EXPECT_EQ(ct2.lsn, 1u);
    EXPECT_TRUE(ct2.checksumHolds);
    // The copies hold the same bytes but for their headers.
    const std::vector<uint8_t> a = readFile(names.ct1()), b = readFile(names.ct2());
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.size(), 2992u + kPageSize);
    // The first 48 bytes are the header, where LSN, flags and checksum differ between the copies.
    // Everything behind it has to match.
    EXPECT_TRUE(std::equal(a.begin() + 48, a.end(), b.begin() + 48));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 403)), "source.del");
    // The text is read up to its terminator: 14 digits from 388 fill the bytes to 401, the zero is
    // at 402, and the source name starts at 403.
    const std::string started(reinterpret_cast<const char*>(b.data() + 388));
    EXPECT_EQ(started.size(), 14u);
    EXPECT_EQ(started.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(readFile(names.min).size(), 2992u + kPageSize);
    EXPECT_EQ(sqlulCtlTestBit(readFile(names.min).data(), SQLUL_CTL_BIT_MIN_RECV_ON), 1);

    sqlulCtrlFileMgr again;
    ASSERT_EQ(reopen(again), 0);
    EXPECT_EQ(ctlGet64(again.image(), ctlfield::lsn), 1u);
    // A clear flag means that ".CT2" is the current copy.
    EXPECT_EQ(again.ctlFile()->shadow().flags() & SQLUL_SHADOW_CT1_CURRENT, 0u);
    again.close();
    again.term();
}

TEST_F(LoadShadowFile, ReopeningCopiesTheCurrentCopyAndKeepsTheChoice) {
    createFile();
    // The second round starts from a ".CT1" that is already a byte copy of ".CT2", with the valid
    // mark, LSN 1 and a good checksum. Only the parity of its LSN tells the two apart, and the
    // choice must still fall on ".CT2".
    for (int round = 0; round < 2; ++round) {
        sqlulCtrlFileMgr m;
        ASSERT_EQ(reopen(m), 0);
        EXPECT_EQ(ctlGet64(m.image(), ctlfield::lsn), 1u) << round;
        m.close();
        m.term();
        // ".CT1" now holds ".CT2"'s bytes, LSN 1 with the wrong parity.
        EXPECT_EQ(readFile(names.ct1()), readFile(names.ct2()));
    }
}

TEST_F(LoadShadowFile, BothValidAfterTheHeaderTheHigherLsnWins) {
    createFile();
    // A crash after the target's header: ".CT1" valid with LSN 2 beside
    // ".CT2" valid with LSN 1.
    std::vector<uint8_t> ct1 = readFile(names.ct2());
    sqlulCtlSetBit(ct1.data(), SQLUL_CTL_BIT_VALID);
    ctlPut64(ct1.data(), ctlfield::lsn, 2);
    // The row count differs from the one in ".CT2", so the value read after the open shows which
    // copy the image came from.
    ctlPut32(ct1.data(), {.offset = 48, .width = 4}, 77);
    // Stamped last, since each change above alters bytes that the checksum covers.
    ctlStampChecksum(ct1.data());
    writeFile(names.ct1(), ct1);
    sqlulCtrlFileMgr m;
    ASSERT_EQ(reopen(m), 0);
    EXPECT_EQ(ctlGet64(m.image(), ctlfield::lsn), 2u);
    EXPECT_EQ(rowsRead(m.image()), 77u);
    EXPECT_NE(m.ctlFile()->shadow().flags() & SQLUL_SHADOW_CT1_CURRENT, 0u);
    // The next update goes to ".CT2" with LSN 3.
    ASSERT_EQ(m.setFlag(SQLUL_CTL_BIT_COPY_YES, 1, 1), 0);
    EXPECT_EQ(readHeader(names.ct2()).lsn, 3u);
    EXPECT_TRUE(readHeader(names.ct2()).valid);
    EXPECT_TRUE(readHeader(names.ct1()).invalid);
    m.close();
    m.term();
}

TEST_F(LoadShadowFile, DatPage0ReachesTheMinFileBeforeTheTarget) {
    createFile(true);
    sqlulCtlFile* file = mgr.ctlFile();
    sqlulShadowFile& shadow = file->shadow();
    // Must come before the offset is read from the image below, as this call gives DAT page 0 its
    // place.
    ctlPlacePage0(mgr.image(), true, false, false);
    std::vector<uint8_t> dat = page(0x33);
    const uint64_t at = ctlGet64(mgr.image(), ctlfield::datPage0);
    struct Case {
        unsigned failingWrite;
        bool inMin, inTarget;
    };
    // The page is written twice, first to the MIN file and then to the target. Failing write 1
    // leaves it in neither, failing write 2 leaves it in the MIN file only. The order of the cases
    // matters: the second one leaves the page in the MIN file, where the first expects none.
    for (const Case& c : {Case{.failingWrite = 1, .inMin = false, .inTarget = false},
                          Case{.failingWrite = 2, .inMin = true, .inTarget = false}}) {
        kvtFaultReset();
        // The fault is armed before beginUpdate, so the counts fit only as long as beginUpdate
        // makes no write of its own.
        kvtFaultFailWrite(c.failingWrite, KVT_FAULT_WRITE_EIO);
        ASSERT_EQ(shadow.beginUpdate(), 0);
        sqlulCtlJob job{.operation = SQLUL_CTL_OP_WRITE, .kind = SQLUL_CTL_DAT_PAGE0, .origin = 0, .offset = at,
                        .buffer = dat.data(), .length = kPageSize, .transferred = 0};
        EXPECT_EQ(shadow.applyJob(&job, true), SQLUL_CTL_RC_WRITE);
        // Ends the failed update, so that the next round can begin one on the same open file.
        shadow.abortUpdate();
        // The target is ".CT1", because the creation left ".CT2" current.
        const std::vector<uint8_t> min = readFile(names.min), target = readFile(names.ct1());
        // The size is tested first, which keeps memcmp inside the buffer when the file ends before
        // the page.
        EXPECT_EQ(min.size() >= at + kPageSize && memcmp(min.data() + at, dat.data(), kPageSize) == 0, c.inMin);
        EXPECT_EQ(target.size() >= at + kPageSize && memcmp(target.data() + at, dat.data(), kPageSize) == 0, c.inTarget);
    }
}

TEST_F(LoadShadowFile, ModeFourLeavesTheMinFileClosed) {
    createFile();
    for (int type : {4, 3}) {
        // In the second round the file is already gone; remove() then just returns false.
        std::filesystem::remove(names.min);
        sqlulCtrlFileMgr m;
        const int rc = reopen(m, type);
        // Mode 3 opens an existing MIN file only; mode 4 never touches it.
        EXPECT_EQ(rc, type == 4 ? 0 : SQLUL_CTL_RC_OPEN) << type;
        EXPECT_FALSE(std::filesystem::exists(names.min)) << type;
        m.close();
        m.term();
    }
}

TEST_F(LoadShadowFile, MissingFilesAreAnOpenFailureOfReasonOne) {
    sqlulCtrlFileMgr m;
    EXPECT_EQ(reopen(m), SQLUL_CTL_RC_OPEN);
    sqlca ca{};
    int32_t code = 0;
    m.reportError(SQLUL_CTL_RC_OPEN, &ca, &code);
    EXPECT_EQ(code, -3508);
    EXPECT_EQ(ca.sqlcode, -3508);
    // The tokens are taken by their length, as sqlerrmc need not end in a zero. In the literal
    // below, "\xff" and "1" are separate strings because a hex escape would otherwise take the
    // digit 1 as part of itself. "TEMP_FILE", the separator, "1" and the second separator make the
    // 12 characters compared.
    const std::string tokens(ca.sqlerrmc, ca.sqlerrml);
    EXPECT_EQ(tokens.substr(0, 12), "TEMP_FILE\xff" "1\xff");
    EXPECT_NE(tokens.find(names.prefix), std::string::npos);
    m.term();
}

// A block source backed by one buffer of the test.
struct VectorBlocks final : sqluBlockSource {
    std::vector<uint8_t> block;
    int get(size_t size, void** out) override {
        // The one buffer serves every call, so a block is good only until the next get().
        // Refilling it with 0xee wipes the bytes of the message before, which therefore can't pass
        // for data just read.
        block.assign(size, 0xee);
        *out = block.data();
        return 0;
    }
};

// The stream's messages through a block source: the test's own buffer, or
// the block cache that a section transfer hands the stream.
void streamWritesAndReadsBufferLists(LoadShadowFile& t, sqluBlockSource& blocks) {
    sqlulCtrlFileMgr& mgr = t.mgr;
    t.createFile(true);
    sqlulCtlFile* stream = mgr.ctlFile();
    // An empty stream: its length is 0.
    ASSERT_EQ(stream->transfer(SQLU_CHANNEL_BEGIN | SQLU_CHANNEL_SEND, nullptr, nullptr), 0);
    ASSERT_EQ(stream->transfer(SQLU_CHANNEL_END | SQLU_CHANNEL_SEND, nullptr, nullptr), 0);
    EXPECT_EQ(ctlGet32(mgr.image(), ctlfield::streamLength), 0u);
    EXPECT_EQ(ctlGet64(mgr.image(), ctlfield::streamOffset), 2992u);

    std::vector<uint8_t> one(100, 1), two(33, 2);
    sqluSectionEntry out[2] = {{.data = one.data(), .length = 100}, {.data = two.data(), .length = 33}};
    const sqluSectionEntryList outList{.buffers = out, .count = 2};
    ASSERT_EQ(stream->transfer(SQLU_CHANNEL_BEGIN | SQLU_CHANNEL_SEND, nullptr, nullptr), 0);
    ASSERT_EQ(stream->transfer(SQLU_CHANNEL_SEND, &outList, &blocks), 0);
    ASSERT_EQ(stream->transfer(SQLU_CHANNEL_SEND, &outList, &blocks), 0);
    ASSERT_EQ(stream->transfer(SQLU_CHANNEL_END | SQLU_CHANNEL_SEND, nullptr, nullptr), 0);
    // Two messages of 100 + 33 = 133 bytes each give 266; the begin and end messages add nothing
    // to the length.
    EXPECT_EQ(ctlGet32(mgr.image(), ctlfield::streamLength), 266u);
    // Written after the end message, when the image holds the final length, and before the close,
    // since the reader below has only the files to go by.
    ASSERT_EQ(mgr.writeRecord(SQLUL_CTL_PHASE), 0);
    ASSERT_EQ(mgr.close(), 0);
    mgr.term();

    sqlulCtrlFileMgr m;
    ASSERT_EQ(t.reopen(m), 0);
    const uint64_t lsn = ctlGet64(m.image(), ctlfield::lsn);
    std::vector<uint8_t> back1(100), back2(33);
    // The receiving buffers have the same lengths in the same order as those sent, so each message
    // of 133 bytes is split at byte 100 again.
    sqluSectionEntry in[2] = {{.data = back1.data(), .length = 100}, {.data = back2.data(), .length = 33}};
    const sqluSectionEntryList inList{.buffers = in, .count = 2};
    sqlulCtlFile* reader = m.ctlFile();
    ASSERT_EQ(reader->transfer(SQLU_CHANNEL_BEGIN | SQLU_CHANNEL_RECEIVE, nullptr, nullptr), 0);
    ASSERT_EQ(reader->transfer(SQLU_CHANNEL_RECEIVE, &inList, &blocks), 0);
    EXPECT_EQ(back1, one);
    EXPECT_EQ(back2, two);
    // A read is an update of its own: the LSN moves on.
    EXPECT_EQ(ctlGet64(m.image(), ctlfield::lsn), lsn + 1);
    // This second message uses up the 266 bytes, so the third one finds none left.
    ASSERT_EQ(reader->transfer(SQLU_CHANNEL_RECEIVE, &inList, &blocks), 0);
    // Past the stream's end nothing is read.
    EXPECT_EQ(reader->transfer(SQLU_CHANNEL_RECEIVE, &inList, &blocks), SQLUL_CTL_RC_READ);
    m.close();
    m.term();
}

TEST_F(LoadShadowFile, TheSectionStreamWritesAndReadsBufferLists) {
    VectorBlocks blocks;
    streamWritesAndReadsBufferLists(*this, blocks);
}

TEST_F(LoadShadowFile, TheSectionStreamRunsOverTheBlockCache) {
    sqluBlockCache cache(nullptr);
    streamWritesAndReadsBufferLists(*this, cache);
    // Every message's block went back. Five messages of 133 bytes took two
    // blocks: the second found free bytes only equal to its size.
    EXPECT_EQ(cache.usedBytes(), 0u);
    EXPECT_EQ(cache.blockCount(), 2u);
}

// A container of two sections that writes itself into the stream (flags 5)
// and reads itself back (flags 6), as the load's parameter sections do.
struct TwoSections final : sqlulSectionContainer {
    std::vector<uint8_t> first = std::vector<uint8_t>(40, 7), second = std::vector<uint8_t>(9, 8);
    VectorBlocks blocks;
    // Flags of 5 send and any other value receives. Both directions use the same list, one message
    // of 40 + 9 = 49 bytes, and the first failing step ends the transfer with its code. Only
    // sending closes with an end message.
    int transfer(sqluSectionChannel* stream, int flags) override {
        const uint32_t direction = flags == 5 ? SQLU_CHANNEL_SEND : SQLU_CHANNEL_RECEIVE;
        sqluSectionEntry buffers[2] = {{.data = first.data(), .length = 40}, {.data = second.data(), .length = 9}};
        const sqluSectionEntryList list{.buffers = buffers, .count = 2};
        if (int rc = stream->transfer(SQLU_CHANNEL_BEGIN | direction, nullptr, nullptr)) return rc;
        if (int rc = stream->transfer(direction, &list, &blocks)) return rc;
        return direction == SQLU_CHANNEL_SEND ? stream->transfer(SQLU_CHANNEL_END | direction, nullptr, nullptr) : 0;
    }
};

TEST_F(LoadShadowFile, SectionsSavedAreLoadedBackAndAMissingStreamFails) {
    createFile(true);
    TwoSections none;
    // The failed load runs on the same manager that saves next, so it also shows that a failure
    // here doesn't stand in the way of a later save.
    EXPECT_EQ(mgr.loadSections(&none), SQLUL_CTL_RC_READ);  // nothing saved yet
    TwoSections saved;
    ASSERT_EQ(mgr.saveSections(&saved), 0);
    ASSERT_EQ(mgr.writeRecord(SQLUL_CTL_PHASE), 0);
    ASSERT_EQ(mgr.close(), 0);
    mgr.term();
    sqlulCtrlFileMgr m;
    ASSERT_EQ(reopen(m), 0);
    TwoSections loaded;
    // A new TwoSections already holds the 7s and 8s that were saved. Without clearing them the
    // comparison below would pass even if nothing were read.
    loaded.first.assign(40, 0);
    loaded.second.assign(9, 0);
    ASSERT_EQ(m.loadSections(&loaded), 0);
    EXPECT_EQ(loaded.first, saved.first);
    EXPECT_EQ(loaded.second, saved.second);
    m.close();
    m.term();
}

// A tree of sections saved through the control file (flags 5) and read
// back (flags 6) into an empty tree, which grows the children it lacked.
TEST_F(LoadShadowFile, ASectionTreeIsSavedAndReadBackAfterAReopen) {
    using namespace sectiontest;
    createFile(true);
    SQLO_MEM_POOL pool = nullptr;
    ASSERT_EQ(sqlogmpol2(nullptr, 79, -1, 0, 0, 0, &pool), 0);
    Root saved;
    ASSERT_EQ(saved.init(pool), 0);
    saved.id = 77;
    ASSERT_EQ(sqluCreateChild(pool, &saved.leaf), 0);
    setLeaf(saved.leaf, 5, "leaf");
    ASSERT_EQ(sqluCreateChild(pool, &saved.two), 0);
    ASSERT_EQ(setBytes(saved.two, "variable", &saved.two->length, &saved.two->data), 0);
    setLeaf(&saved.common, 6, "common");
    TreeContainer out(&saved);
    ASSERT_EQ(mgr.saveSections(&out), 0);
    ASSERT_EQ(mgr.writeRecord(SQLUL_CTL_PHASE), 0);
    ASSERT_EQ(mgr.close(), 0);
    mgr.term();
    sqlulCtrlFileMgr m;
    ASSERT_EQ(reopen(m), 0);
    // Only init() is called on this tree, with no children created, so `leaf` and `two` found
    // below were made by the load. `common` is part of the root itself and needs no creating.
    Root loaded;
    ASSERT_EQ(loaded.init(pool), 0);
    TreeContainer in(&loaded);
    ASSERT_EQ(m.loadSections(&in), 0);
    EXPECT_EQ(loaded.id, 77u);
    ASSERT_NE(loaded.leaf, nullptr);
    EXPECT_EQ(loaded.leaf->number, 5);
    ASSERT_NE(loaded.two, nullptr);
    EXPECT_EQ(std::string(loaded.two->data, loaded.two->length), "variable");
    EXPECT_EQ(loaded.common.number, 6);
    m.close();
    m.term();
    // Both trees take their memory from the pool, so they are ended before it is freed.
    EXPECT_EQ(loaded.term(), 0);
    (void)saved.term();
    (void)sqlofpol(pool);
}

// The ways a copy is spoiled on disk.
enum class Spoil { parity, checksum, pool, object, truncated, zeroed };

// Apart from the checksum, truncated and zeroed cases, the checksum is stamped anew after the
// change, so that the changed field alone is what's wrong with the copy.
void spoil(const std::string& path, Spoil how) {
    std::vector<uint8_t> bytes = readFile(path);
    switch (how) {
    case Spoil::parity:
        // Adding one turns an even LSN odd or an odd one even: 2 in ".CT1" becomes 3, which
        // belongs to ".CT2". The copy then has the higher LSN and must be passed over all the
        // same.
        ctlPut64(bytes.data(), ctlfield::lsn, ctlGet64(bytes.data(), ctlfield::lsn) + 1);
        ctlStampChecksum(bytes.data());
        break;
    case Spoil::checksum:
        // One flipped bit behind the header and within the first 2992 bytes, left without a new
        // stamp.
        bytes[1000] ^= 0x10;
        break;
    case Spoil::pool:
        ctlPut32(bytes.data(), ctlfield::poolId, kPool + 1);
        ctlStampChecksum(bytes.data());
        break;
    case Spoil::object:
        ctlPut32(bytes.data(), ctlfield::objectId, kObject + 1);
        ctlStampChecksum(bytes.data());
        break;
    case Spoil::truncated:
        // Shorter than the 2992 bytes that come before the page area, so the copy can't be read in
        // full.
        bytes.resize(2000);
        break;
    case Spoil::zeroed:
        std::fill(bytes.begin(), bytes.begin() + 2992, 0);
        break;
    }
    writeFile(path, bytes);
}

TEST_F(LoadShadowFile, ASpoiledCopyIsPassedOverAndTwoFailTheOpenWithReasonFour) {
    for (Spoil how : {Spoil::parity, Spoil::checksum, Spoil::pool, Spoil::object, Spoil::truncated, Spoil::zeroed}) {
        SCOPED_TRACE(static_cast<int>(how));
        // Each round needs an empty folder, because the round before left both of its copies
        // spoiled.
        std::filesystem::remove_all(scratch.path());
        std::filesystem::create_directories(scratch.path());
        createFile();
        {
            // ".CT1" becomes current with LSN 2 and 42 rows; ".CT2" is then spoiled.
            sqlulCtrlFileMgr m;
            ASSERT_EQ(reopen(m), 0);
            const std::vector<uint8_t> block = progress(42);
            ASSERT_EQ(m.setCounters(block.data(), 1), 0);
            m.close();
            m.term();
        }
        ASSERT_EQ(readHeader(names.ct1()).lsn, 2u);
        // Make ".CT2" valid and older, then spoil the newer ".CT1".
        std::vector<uint8_t> older = readFile(names.ct1());
        ctlPut64(older.data(), ctlfield::lsn, 1);
        ctlPut32(older.data(), {.offset = 48, .width = 4}, 41);
        ctlStampChecksum(older.data());
        writeFile(names.ct2(), older);
        spoil(names.ct1(), how);
        const std::vector<uint8_t> ct2Before = readFile(names.ct2());
        {
            sqlulCtrlFileMgr m;
            ASSERT_EQ(reopen(m), 0);
            EXPECT_EQ(rowsRead(m.image()), 41u);
            EXPECT_EQ(ctlGet64(m.image(), ctlfield::lsn), 1u);
            m.close();
            m.term();
        }
        EXPECT_EQ(readFile(names.ct2()), ct2Before);  // only the other copy was written
        // ".CT1" holds ".CT2"'s bytes now, with the wrong parity.
        spoil(names.ct2(), how);
        sqlulCtrlFileMgr m;
        EXPECT_EQ(reopen(m), SQLUL_CTL_RC_INVALID);
        sqlca ca{};
        int32_t code = 0;
        m.reportError(SQLUL_CTL_RC_INVALID, &ca, &code);
        EXPECT_EQ(code, -3508);
        EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml).substr(0, 12), "TEMP_FILE\xff" "4\xff");
        m.term();
    }
}

}  // namespace
