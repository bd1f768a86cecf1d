// The generated column data formatter over a CLOB: LOB file values of 0,
// 100,000 and 300,000 bytes (the empty one never opened; one chunk, three
// chunks into one handle), a file whose seek lands elsewhere (0x8704002F),
// a null, an inline value and a value of two pieces, each through the
// engine's section computing LENGTH and a SUBSTR across the first chunk's
// end; no LOB handle is left once the formatter ends.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LobCsoSupport.h"
#include "LoadTableFixture.h"
#include "catalogtestutil.h"
#include "kvtfault.h"
#include "sqlr.h"
#include "sqluCGenColSection.h"
#include "sqluFileTMod.h"
#include "sqluGenDataFormatter.h"
#include "sqluTableInfo.h"
#include "sqlv.h"

namespace {

using loadtabletest::LoadTableTest;

// Bytes that differ at every position of a chunk's end.
std::string patterned(size_t n) {
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + i / 26) % 26);
    return s;
}

// One value of the CLOB column, however the case gives it.
struct LobInput {
    std::vector<unsigned char> list;  // a piece list in memory
    std::unique_ptr<cpagetest::LobFileValue> file;
    std::string inlineBytes;
    sqlz_value value{SQLV_TYPE_CLOB, 0, 0, 0, nullptr};
};

class GenDataFormatterLob : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        ddl("CREATE TABLE L (C1 INTEGER NOT NULL, C5 CLOB(1M), N INTEGER GENERATED ALWAYS AS (LENGTH(C5)), "
            "S VARCHAR(8) GENERATED ALWAYS AS (SUBSTR(C5, 131071, 4)))");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "L", &poolId_, &tableId_), 0);
        kvtCatalogSnapshotRelease(snap);
    }

    // The catalog information and section of table L: N and S over C5.
    void describe(cattest::Pool& p, sqluTableInfo*& info, sqluCGenColSection*& section) {
        info = p.make<sqluTableInfo>();
        ASSERT_EQ(info->allocColumns(4), 0);
        info->numColumns = 4;
        info->poolId = poolId_;
        info->objectId = tableId_;
        const uint16_t types[] = {SQLV_TYPE_INTEGER, SQLV_TYPE_CLOB, SQLV_TYPE_INTEGER, SQLV_TYPE_VARCHAR};
        for (int i = 0; i < 4; ++i) info->columnTypes[i] = types[i];
        section = p.make<sqluCGenColSection>();
        ASSERT_EQ(section->setCounts(2, 1), 0);
        section->defs.columns[0].columnIndex = 2;
        section->defs.columns[1].columnIndex = 3;
        section->defs.refs[0].columnIndex = 1;
        section->defs.refs[0].type = SQLV_TYPE_CLOB;
    }

    std::string lobFile(const std::string& bytes) {
        const std::string path = scratch_.file("lob" + std::to_string(files_++));
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    uint16_t poolId_ = 0, tableId_ = 0;
    int files_ = 0;
};

// A piece list of in-memory pieces over `parts`.
void memoryPieces(LobInput& in, const std::vector<const std::string*>& parts) {
    in.list.assign(SQLLF_CSO_PIECES + parts.size() * (SQLLF_CSO_HEADER_SIZE + sizeof(void*)), 0);
    auto* cso = reinterpret_cast<sqllf_cso*>(in.list.data());
    cso->count = int32_t(parts.size());
    sqllf_cso_piece* p = sqllfFirstPiece(cso);
    for (const std::string* part : parts) {
        p->kind = SQLLF_CSO_MEMORY;
        p->extra = sizeof(void*);
        p->length = p->fileLength = uint32_t(part->size());
        const char* data = part->data();
        std::memcpy(sqllfPieceExtra(p), &data, sizeof data);
        p = sqllfNextPiece(p);
    }
    in.value = {SQLV_TYPE_CLOB, int16_t(in.list.size()), uint16_t(SQLZ_VALUE_PIECE_LIST), 0, in.list.data()};
}

void fileValue(LobInput& in, const std::string& path, uint64_t offset, uint32_t length) {
    in.file = std::make_unique<cpagetest::LobFileValue>(path, offset, length, 0, 0);
    in.value = {SQLV_TYPE_CLOB, int16_t(in.file->bytes.size()), uint16_t(SQLZ_VALUE_PIECE_LIST), 0, in.file->cso()};
}

