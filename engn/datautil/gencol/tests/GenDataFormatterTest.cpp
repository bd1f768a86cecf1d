// The generated column data formatter over a CLOB: LOB file values of 0,
// 100,000 and 300,000 bytes (the empty one never opened; one chunk, three
// chunks into one handle), a file whose seek lands elsewhere (0x8704002F),
// a null, an inline value and a value of two pieces, each through the
// engine's section computing LENGTH and a SUBSTR across the first chunk's
// end; no LOB handle is left once the formatter ends. And kvtgen's DEL file
// with LOB files of 0, 100,000 and 300,000 bytes loaded (LOBSINFILE)
// through the table driver with one and four formatters: each row's
// generated LENGTH is that of its own CLOB, as kvteng dumps it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DriverLoad.h"
#include "LobCsoSupport.h"
#include "LoadTableFixture.h"
#include "catalogloadinfo.h"
#include "catalogtestutil.h"
#include "kvtfault.h"
#include "oracledump.h"
#include "programrun.h"
#include "sqlr.h"
#include "sqluCGenColSection.h"
#include "sqluFileTMod.h"
#include "sqluGenDataFormatter.h"
#include "sqluTableInfo.h"
#include "sqlullong.h"
#include "sqlv.h"
#include "targetpaths.h"

namespace {

using loadtabletest::LoadTableTest;

// Bytes that differ at every position of a chunk's end.
std::string patterned(size_t n) {
    // The letters repeat after 676 bytes and 131,072 is 193 * 676 + 604, so a chunk of that size
    // lost or doubled puts other letters where SUBSTR looks. As single-byte letters they also make
    // LENGTH equal the byte count.
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + i / 26) % 26);
    return s;
}

// One value of the CLOB column, however the case gives it.
struct LobInput {
    std::vector<unsigned char> list;  // a piece list in memory
    std::unique_ptr<cpagetest::LobFileValue> file;
    std::string inlineBytes;
    // Points into whichever of the members above the case filled, so the LobInput must outlive the
    // formatter and stay where it is: a text as short as "plain" may lie inside the string object
    // itself.
    sqlz_value value{SQLV_TYPE_CLOB, 0, 0, 0, nullptr};
};

class GenDataFormatterLob : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        // SUBSTR from 131071 for 4 takes the zero-based bytes 131070 to 131073: the last two of a
        // first chunk of 131,072 bytes and the first two of the next. A wrong join of two chunks
        // therefore shows in S even when LENGTH is right.
        ddl("CREATE TABLE L (C1 INTEGER NOT NULL, C5 CLOB(1M), N INTEGER GENERATED ALWAYS AS (LENGTH(C5)), "
            "S VARCHAR(8) GENERATED ALWAYS AS (SUBSTR(C5, 131071, 4)))");
        // The snapshot is needed just for the lookup; the two ids are plain numbers that stay
        // usable after its release, and describe() ties the hand-built table information to the
        // real table with them.
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "L", &poolId_, &tableId_), 0);
        kvtCatalogSnapshotRelease(snap);
    }

    // The catalog information and section of table L: N and S over C5.
    void describe(cattest::Pool& p, sqluTableInfo*& info, sqluCGenColSection*& section) {
        // Both objects come from the caller's pool, and the caller drops them again before that
        // pool goes out of scope.
        info = p.make<sqluTableInfo>();
        ASSERT_EQ(info->allocColumns(4), 0);
        info->numColumns = 4;
        info->poolId = poolId_;
        info->objectId = tableId_;
        const uint16_t types[] = {SQLV_TYPE_INTEGER, SQLV_TYPE_CLOB, SQLV_TYPE_INTEGER, SQLV_TYPE_VARCHAR};
        for (int i = 0; i < 4; ++i) info->columnTypes[i] = types[i];
        section = p.make<sqluCGenColSection>();
        // Two generated columns and one referenced column. Indexes count from 0 in the table's
        // order, so N is 2, S is 3 and the C5 they both read is 1.
        ASSERT_EQ(section->setCounts(2, 1), 0);
        section->defs.columns[0].columnIndex = 2;
        section->defs.columns[1].columnIndex = 3;
        section->defs.refs[0].columnIndex = 1;
        section->defs.refs[0].type = SQLV_TYPE_CLOB;
    }

    std::string lobFile(const std::string& bytes) {
        // The running number gives every call a path of its own, so the files of several cases can
        // exist side by side.
        const std::string path = scratch_.file("lob" + std::to_string(files_++));
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    uint16_t poolId_ = 0, tableId_ = 0;
    int files_ = 0;
};

