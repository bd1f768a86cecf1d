// CREATE DATABASE and LIST TABLES through the front end's parse and
// handlers and a real kvtbp: the record and the table-space descriptor as
// the back end captures them with a scripted answer and its lines; then,
// unscripted, a database that the administration interface makes in the
// SQL store of the test leg (SQLite files, or the scripts/pg server when
// ZQ_TEST_DB=postgresql), reached by CONNECT, a table made in it by SQL,
// and LIST TABLES showing it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <memory>

#include "ClpBackEndRig.h"
#include "ClpStoreLeg.h"
#include "clpparser.h"
#include "sqle.h"

namespace {

uint64_t little(const std::string& bytes, size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width && at + i < bytes.size(); ++i)
        v |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
}

class ClpCreateDbBackEnd : public clptest::ClpBackEndTest {
protected:
    void SetUp() override {
        ClpBackEndTest::SetUp();
        m_store = std::make_unique<clptest::StoreLeg>(m_scratch.file("pgpass"));
    }
    void TearDown() override {
        clp_bp_close(1, 0);
        sqlca ca;
        sqledrpd_api(m_database.c_str(), "", &ca);
        m_store.reset();
        ClpBackEndTest::TearDown();
    }
    // Parses a statement and runs its handler, as the statement loop does;
    // answers the SQL code that cmdcb_sqlca then holds.
    int32_t statement(const std::string& text) {
        std::snprintf(clp_cmd_text, sizeof clp_cmd_text, "%s", text.c_str());
        const int parsed = clp_parse_statement();
        EXPECT_EQ(parsed, 0) << text;
        if (parsed != 0) return clp_cmdcb_sqlca().sqlcode;
        EXPECT_EQ(zqtest::within(text, [] { return clp_handler_of(clp_cmd_id())(); }), 0) << text << "\n" << clptest::screen();
        noteBackEnd();
        return clp_cmdcb_sqlca().sqlcode;
    }

    // A database name of this process, so that legs running at once never
    // share a store database.
    const std::string m_database = "M" + std::to_string(getpid() % 10000000);
    std::unique_ptr<clptest::StoreLeg> m_store;
};

TEST_F(ClpCreateDbBackEnd, TheRecordAndTheDescriptorReachTheBackEnd) {
    fresh("reply 9\nsqlcode 0\nline Recommended: MEM_PERCENT 25\nline Applied to the database and the manager\n"
          "last\nsqlcode 0\nsend\nend\n");
    EXPECT_EQ(statement("CREATE DATABASE d USER TABLESPACE MANAGED BY DATABASE USING (FILE 'f1' 1000, DEVICE 'd2' "
                        "2000) EXTENTSIZE 16 AUTOCONFIGURE USING TPM 100 APPLY DB AND DBM"),
              0);
    const std::string block = lastCaptured("cmdcb-9.bin");
    ASSERT_EQ(block.size(), CLP_CMDCB_SIZE);
    const auto parm = [&](uint32_t offset, size_t width) { return little(block, CLPF_cmd_parms.offset + offset, width); };
    EXPECT_EQ(capturedText(block, 0x3e8), "d");
    EXPECT_EQ(block.substr(CLPF_cmd_parms.offset + 0x514, 8), "SQLDBD02");
    EXPECT_EQ(parm(0x648, 2), 0xffffu);
    EXPECT_EQ(parm(0x64c, 4), 0xffffffffu);
    EXPECT_EQ(parm(0x650, 4), 0u);
    EXPECT_NE(parm(0x654, 4), 0u);  // the user descriptor's reference
    EXPECT_EQ(parm(0x658, 4), 0u);
    EXPECT_EQ(parm(0x79e, 2), 850u);
    EXPECT_EQ(parm(0x7a2, 1), 1u);
    EXPECT_EQ(parm(0x7ab, 1), 1u);
    EXPECT_EQ(parm(0x7d0, 4), 100u);
    EXPECT_EQ(parm(0x7d8, 4), 1u);
    // The statement as typed goes at +0 for the back end's log.
    EXPECT_EQ(capturedText(block, 0x0).substr(0, 17), "CREATE DATABASE d");

    // The user descriptor of slot 1: its length word, then the header and
    // the two containers.
    const std::string d = lastCaptured("block-1.bin");
    ASSERT_EQ(d.size(), 4u + 36 + 268 * 5);
    EXPECT_EQ(little(d, 0, 4), d.size());
    EXPECT_EQ(d.substr(4, 8), "SQLTS001");
    EXPECT_EQ(little(d, 4 + 8, 4), 16u);
    EXPECT_EQ(little(d, 4 + 12, 4), 0xffffffffu);
    EXPECT_EQ(d[4 + 32], 'D');
    EXPECT_EQ(little(d, 4 + 34, 2), 2u);
    const struct {
        char kind;
        uint32_t size;
        std::string name;
    } containers[] = {{'F', 1000, "f1"}, {'D', 2000, "d2"}};
    for (size_t i = 0; i < 2; ++i) {
        const size_t c = 4 + 36 + 268 * i;
        EXPECT_EQ(d[c], containers[i].kind) << i;
        EXPECT_EQ(little(d, c + 4, 4), containers[i].size) << i;
        EXPECT_EQ(little(d, c + 8, 2), containers[i].name.size()) << i;
        EXPECT_EQ(d.substr(c + 10, containers[i].name.size()), containers[i].name) << i;
    }
    EXPECT_EQ(lastCaptured("block-0.bin"), "");
    EXPECT_EQ(lastCaptured("block-2.bin"), "");
    // The lines that the back end sent after the answer.
    EXPECT_TRUE(shows("Recommended: MEM_PERCENT 25\nApplied to the database and the manager\n")) << clptest::screen();
    EXPECT_EQ(clp_blocks_held(), 0);
}

// LIST TABLES' rows come from the store of the leg.
class ClpListingBackEnd : public ClpCreateDbBackEnd {};

TEST_F(ClpListingBackEnd, ADatabaseCreatedHereHoldsATableThatListTablesShows) {
    fresh("");
    ASSERT_EQ(statement("CREATE DATABASE " + m_database), 0) << clptest::screen();
    ASSERT_EQ(statement("CONNECT TO " + m_database), 0) << clptest::screen();
    ASSERT_EQ(statement("CREATE TABLE t (c INT)"), 0) << clptest::screen();
    clptest::screen().clear();
    ASSERT_EQ(statement("LIST TABLES"), 0) << clptest::screen();
    const std::string& shown = clptest::screen();
    EXPECT_TRUE(shows("Table/View")) << shown;
    EXPECT_NE(shown.find("\nT "), std::string::npos) << shown;
    EXPECT_TRUE(shows("1 record(s) selected.")) << shown;
    // FOR SYSTEM lists no user table.
    clptest::screen().clear();
    ASSERT_EQ(statement("LIST TABLES FOR SYSTEM"), 0) << clptest::screen();
    EXPECT_EQ(clptest::screen().find("\nT "), std::string::npos) << clptest::screen();
    // Another listing of id 41 is not served.
    EXPECT_EQ(statement("LIST PACKAGES"), -1297);
    ASSERT_EQ(statement("CONNECT RESET"), 0) << clptest::screen();
}

}  // namespace
