// LOB and long-field rows of a load as users see them: the table made by
// `kvteng ddl`, rows built by the load's builders from memory and from LOB
// files in another code page and stored in this process, then read back by
// `kvteng dump` as a process of its own after this one closed the database.
#include <gtest/gtest.h>

#include <iconv.h>
#include <string.h>

#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "LobCsoSupport.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "programrun.h"
#include "sqlb.h"
#include "sqlucodepage.h"
#include "sqlurowfmt.h"
#include "targetpaths.h"

namespace {

// The data manager's agent identity of this process's rows.
sqle_agent_privatecb* dmAgent() {
    static char identity[8];
    return reinterpret_cast<sqle_agent_privatecb*>(identity);
}

std::string csvQuoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

class SqldFmtDumpTest : public ::testing::Test {
protected:
    zqtest::ProgramEnd kvteng(std::vector<std::string> args) {
        args.insert(args.begin(), KVTENG_PROGRAM);
        return zqtest::ProgramRun(scratch_, "kvteng").run(args, {});
    }
    void ok(const std::vector<std::string>& args) {
        const zqtest::ProgramEnd end = kvteng(args);
        ASSERT_EQ(end.status, 0) << end.err;
    }
    // Opens the database in this process, as the engine does.
    void open() {
        ASSERT_EQ(kvtStorageOpen(db_.c_str(), &globals_), 0);
        ASSERT_EQ(sqldOpenDatabase(db_.c_str(), globals_, &dm_), 0);
        ASSERT_EQ(sqldInitAgent(dmAgent(), dm_), 0);
        ASSERT_EQ(kvtCatalogOpen(dm_, &catalog_), 0);
        KVT_CATALOG_SNAPSHOT* s = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(catalog_, &s), 0);
        uint16_t pool = 0, table = 0;
        ASSERT_EQ(kvtCatalogSnapshotFind(s, "APP", "DOCS", &pool, &table), 0);
        kvtCatalogSnapshotRelease(s);
        ASSERT_EQ(sqldFixTCB(dmAgent(), pool, table, 0, 0, &tcb_), 0);
        ASSERT_EQ(sqldlInitWorkArea(dmAgent(), tcb_, 0, &longs_), 0);
        ASSERT_EQ(sqldxInitWorkArea(dmAgent(), tcb_, 0, &lobs_), 0);
        agent_.lfWorkArea = &longs_;
        agent_.lobWorkArea = &lobs_;
    }
    void close() {
        sqldlTermWorkArea(&longs_);
        sqldxTermWorkArea(&lobs_);
        EXPECT_EQ(sqldFlushTable(tcb_), 0);
        EXPECT_EQ(sqldUnfixTCB(dmAgent(), tcb_), 0);
        kvtCatalogClose(catalog_);
        sqldTermAgent(dmAgent());
        EXPECT_EQ(sqldCloseDatabase(dm_), 0);
        EXPECT_EQ(kvtStorageClose(globals_), 0);
    }
    // One row: ID and the piece lists of BODY (CLOB) and NOTE (LONG VARCHAR).
    void insert(int32_t id, const sqllf_cso* body, const sqllf_cso* note) {
        SQLD_VALUE v[3]{};
        v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &id};
        v[1].column = 1;
        v[1].value = {SQLV_TYPE_CLOB, 0, 0, 0, const_cast<sqllf_cso*>(body)};
        v[2].column = 2;
        v[2].value = {SQLV_TYPE_LONG_VARCHAR, 0, 0, 0, const_cast<sqllf_cso*>(note)};
        SQLD_VALUE* p[3] = {&v[0], &v[1], &v[2]};
        std::vector<uint8_t> record(tcb_->maxRecordLength + SQLD_ROW_HEADER_SIZE);
        uint32_t length = 0;
        ASSERT_EQ(sqluFormatRecordA(&agent_, nullptr, record.data(), p, 3, tcb_, &length, nullptr, nullptr), 0);
        // The built record's values, with the descriptors the builder stored.
        std::vector<sqlz_value> read(tcb_->columnCount);
        ASSERT_EQ(sqldRowToValues(tcb_, record.data(), length, read.data(), uint32_t(read.size())), 0);
        std::vector<SQLD_VALUE> values(read.size());
        std::vector<SQLD_VALUE*> q;
        for (size_t c = 0; c < read.size(); ++c) {
            values[c].column = uint16_t(c);
            values[c].value = read[c];
            q.push_back(&values[c]);
        }
        uint32_t rid = 0;
        ASSERT_EQ(sqldRowInsert(dmAgent(), tcb_, q.data(), uint32_t(q.size()), &rid), 0);
    }

    zqtest::ScratchFolder scratch_{"lobdump"};
    zqtest::KvtTestInstall install_{1, {KVTENG_PROGRAM}, {}};
    std::string db_ = install_.layout().databaseFolder(0, 1);
    SQLB_GLOBALS* globals_ = nullptr;
    SQLD_DATABASE* dm_ = nullptr;
    KVT_CATALOG* catalog_ = nullptr;
    SQLD_TCB* tcb_ = nullptr;
    SQLD_LF_WORKAREA longs_{};
    SQLDX_LOB_WORKAREA lobs_{};
    sqle_agent_privatecb agent_{};
};

TEST_F(SqldFmtDumpTest, LobFileValuesInAnotherCodePageDumpAsTheirText) {
    ok({"create", db_});
    const std::string ddl = scratch_.write("ddl", "CREATE TABLE APP.DOCS (ID INTEGER NOT NULL, BODY CLOB(300000), "
                                                  "NOTE LONG VARCHAR);");
    ok({"ddl", db_, ddl});

    // BODY: 100000 bytes of 1252 in a LOB file behind a header, into 1208.
    std::string latin;
    for (int i = 0; i < 100000; ++i) latin += i % 3 ? char('a' + i % 26) : char(0xE9);
    cpagetest::LobFileValue body(scratch_.write("body.lob", "HEADER" + latin), 6, uint32_t(latin.size()), 1252, 1208);
    ASSERT_EQ(sqluFixCSOSize(body.cso(), 0, nullptr, nullptr), 0);
    std::string utf8;
    for (char c : latin) utf8 += c == char(0xE9) ? std::string("\xC3\xA9") : std::string(1, c);
    // NOTE: a long field from a file of its own page.
    const std::string text = "a long field, \"quoted\", from its file";
    cpagetest::LobFileValue note(scratch_.write("note.lob", text), 0, uint32_t(text.size()), 1208, 1208);
    open();
    insert(1, body.cso(), note.cso());
    insert(2, note.cso(), note.cso());
    close();

    const zqtest::ProgramEnd dump = kvteng({"dump", db_, "APP.DOCS", "--canonical-csv"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_TRUE(dump.out == "1," + csvQuoted(utf8) + "," + csvQuoted(text) + "\n" + "2," + csvQuoted(text) + "," +
                                csvQuoted(text) + "\n")
        << dump.out.substr(0, 200);
    const zqtest::ProgramEnd check = kvteng({"check", db_});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