// A piece list of in-memory pieces over `parts`.
void memoryPieces(LobInput& in, const std::vector<const std::string*>& parts) {
    // The list gets its full size first, because the piece pointers below go into its storage and
    // a later growth would leave them dangling. Each piece takes a header plus one pointer; the
    // bytes themselves are not copied, so the strings in `parts` must outlive the value.
    in.list.assign(SQLLF_CSO_PIECES + parts.size() * (SQLLF_CSO_HEADER_SIZE + sizeof(void*)), 0);
    auto* cso = reinterpret_cast<sqllf_cso*>(in.list.data());
    cso->count = int32_t(parts.size());
    sqllf_cso_piece* p = sqllfFirstPiece(cso);
    for (const std::string* part : parts) {
        p->kind = SQLLF_CSO_MEMORY;
        p->extra = sizeof(void*);
        p->length = p->fileLength = uint32_t(part->size());
        const char* data = part->data();
        // Copied bytewise, as the pointer's place behind a piece header need not be aligned for a
        // pointer.
        std::memcpy(sqllfPieceExtra(p), &data, sizeof data);
        p = sqllfNextPiece(p);
    }
    in.value = {SQLV_TYPE_CLOB, int16_t(in.list.size()), uint16_t(SQLZ_VALUE_PIECE_LIST), 0, in.list.data()};
}

void fileValue(LobInput& in, const std::string& path, uint64_t offset, uint32_t length) {
    in.file = std::make_unique<cpagetest::LobFileValue>(path, offset, length, 0, 0);
    // As a load's row holds it: the piece list, unflagged.
    in.value = {SQLV_TYPE_CLOB, int16_t(in.file->bytes.size()), 0, 0, in.file->cso()};
}

