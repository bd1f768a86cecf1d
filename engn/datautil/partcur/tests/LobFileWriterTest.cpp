// The LOB writer: locators of transfer rows turned into bytes of LOB files
// "<base>.lobFFF.NNN" and the entries into LOB file references; the next
// file when one cannot grow (the file layer's fault hook), the limit of
// 999 files, engine errors and chains that lie; the marks of the last row
// with locators per destination; buffers sent as records only after the
// LOB file was synced, a partial row carried to the next buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "buffertagcheck.h"
#include "cursorrowscheck.h"
#include "kvtfault.h"
#include "partloadtestsupport.h"
#include "sqld.h"
#include "sqle.h"
#include "sqlr.h"
#include "sqlulxldrow.h"
#include "sqlulxmpp.h"
#include "sqlv.h"
#include "xldtable.h"

namespace {

using partloadtest::TestPool;
using namespace sqlulxrow;

std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string u64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
std::string lobRef(uint64_t offset, uint32_t length, uint32_t file) {
    return std::string("\x04\x00", 2) + u64(offset) + u32(length) + u32(file);
}

// Locators of an agent of the test's own, a writer of mode 2 over a scratch folder.
struct Rig {
    explicit Rig(int32_t locatorColumns = 1) {
        kvtFaultReset();
        const sqlulxldmppRowShape shape{int32_t(fixed.size()), fixed.data(), locatorColumns, 200000};
        EXPECT_EQ(sqlulxldLobInitOn(pool.pool, &listMedium, &list), 0);
        EXPECT_EQ(sqlulxldmppLobFile(&writer, SQLU_XMPP_LOB_CONVERT, shape, 0, base().c_str(), 3, &agent, list,
                                     pool.pool),
                  0);
    }
    ~Rig() {
        EXPECT_EQ(sqlulxldmppLobFileTerm(&writer), 0);
        EXPECT_EQ(sqlulxldLobTerm(&list), 0);
        kvtFaultReset();
    }
    std::string base() const { return (folder.path() / "out").string(); }
    std::filesystem::path file(int n) const {
        char name[32];
        snprintf(name, sizeof name, "out.lob%03d.003", n);
        return folder.path() / name;
    }
    uint32_t locator(const std::string& bytes) {
        xldtest::Values v;
        uint32_t handle = 0;
        EXPECT_EQ(sqlrh_create_handle(&agent, &v.lob(SQLV_TYPE_BLOB, bytes), &handle, SQLV_TYPE_BLOB), 0);
        return handle;
    }
    // A row {INTEGER, locator, VARCHAR}.
    std::string row(uint32_t handle, bool marked = false) {
        std::string r = cursorRow({cursorEntryFixed(u32(1)), cursorEntryLocator(handle, true), cursorEntryText("t")});
        if (marked) r[0] = char(r[0] | SQLU_XROW_PARTITIONED);
        return r;
    }
    int write(std::string& r, bool* last = nullptr) {
        bool l = false;
        return sqlulxldmppWriteLobs(writer, reinterpret_cast<uint8_t*>(r.data()), uint32_t(r.size()), last ? last : &l);
    }
    zqtest::ScratchFolder folder{"lobwriter"};
    TestPool pool;
    sqle_agent_privatecb agent{};
    std::vector<int32_t> fixed{4, 0, 0};
    BufferTagMedia listMedium{{}};
    sqlulxldLobList* list = nullptr;
    sqlulxldmppLobWriter* writer = nullptr;
};

TEST(LobFileWriter, ValuesGoToFile000FromOffset0AndToTheNextFileWhenOneCannotGrow) {
    Rig rig;
    const std::string a(40000, 'a'), b(300000, 'b'), c(1000, 'c');
    const uint32_t ha = rig.locator(a), hb = rig.locator(b), hc = rig.locator(c);
    std::string r1 = rig.row(ha), r2 = rig.row(hb), r3 = rig.row(hc);
    ASSERT_EQ(rig.write(r1), 0);
    ASSERT_EQ(rig.write(r2), 0);  // more than one copy piece
    kvtFaultFailNewSize(1);       // file 000 cannot grow any more
    ASSERT_EQ(rig.write(r3), 0);
    EXPECT_EQ(r1.substr(6 + 6, 18), lobRef(0, 40000, 0));
    EXPECT_EQ(r2.substr(6 + 6, 18), lobRef(40000, 300000, 0));
    EXPECT_EQ(r3.substr(6 + 6, 18), lobRef(0, 1000, 1));
    EXPECT_EQ(get16(reinterpret_cast<const uint8_t*>(r1.data())), SQLU_XROW_FORMATTED);  // 0x4 is gone
    EXPECT_EQ(fileText(rig.file(0)), a + b);
    ASSERT_EQ(sqlulxldmppLobFileTerm(&rig.writer), 0);
    EXPECT_EQ(fileText(rig.file(1)), c);
    EXPECT_EQ(sqlulxldLobListCount(rig.list), 3u);
    ASSERT_EQ(sqlulxldLobSendList(rig.list), 0);
    EXPECT_EQ(rig.listMedium.sent, u32(2) + u32(12) + u32(ha) + u32(hb) + u32(hc));
}

TEST(LobFileWriter, TheThousandthFileIsRefused) {
    Rig rig;
    rig.writer->fileNumber = SQLU_XMPP_LAST_LOBFILE;
    std::string r1 = rig.row(rig.locator("first")), r2 = rig.row(rig.locator("second"));
    ASSERT_EQ(rig.write(r1), 0);
    EXPECT_EQ(r1.substr(12, 18), lobRef(0, 5, 999));
    kvtFaultFailNewSize(1);
    EXPECT_EQ(rig.write(r2), SQLU_XMPP_RC_TOO_MANY_LOBFILES);
    EXPECT_EQ(fileText(rig.file(999)), "first");
    EXPECT_FALSE(std::filesystem::exists(rig.folder.path() / "out.lob1000.003"));
}

TEST(LobFileWriter, EngineErrorsAndChainsThatLieFailTheRow) {
    const struct {
        const char* name;
        int locatorColumns;
        int expected;
        std::string (*build)(uint32_t handle);
    } cases[] = {
        {"a locator the engine does not hold", 1, SQLU_XMPP_RC_ENGINE,
         [](uint32_t) { return cursorRow({cursorEntryFixed(u32(1)), cursorEntryLocator(0xBAD, true), cursorEntryText("")}); }},
        {"a chain past the row", 2, SQLU_XMPP_RC_BAD_ROW,
         [](uint32_t h) {
             return cursorRow({cursorEntryFixed(u32(1)), cursorEntryLocator(h, false, 5000, 2), cursorEntryText("")});
         }},
        {"a chain longer than the locator columns", 1, SQLU_XMPP_RC_BAD_ROW,
         [](uint32_t h) {
             return cursorRow({cursorEntryFixed(u32(1)), cursorEntryLocator(h, false, 0, 2), cursorEntryLocator(h, true)});
         }},
        {"a chain onto another entry", 2, SQLU_XMPP_RC_BAD_ROW,
         [](uint32_t h) {
             return cursorRow({cursorEntryFixed(u32(1)), cursorEntryLocator(h, false, 0, 2), cursorEntryText("abcdefghijklmnopq")});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.locatorColumns);
        std::string r = c.build(rig.locator("value"));
        EXPECT_EQ(rig.write(r), c.expected);
    }
}

TEST(LobFileWriter, OnlyTheLastRowWithLocatorsOfABufferIsMarked) {
    TestPool pool;
    const std::vector<int32_t> fixed{4, 0, 0};
    sqlulxldmppLobWriter* w = nullptr;
    ASSERT_EQ(sqlulxldmppLobFile(&w, SQLU_XMPP_LOB_MARK, {3, fixed.data(), 1, 1024}, 2, nullptr, 0, nullptr, nullptr,
                                 pool.pool),
              0);
    std::string buffer;
    std::vector<size_t> starts;
    for (uint32_t h : {1u, 2u, 3u}) {
        starts.push_back(buffer.size());
        buffer += cursorRow({cursorEntryFixed(u32(h)), cursorEntryLocator(h, true), cursorEntryText("")});
        starts.push_back(buffer.size());
        buffer += cursorRow({cursorEntryFixed(u32(h)), cursorEntryNull(), cursorEntryText("")});
    }
    auto* bytes = reinterpret_cast<uint8_t*>(buffer.data());
    for (size_t s : starts) sqlulxldmppMarkLobRow(w, 0, bytes + s, false);
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ((get16(bytes + starts[i]) & SQLU_XROW_PARTITIONED) != 0, i == 4) << i;
    EXPECT_EQ(w->slotFlags[0], SQLU_XMPP_SLOT_LOBS);
    EXPECT_EQ(w->slotFlags[1], 0);
    sqlulxldmppResetSlot(w, 0);
    EXPECT_EQ(w->slotFlags[0], 0);
    // A row with locators split across two buffers flags the second.
    sqlulxldmppMarkLobRow(w, 1, bytes + starts[0], true);
    sqlulxldmppResetSlot(w, 1);
    EXPECT_EQ(w->slotFlags[1], SQLU_XMPP_SLOT_LOBS);
    ASSERT_EQ(sqlulxldmppLobFileTerm(&w), 0);
    EXPECT_EQ(pool.used(), 0u);
}

// A medium that records each write and whether the LOB file's bytes were
// on disk when it came.
struct WatchingMedium : BufferTagMedia {
    WatchingMedium() : BufferTagMedia({}) {}
    int iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) override {
        writes.emplace_back(static_cast<const char*>(buffer), length);
        return BufferTagMedia::iSendBuffer(buffer, length, written);
    }
    std::vector<std::string> writes;
};

TEST(LobFileWriter, BuffersGoOutAsRecordsAfterTheLobFileIsSynced) {
    Rig rig;
    sqlusDataBuffer buffer;
    ASSERT_EQ(buffer.init(100, rig.pool.pool), 0);
    const uint32_t h1 = rig.locator("one"), h2 = rig.locator("two!");
    const std::string r1 = rig.row(h1), r2 = rig.row(h2), r3 = cursorRow({cursorEntryFixed(u32(3)), cursorEntryNull(),
                                                                          cursorEntryText(std::string(300, 'z'))});
    // Two whole rows and the head of a third longer than the buffer's room.
    const std::string first = r1 + r2 + r3.substr(0, 120);
    // The bytes end where the block does, as after a fill behind kept bytes.
    auto put = [&](const std::string& s) {
        buffer.end = buffer.limit;
        buffer.start = buffer.end - uint32_t(s.size());
        memcpy(buffer.memory + buffer.start, s.data(), s.size());
    };
    put(first);
    // A sync that fails sends nothing.
    kvtFaultFailSync(1);
    WatchingMedium refused;
    EXPECT_NE(sqlulxldmppSendLobBuffer(rig.writer, &buffer, &refused), 0);
    EXPECT_TRUE(refused.writes.empty());
    // The refused rows were converted already; two new ones go out.
    WatchingMedium medium;
    const uint32_t h3 = rig.locator("three"), h4 = rig.locator("four");
    const std::string again1 = rig.row(h3), again2 = rig.row(h4);
    buffer.reset();
    put(again1 + again2 + r3.substr(0, 120));
    ASSERT_EQ(sqlulxldmppSendLobBuffer(rig.writer, &buffer, &medium), 0);
    ASSERT_EQ(medium.writes.size(), 2u);
    const uint32_t n = uint32_t(again1.size() + again2.size());
    EXPECT_EQ(medium.writes[0], u32(SQLU_XMPP_RECORD_ROWS) + u32(n));
    const std::string sent = medium.writes[1];
    EXPECT_EQ(get16(reinterpret_cast<const uint8_t*>(sent.data())), SQLU_XROW_FORMATTED);
    EXPECT_EQ(sent.substr(12, 18), lobRef(7, 5, 0));  // after "one" and "two!" of the refused send
    EXPECT_EQ(sent.substr(again1.size() + 12, 18), lobRef(12, 4, 0));
    EXPECT_EQ(fileText(rig.file(0)), "onetwo!threefour");
    EXPECT_EQ(buffer.length(), 0u);
    EXPECT_EQ(rig.writer->carried, 120u);  // longer than the room before the data
    // The rest of the third row completes it as a record of its own; a
    // fourth row's head waits in front of the data.
    const std::string r4 = cursorRow({cursorEntryFixed(u32(4)), cursorEntryNull(), cursorEntryText("end")});
    put(r3.substr(120) + r4.substr(0, 5));
    ASSERT_EQ(sqlulxldmppSendLobBuffer(rig.writer, &buffer, &medium), 0);
    ASSERT_EQ(medium.writes.size(), 4u);
    EXPECT_EQ(medium.writes[2], u32(SQLU_XMPP_RECORD_ROWS) + u32(uint32_t(r3.size())));
    EXPECT_EQ(medium.writes[3], r3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), buffer.length()), r4.substr(0, 5));
    EXPECT_EQ(buffer.start, buffer.size + SQLUS_TAG_SIZE - 5);
    // The list went out after the buffer that used its locators.
    EXPECT_EQ(rig.listMedium.sent, u32(2) + u32(16) + u32(h1) + u32(h2) + u32(h3) + u32(h4));
    EXPECT_TRUE(sqlulxldLobListEmpty(rig.list));
    EXPECT_EQ(buffer.free(), 0);
}

TEST(LobFileWriter, RawBuffersAndRecordsCarryTheirHeaders) {
    Rig rig;
    sqlusDataBuffer buffer;
    ASSERT_EQ(buffer.init(64, rig.pool.pool), 0);
    memcpy(buffer.memory + buffer.end, "abcdef", 6);
    buffer.end += 6;
    BufferTagMedia medium({});
    ASSERT_EQ(sqlulxldmppSendBuffer(rig.writer, &buffer, &medium), 0);
    ASSERT_EQ(sqlulxldmppSendRecord(rig.writer, reinterpret_cast<const uint8_t*>("xyz"), 3, &medium), 0);
    EXPECT_EQ(medium.sent, u32(4) + u32(6) + "abcdef" + u32(2) + u32(3) + "xyz");
    EXPECT_EQ(buffer.length(), 0u);
    EXPECT_EQ(buffer.free(), 0);
}

}  // namespace