TEST_P(GenDataFormatterLob, LobValuesReachTheSectionWholeAndLeaveNoHandle) {
    const std::string small = patterned(100000), large = patterned(300000), head = "abc", tail = patterned(131075);
    const std::string smallFile = lobFile(small), largeFile = lobFile("0123456789" + large);
    struct Case {
        const char* what;
        std::function<void(LobInput&)> make;
        int rc;
        std::optional<int32_t> length;  // LENGTH(C5), null when absent
        std::string substring;          // SUBSTR(C5, 131071, 4)
        int32_t chunks;
        uint32_t handles;  // held while the formatter lives
    } cases[] = {
        {"an empty LOB file value (its file never opened)",
         [&](LobInput& in) { fileValue(in, scratch_.file("no-such-file"), 0, 0); }, 0, 0, "", 0, 0},
        {"100,000 bytes in one chunk", [&](LobInput& in) { fileValue(in, smallFile, 0, 100000); }, 0, 100000, "", 1, 1},
        {"300,000 bytes from offset 10 in three chunks into one handle",
         [&](LobInput& in) { fileValue(in, largeFile, 10, 300000); }, 0, 300000, large.substr(131070, 4), 3, 1},
        {"a seek that lands elsewhere", [&](LobInput& in) { fileValue(in, "/dev/zero", 100, 10); },
         int(SQLD_LOB_FILE_POSITION), {}, "", 0, 0},
        {"a null", [&](LobInput& in) { in.value.flags = SQLZ_VALUE_NULL; }, 0, {}, "", 0, 0},
        {"a plain value", [&](LobInput& in) {
             in.inlineBytes = "plain";
             in.value = {SQLV_TYPE_CLOB, 5, 0, 0, in.inlineBytes.data()};
         }, 0, 5, "", 0, 0},
        {"one piece in memory", [&](LobInput& in) { memoryPieces(in, {&tail}); }, 0, 131075, tail.substr(131070, 4), 0, 0},
        {"two pieces collected into a handle", [&](LobInput& in) { memoryPieces(in, {&head, &tail}); }, 0, 131078,
         (head + tail).substr(131070, 4), 0, 1},
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        cattest::Pool p;
        sqluTableInfo* info = nullptr;
        sqluCGenColSection* section = nullptr;
        describe(p, info, section);
        sqluFileTModOptions mods{};
        mods.lobsInFile = 1;
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            LobInput in;
            k.make(in);
            int32_t c1 = 7;
            std::vector<sqlz_value> values = {{SQLV_TYPE_INTEGER, 4, 0, 0, &c1}, in.value,
                                              {SQLV_TYPE_INTEGER, 4, SQLZ_VALUE_NULL, 0, nullptr},
                                              {SQLV_TYPE_VARCHAR, 8, SQLZ_VALUE_NULL, 0, nullptr}};
            sqluGenDataFormatter f;
            sqlca ca{};
            ASSERT_EQ(f.init(p.pool, agent, values.data(), info, &section->defs, &mods, nullptr, 2, &ca), 0);
            EXPECT_EQ(f.run(agent, &ca), k.rc) << ca.sqlcode;
            EXPECT_EQ(f.lobChunks, k.chunks);
            EXPECT_EQ(kvtLocatorsHeld(agent), k.handles);
            if (k.rc == 0) {
                EXPECT_EQ(values[2].flags & SQLZ_VALUE_NULL, k.length ? 0 : SQLZ_VALUE_NULL);
                if (k.length) {
                    int32_t n = 0;
                    std::memcpy(&n, values[2].data, 4);
                    EXPECT_EQ(n, *k.length);
                }
                const bool hasSubstring = !k.substring.empty();
                EXPECT_EQ((values[3].flags & SQLZ_VALUE_NULL) == 0, k.length.has_value()) << "SUBSTR's null";
                if (hasSubstring) {
                    const auto* text = static_cast<const char*>(values[3].data);
                    EXPECT_EQ(std::string(text, text + k.substring.size()), k.substring);
                }
            } else {
                EXPECT_LT(ca.sqlcode, 0);
            }
            EXPECT_EQ(values[1].data, in.value.data) << "the row keeps its own LOB value";
            EXPECT_EQ(f.term(agent), 0);
            EXPECT_EQ(kvtLocatorsHeld(agent), 0u) << "no LOB handle left";
        }
        p.drop(section);
        p.drop(info);
    });
}

// The read buffer of a 100,000-byte value is 262,144 bytes: a failure of the
// first allocation of at least that many fails the value with -3011, one of
// a byte more fails nothing.
TEST_P(GenDataFormatterLob, AHundredThousandBytesTakeOneBufferOf262144) {
    const std::string path = lobFile(patterned(100000));
    harness_->run([&](sqle_agent_privatecb* agent) {
        cattest::Pool p;
        sqluTableInfo* info = nullptr;
        sqluCGenColSection* section = nullptr;
        describe(p, info, section);
        sqluFileTModOptions mods{};
        mods.lobsInFile = 1;
        for (const auto& [least, rc] : {std::pair<size_t, int>{262145, 0}, {262144, SQLU_SQLCODE_NO_MEMORY}}) {
            SCOPED_TRACE(least);
            LobInput in;
            fileValue(in, path, 0, 100000);
            int32_t c1 = 1;
            std::vector<sqlz_value> values = {{SQLV_TYPE_INTEGER, 4, 0, 0, &c1}, in.value,
                                              {SQLV_TYPE_INTEGER, 4, SQLZ_VALUE_NULL, 0, nullptr},
                                              {SQLV_TYPE_VARCHAR, 8, SQLZ_VALUE_NULL, 0, nullptr}};
            sqluGenDataFormatter f;
            sqlca ca{};
            ASSERT_EQ(f.init(p.pool, agent, values.data(), info, &section->defs, &mods, nullptr, 2, &ca), 0);
            kvtFaultFailAllocation(1, nullptr, least);
            EXPECT_EQ(f.run(agent, &ca), rc);
            kvtFaultReset();
            EXPECT_EQ(f.term(agent), 0);
        }
        p.drop(section);
        p.drop(info);
    });
}

INSTANTIATE_TEST_SUITE_P(Sms, GenDataFormatterLob, ::testing::Values(false));

}  // namespace