TEST_P(GenDataFormatterLob, LobValuesReachTheSectionWholeAndLeaveNoHandle) {
    // `tail` has 131,075 bytes so that the four from offset 131070 exist in it. With the three
    // bytes of `head` before it the value has 131,078, and the same SUBSTR then gives letters from
    // three places earlier in `tail`.
    const std::string small = patterned(100000), large = patterned(300000), head = "abc", tail = patterned(131075);
    // The ten digits before the large value make its offset matter: reading from the file's start
    // would still give 300,000 bytes, but with a different SUBSTR.
    const std::string smallFile = lobFile(small), largeFile = lobFile("0123456789" + large);
    struct Case {
        const char* what;
        std::function<void(LobInput&)> make;
        // The failing case seeks to 100 in /dev/zero, where Linux reports success with position 0.
        // The formatter has to compare the position it got with the one it asked for, as the call
        // itself does not fail.
        int rc;
        std::optional<int32_t> length;  // LENGTH(C5), null when absent
        std::string substring;          // SUBSTR(C5, 131071, 4)
        // Counts chunks read from a LOB file, hence 0 for the in-memory and inline values. 300,000
        // bytes need three: two of 131,072 and a rest of 37,856.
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
        {"a plain value of another type", [&](LobInput& in) {
             in.inlineBytes = "plain";
             in.value = {SQLV_TYPE_VARCHAR, 5, 0, 0, in.inlineBytes.data()};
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
        // Set for all cases, including the inline and in-memory ones: the plain VARCHAR must still
        // come out with length 5 and not be taken for a piece list.
        mods.lobsInFile = 1;
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            // Declared before the formatter and so destroyed after it, which keeps the LOB's bytes
            // alive as long as the formatter may read them.
            LobInput in;
            k.make(in);
            int32_t c1 = 7;
            // The row in table order. The formatter gets the address of its first element, so the
            // vector must not grow after init. N and S start as nulls without a buffer; their data
            // pointers are read below only after a run that returned 0.
            std::vector<sqlz_value> values = {{SQLV_TYPE_INTEGER, 4, 0, 0, &c1}, in.value,
                                              {SQLV_TYPE_INTEGER, 4, SQLZ_VALUE_NULL, 0, nullptr},
                                              {SQLV_TYPE_VARCHAR, 8, SQLZ_VALUE_NULL, 0, nullptr}};
            sqluGenDataFormatter f;
            sqlca ca{};
            ASSERT_EQ(f.init(p.pool, agent, values.data(), info, &section->defs, &mods, nullptr, 2, &ca), 0);
            EXPECT_EQ(f.run(agent, &ca), k.rc) << ca.sqlcode;
            EXPECT_EQ(f.lobChunks, k.chunks);
            // Asked before term, which gives the handles back. The count is the agent's, so a
            // handle left by an earlier case would show here too.
            EXPECT_EQ(kvtLocatorsHeld(agent), k.handles);
            if (k.rc == 0) {
                // Tests whether a length is present, not whether it is zero: the empty LOB file
                // has length 0 and must not be null, while the null CLOB must give a null.
                EXPECT_EQ(values[2].flags & SQLZ_VALUE_NULL, k.length ? 0 : SQLZ_VALUE_NULL);
                if (k.length) {
                    int32_t n = 0;
                    std::memcpy(&n, values[2].data, 4);
                    EXPECT_EQ(n, *k.length);
                }
                const bool hasSubstring = !k.substring.empty();
                // S is null exactly when N is. A value too short for the SUBSTR, such as the
                // 100,000 bytes, still gives a non-null S; its content is not compared, because
                // the expected text is empty.
                EXPECT_EQ((values[3].flags & SQLZ_VALUE_NULL) == 0, k.length.has_value()) << "SUBSTR's null";
                if (hasSubstring) {
                    const auto* text = static_cast<const char*>(values[3].data);
                    EXPECT_EQ(std::string(text, text + k.substring.size()), k.substring);
                }
            } else {
                EXPECT_LT(ca.sqlcode, 0);
            }
            // The formatter has to keep a LOB handle of its own for the section instead of putting
            // it into the row, whose value must still point to the original data.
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
        // The two limits pin the size from both sides: no allocation of 262,145 bytes or more
        // happens during the run, and one of at least 262,144 does.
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
            // Armed after init and reset before term, so that just the allocations of run can
            // fail. term must still return 0 after the failed run.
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

class GenColLobLoad : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        sqlulSetLobHooks(hooks_);
        open();
        ddl(dms() ? "CREATE TABLESPACE TS MANAGED BY DATABASE USING (FILE 'tsfile.dat' 4096)"
                  : "CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('tsdir')");
        ddl("CREATE TABLE G (ID INTEGER NOT NULL, C CLOB(1M), N INTEGER GENERATED ALWAYS AS (LENGTH(C))) IN TS");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "G", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    uint16_t pool_ = 0, table_ = 0;
};

// The characters of a dumped CLOB field (quoted, a quote doubled; UTF-8).
int64_t charactersOf(const std::string& field) {
    // Starts behind the opening quote and stops before the closing one. At a quote it steps to the
    // second of the pair and counts one; UTF-8 continuation bytes (10xxxxxx) are passed over.
    // "a""é" gives 3: a, one quote, é. An empty CLOB, dumped as two quotes, gives 0.
    int64_t n = 0;
    for (size_t i = 1; i + 1 < field.size(); ++i) {
        if (field[i] == '"') ++i;
        if ((static_cast<unsigned char>(field[i]) & 0xC0) != 0x80) ++n;
    }
    return n;
}

TEST_P(GenColLobLoad, EachRowsLengthIsThatOfItsOwnLobFileValue) {
    // The generator's schema leaves out N, so its data carries no value for that column and every
    // length in the table has to come from the load.
    const std::string schema = scratch_.write("g.sql", "CREATE TABLE G (ID INTEGER NOT NULL, C CLOB(1M))");
    const std::string lobs = scratch_.folder("lobs");
    const zqtest::ProgramEnd gen = zqtest::ProgramRun(scratch_, "kvtgen").run(
        {KVTGEN_PROGRAM, "--schema", schema, "--seed", "11", "--rows", "30", "--format", "del", "--lobsinfile",
         "--long-lengths", "0,100000,300000", "--out", lobs + "/g"},
        {});
    ASSERT_EQ(gen.status, 0) << gen.err;
    const std::vector<std::string> oracle = zqtest::linesOf(loadtabletest::fileText(lobs + "/g.oracle.csv"));
    // Four formatters can have different rows in hand at once, where a length could end up with
    // another row's CLOB. The second load replaces the first one's rows, so the row count must
    // equal the oracle's both times.
    for (int16_t formatters : {int16_t(1), int16_t(4)}) {
        SCOPED_TRACE(std::to_string(formatters) + " formatters");
        harness_->run([&](sqle_agent_privatecb* agent) {
            loadtabletest::DriverLoad l;
            l.table = "G";
            l.pool = pool_;
            l.tableId = table_;
            l.action = 'R';
            l.file = lobs + "/g.del";
            l.parallelism = formatters;
            const char* paths[] = {lobs.c_str()};
            gencoltest::withCatalogInfo(agent, "G", [&](sqluTableInfo* info) {
                l.adjust = [&](SQLU_LOAD_DRIVER_REQ& r) {
                    r.options.table.tableInfo = info;
                    r.options.modifierText = "LOBSINFILE";
                    r.options.lobPaths = paths;
                    r.options.lobPathCount = 1;
                };
                sqlca ca;
                (void)loadtabletest::runDriverLoad(agent, l, ca);
                EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
            });
        });
        // The database is closed before kvteng, a separate program, reads its files, and opened
        // again for the next round.
        harness_.reset();
        const zqtest::ProgramEnd d = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.G", "--canonical-csv"}, {});
        ASSERT_EQ(d.status, 0) << d.err;
        open();
        const std::vector<std::string> rows = zqtest::asOracleLines(d.out);
        EXPECT_EQ(rows.size(), oracle.size());
        std::set<int64_t> lengths;
        for (const std::string& r : rows) {
            const std::vector<std::string> f = zqtest::csvFieldsOf(r);
            ASSERT_EQ(f.size(), 3u) << r.substr(0, 80);
            // A null CLOB is an empty field, while an empty CLOB is a pair of quotes and goes on
            // to the comparison, where its length must be 0.
            if (f[1].empty()) {
                EXPECT_EQ(f[2], "") << "a null CLOB has a null length";
                continue;
            }
            // Handled apart because std::stoll throws on an empty text.
            if (f[2].empty()) { ADD_FAILURE() << "no length for row " << f[0] << " of " << charactersOf(f[1]); continue; }
            EXPECT_EQ(std::stoll(f[2]), charactersOf(f[1])) << f[0];
            lengths.insert(std::stoll(f[2]));
        }
        // Without this the loop above would also pass on a table of nulls, or with one of the
        // three lengths missing.
        for (int64_t want : {0, 100000, 300000}) EXPECT_EQ(lengths.count(want), 1u) << want;
    }
}

INSTANTIATE_TEST_SUITE_P(Sms, GenColLobLoad, ::testing::Values(false));

}  // namespace
