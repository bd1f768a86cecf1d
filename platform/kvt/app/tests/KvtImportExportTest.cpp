// Import and export of DEL files on a store database through the CLI's
// current connection: a round trip byte for byte, rejected rows, restart
// and commit counts, REPLACE, modifiers and the refusals.
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "StoreTesting.h"
#include "kvtsqlcli.h"
#include "sqlu.h"

namespace {

using namespace kvtstoretest;

// A counted text as the utilities take it.
class CountedText {
public:
    // The layout is a two-byte length in the machine's byte order, the text, and one zero byte
    // that the length does not count. "INSERT INTO SAMPLTBC.T" has 22 characters, so the buffer
    // takes 2 + 22 + 1 = 25 bytes. The text must stay within 65535 bytes for its length to fit.
    explicit CountedText(const std::string& text) : m_bytes(sizeof(uint16_t) + text.size() + 1, '\0') {
        const uint16_t length = static_cast<uint16_t>(text.size());
        std::memcpy(m_bytes.data(), &length, sizeof length);
        std::memcpy(m_bytes.data() + sizeof length, text.data(), text.size());
    }
    // The pointer leads into m_bytes, so the object has to live until the call that takes it has
    // returned.
    sqlchar* get() { return reinterpret_cast<sqlchar*>(m_bytes.data()); }

private:
    std::string m_bytes;
};

// Each test gets SAMPLE with an empty, committed table SAMPLTBC.T and a connection opened by the
// test's own thread. The import and export calls are handed no connection, so they depend on the
// one that SetUp leaves open.
class KvtImportExport : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlcodeOf([](sqlca* ca) { return sqlecrea("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, ca); }),
                  0);
        ASSERT_TRUE(SQL_SUCCEEDED(m_cli.connect("SAMPLE"))) << m_cli.connectState();
        ASSERT_TRUE(SQL_SUCCEEDED(m_cli.exec("CREATE TABLE SAMPLTBC.T (ID INT NOT NULL PRIMARY KEY, "
                                             "NAME VARCHAR(40), AMOUNT DECIMAL(9,2), BORN DATE)")))
            << m_cli.lastState();
        // Without the commit, other connections would not see the table, and a rollback would take
        // it away again.
        ASSERT_TRUE(SQL_SUCCEEDED(m_cli.commit()));
    }

    std::string file(const std::string& name, const std::string& text) { return m_store.scratch().write(name, text); }
    // Names a file in the scratch folder without creating it, which the case of the missing data
    // file relies on.
    std::string path(const std::string& name) { return m_store.scratch().file(name); }

    // Imports a file: the sqlca's code, the output block in `out`.
    int32_t import(const std::string& data, const std::string& action, sqluimpt_out& out,
                   const std::string& modifiers = "", sqluimpt_in* input = nullptr, const char* fileType = "DEL",
                   int16_t callerAction = 0, sqldcol* columns = nullptr) {
        // Both texts are locals so that they last through the call. Empty modifiers are passed as
        // a null pointer, not as a text of length 0.
        CountedText actionText(action), modifierText(modifiers);
        // Cleared first, because a test may pass the same block to two imports and must not see
        // counts of the earlier one.
        out = {};
        const std::string messages = path("IMPMSG.TXT");
        return sqlcodeOf([&](sqlca* ca) {
            return sqluimpr_api(data.c_str(), nullptr, columns, actionText.get(), fileType,
                                modifiers.empty() ? nullptr : modifierText.get(), messages.c_str(), callerAction, input,
                                &out, nullptr, nullptr, ca);
        });
    }
    int32_t exportTo(const std::string& data, const std::string& select, uint32_t& rows,
                     const std::string& modifiers = "") {
        CountedText actionText(select), modifierText(modifiers);
        sqluexpt_out out{};
        const int32_t code = sqlcodeOf([&](sqlca* ca) {
            return sqluexpr_api(data.c_str(), nullptr, nullptr, nullptr, actionText.get(), "DEL",
                                modifiers.empty() ? nullptr : modifierText.get(), path("EXPMSG.TXT").c_str(), 0, &out,
                                nullptr, ca);
        });
        // The block starts as zeros, so the size can only come from the export. This is checked
        // for refused exports too, which must fill it as well.
        EXPECT_EQ(out.sizeOfStruct, sizeof out);
        rows = out.rowsExported;
        return code;
    }
    // The result is text with its row end, so four rows compare equal to "4\n".
    std::string count() { return m_cli.rows("SELECT COUNT(*) FROM SAMPLTBC.T"); }

    // Members are destroyed in reverse order, so the connection goes before the instance it
    // belongs to. Keep this order.
    StoreInstance m_store;
    CliConnection m_cli;
};

// Each row carries a form that is easily lost: a comma inside quotes, doubled quotes, a line break
// inside a field, an absent value, and an empty string. Row 4 has nothing between its commas and
// means NULL, while the "" of row 5 is a text of length 0. The rows are written just as the export
// writes them, with two decimals, ISO dates and in ID order, since the output is compared with
// this same text.
const std::string kRows = "1,\"Smith, John\",12.50,2024-01-31\n"
                          "2,\"He said \"\"hi\"\"\",-3.25,\n"
                          "3,\"two\nlines\",,1999-12-31\n"
                          "4,,0.00,2000-02-29\n"
                          "5,\"\",100.00,2001-01-01\n";

TEST_F(KvtImportExport, DelFileImportsAndExportsAgainByteForByte) {
    sqluimpt_out out;
    ASSERT_EQ(import(file("in.del", kRows), "INSERT INTO SAMPLTBC.T", out), 0);
    // The seven counters and sizes checked here take four bytes each, which makes 28.
    EXPECT_EQ(out.sizeOfStruct, 28u);
    EXPECT_EQ(out.rowsRead, 5u);
    EXPECT_EQ(out.rowsSkipped, 0u);
    EXPECT_EQ(out.rowsInserted, 5u);
    EXPECT_EQ(out.rowsUpdated, 0u);
    EXPECT_EQ(out.rowsRejected, 0u);
    EXPECT_EQ(out.rowsCommitted, 5u);
    // Committed: another connection sees the rows.
    CliConnection other;
    ASSERT_TRUE(SQL_SUCCEEDED(other.connect("SAMPLE")));
    // Only row 4 counts. If the empty string of row 5 were taken as NULL, this would be 2.
    EXPECT_EQ(other.rows("SELECT COUNT(*) FROM SAMPLTBC.T WHERE NAME IS NULL"), "1\n");

    uint32_t exported = 0;
    const std::string outFile = path("out.del");
    // The order is part of the byte comparison, so the query has to fix it.
    ASSERT_EQ(exportTo(outFile, "SELECT ID, NAME, AMOUNT, BORN FROM SAMPLTBC.T ORDER BY ID", exported), 0);
    EXPECT_EQ(exported, 5u);
    EXPECT_EQ(fileText(outFile), kRows);
    struct stat st {};
    ASSERT_EQ(stat(outFile.c_str(), &st), 0);
    // The owner may read and write, the group may read, and others have no access.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(KvtImportExport, RowsTheStoreRefusesAreRejectedAndTheRestGoIn) {
    const std::string rows = "1,\"one\",1.00,2024-01-01\n"
                             "2,\"two\",2.00,2024-01-02\n"
                             "1,\"again\",3.00,2024-01-03\n"       // the key again
                             "x,\"not a number\",4.00,2024-01-04\n"  // no integer
                             "6,\"six\",6.00,2024-01-06,extra\n"     // a field too many
                             "7,\"bad \xC3\x28\",7.00,2024-01-07\n"  // not UTF-8
                             ",\"no key\",8.00,2024-01-08\n"         // NULL into NOT NULL
                             "9,\"" + std::string(40000, 'z') + "\",9.00,2024-01-09\n"
                             "10,\"ten\"\n"                          // missing fields are NULL
                             "11,\"no day\",1.00,2023-02-29\n"         // a date that does not exist
                             "12,\"no date\",1.00,tomorrow\n"          // no date at all
                             "13,\"other form\",1.00,12/31/1999\n";    // a date of another form
    sqluimpt_out out;
    EXPECT_EQ(import(file("bad.del", rows), "INSERT INTO SAMPLTBC.T", out), SQLU_RC_ROWS_REJECTED);
    EXPECT_EQ(out.rowsRead, 12u);
    EXPECT_EQ(out.rowsInserted, 4u);
    EXPECT_EQ(out.rowsRejected, 8u);
    EXPECT_EQ(count(), "4\n");
    // Every store holds the date in its ISO form.
    EXPECT_EQ(m_cli.rows("SELECT BORN FROM SAMPLTBC.T WHERE ID = 13"), "1999-12-31\n");
    const std::string messages = fileText(path("IMPMSG.TXT"));
    for (int line : {3, 4, 5, 6, 7, 8, 10, 11})
        EXPECT_NE(messages.find("line " + std::to_string(line) + " "), std::string::npos) << messages;
    // The code and state of each kind of refusal.
    for (const char* said : {"line 3 was rejected: SQLCODE -803, SQLSTATE 23505",
                             "line 4 was rejected: SQLCODE -420, SQLSTATE 22018",
                             "line 5 was rejected: SQLCODE -117, SQLSTATE 42802",
                             "line 6 was rejected: SQLCODE -330, SQLSTATE 22021",
                             "line 8 was rejected: SQLCODE -302, SQLSTATE 22001",
                             "line 10 was rejected: SQLCODE -181, SQLSTATE 22008",
                             "line 11 was rejected: SQLCODE -180, SQLSTATE 22007"})
        EXPECT_NE(messages.find(said), std::string::npos) << said << "\n" << messages;
    EXPECT_NE(messages.find("line 7 was rejected: SQLCODE -407"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("line 1 "), std::string::npos);
}

TEST_F(KvtImportExport, RestartSkipsRowsAndCommitCountCommits) {
    // The second member is the commit count, the third the restart count. Rows 1 and 2 are skipped
    // and rows 3 to 5 inserted, yet the committed count is 5 and not 3, because it counts
    // positions in the file, skipped rows included.
    sqluimpt_in input{sizeof input, 2, 2};
    sqluimpt_out out;
    ASSERT_EQ(import(file("in.del", kRows), "INSERT INTO SAMPLTBC.T", out, "", &input), 0);
    EXPECT_EQ(out.rowsRead, 5u);
    EXPECT_EQ(out.rowsSkipped, 2u);
    EXPECT_EQ(out.rowsInserted, 3u);
    EXPECT_EQ(out.rowsCommitted, 5u);
    EXPECT_EQ(m_cli.rows("SELECT ID FROM SAMPLTBC.T ORDER BY ID"), "3\n4\n5\n");
}

// Rows go to the store many to one INSERT; a batch the store refuses loses
// only its refused row, whatever the commit count cuts the batches into.
TEST_F(KvtImportExport, RowsGoInBatchesAndARefusedBatchLosesOnlyTheRefusedRow) {
    std::string rows;
    for (int id = 1; id <= 250; ++id) {
        // Row 150 repeats key 3, which row 3 has already taken, and row 200 has no number as its
        // key. That leaves 248 of the 250 rows.
        const std::string key = id == 150 ? "3" : id == 200 ? "x" : std::to_string(id);  // the key again; no number
        rows += key + ",\"row " + std::to_string(id) + "\"," + std::to_string(id) + ".25,2024-01-01\n";
    }
    const std::string data = file("many.del", rows);
    // 7 does not divide 250: 35 commits cover 245 rows and 5 remain. Row 150 is the third of its
    // group of seven, so the refused row has neighbours on both sides there, as it has at 100.
    for (uint32_t commitCount : {0u, 7u, 100u}) {
        (void)m_cli.exec("DELETE FROM SAMPLTBC.T");  // no row: no data
        ASSERT_TRUE(SQL_SUCCEEDED(m_cli.commit()));
        ASSERT_EQ(count(), "0\n");
        // Emptied before each round so that statements of the round before are not counted.
        // Recording stops right after the import, which keeps the test's own queries out of the
        // list.
        kvtcliResetRecordedStatements();
        kvtcliRecordStatements(1);
        sqluimpt_in input{sizeof input, commitCount, 0};
        sqluimpt_out out;
        EXPECT_EQ(import(data, "INSERT INTO SAMPLTBC.T", out, "", &input), SQLU_RC_ROWS_REJECTED) << commitCount;
        kvtcliRecordStatements(0);
        EXPECT_EQ(out.rowsRead, 250u) << commitCount;
        EXPECT_EQ(out.rowsInserted, 248u) << commitCount;
        EXPECT_EQ(out.rowsRejected, 2u) << commitCount;
        EXPECT_EQ(count(), "248\n") << commitCount;
        // Key 3 must still hold the first row that used it, not "row 150". Rows 149 and 151 stand
        // next to the refused row and would be missing if its whole batch were lost; row 250 shows
        // that the last, shorter batch went in.
        EXPECT_EQ(m_cli.rows("SELECT NAME FROM SAMPLTBC.T WHERE ID IN (3, 149, 151, 250) ORDER BY ID"),
                  "row 3\nrow 149\nrow 151\nrow 250\n")
            << commitCount;
        const std::string messages = fileText(path("IMPMSG.TXT"));
        const size_t duplicate = messages.find("line 150 was rejected: SQLCODE -803");
        const size_t notANumber = messages.find("line 200 was rejected: SQLCODE -420");
        EXPECT_NE(duplicate, std::string::npos) << messages;
        EXPECT_LT(duplicate, notANumber) << "in line order: " << messages;
        // The first call, without a buffer, gives the number of entries to make room for. The
        // second fills them, and its result trims the vector to what was written.
        std::vector<kvtcli_recorded_statement> seen(kvtcliRecordedStatements(nullptr, 0));
        seen.resize(kvtcliRecordedStatements(seen.data(), seen.size()));
        size_t batches = 0;
        for (const kvtcli_recorded_statement& s : seen)
            if (std::string(s.text).find("VALUES (?, ?, ?, ?), (?, ?, ?, ?)") != std::string::npos) ++batches;
        EXPECT_GE(batches, 1u) << "rows went in batches at commit count " << commitCount;
        // The bound is far below the 250 rows: the batches are expected to share a few statement
        // texts instead of each having its own.
        EXPECT_LE(batches, 8u) << "a few statement sizes at most";
    }
}

// The committed count is the rows read up to the last commit, rejected ones
// too: the restart count that resumes an import after it is that count, so
// a rejected row before it neither comes again nor moves the resumption.
TEST_F(KvtImportExport, ARestartFromTheCommittedCountResumesAfterTheRejectedRows) {
    std::string rows;
    for (int id = 1; id <= 10; ++id)
        rows += (id == 3 ? std::string("x") : std::to_string(id)) + ",\"r" + std::to_string(id) + "\",1.00,\n";
    // The first "7," in the text is the start of row 7, because no earlier key, name or amount
    // contains it. Changed row contents must keep that true, or the cut lands elsewhere.
    const std::string head = rows.substr(0, rows.find("7,"));  // rows 1-6, as far as a first run came
    sqluimpt_in input{sizeof input, 2, 0};
    sqluimpt_out first;
    EXPECT_EQ(import(file("head.del", head), "INSERT INTO SAMPLTBC.T", first, "", &input), SQLU_RC_ROWS_REJECTED);
    EXPECT_EQ(first.rowsRead, 6u);
    EXPECT_EQ(first.rowsRejected, 1u);
    // Commits fall after rows 2, 4 and 6. Five rows were inserted, but the count is 6 because the
    // rejected row 3 was read as well.
    EXPECT_EQ(first.rowsCommitted, 6u);
    // With 6, the second run starts at row 7 and inserts four rows. Had the count been the 5
    // inserted rows, row 6 would come again and be rejected for its key.
    input.restartcnt = first.rowsCommitted;
    sqluimpt_out rest;
    EXPECT_EQ(import(file("all.del", rows), "INSERT INTO SAMPLTBC.T", rest, "", &input), 0);
    EXPECT_EQ(rest.rowsSkipped, 6u);
    EXPECT_EQ(rest.rowsInserted, 4u);
    EXPECT_EQ(rest.rowsRejected, 0u) << "no row came twice";
    EXPECT_EQ(m_cli.rows("SELECT ID FROM SAMPLTBC.T ORDER BY ID"), "1\n2\n4\n5\n6\n7\n8\n9\n10\n");
}

TEST_F(KvtImportExport, ReplaceEmptiesTheTableFirst) {
    sqluimpt_out out;
    ASSERT_EQ(import(file("in.del", kRows), "INSERT INTO SAMPLTBC.T", out), 0);
    // CR LF ends a row as LF does.
    ASSERT_EQ(import(file("one.del", "9,\"nine\",9.00,2009-09-09\r\n8,\"eight\"\r\n"), "replace into SAMPLTBC.T", out), 0);
    // The rows 1 to 5 of the first import are gone, so the table was emptied and not added to. The
    // action word is accepted in lower case.
    EXPECT_EQ(m_cli.rows("SELECT ID, NAME FROM SAMPLTBC.T ORDER BY ID"), "8|eight\n9|nine\n");
}

TEST_F(KvtImportExport, ModifiersAndPositionsChangeTheLayout) {
    const std::string rows = "'x;y';1,5;1\n";  // NAME, AMOUNT, ID by position
    // The structure ends in an array with room for one column, so two more entries are added for
    // the three used here. The vector fills the whole block with zeros, so members not set below
    // are 0.
    std::vector<char> room(sizeof(sqldcol) + 2 * sizeof(sqldcoln));
    sqldcol* positions = reinterpret_cast<sqldcol*>(room.data());
    positions->dcolmeth = SQL_METH_P;
    positions->dcolnum = 3;
    // With SQL_METH_P the length member carries a field's position in the file. The entries follow
    // the column list of the action: ID is taken from field 3, NAME from field 1 and AMOUNT from
    // field 2.
    positions->dcolname[0].dcolnlen = 3;
    positions->dcolname[1].dcolnlen = 1;
    positions->dcolname[2].dcolnlen = 2;
    sqluimpt_out out;
    ASSERT_EQ(import(file("mod.del", rows), "INSERT INTO SAMPLTBC.T(ID,NAME,AMOUNT)", out,  // as the provider writes it
                     "coldel; chardel' decpt,", nullptr, "DEL", 0, positions),
              0);
    // The semicolon inside the apostrophes belongs to the name and does not separate fields.
    EXPECT_EQ(m_cli.rows("SELECT ID, NAME FROM SAMPLTBC.T"), "1|x;y\n");
    uint32_t exported = 0;
    ASSERT_EQ(exportTo(path("mod.out"), "SELECT NAME, AMOUNT, ID FROM SAMPLTBC.T", exported, "coldel; chardel' decpt,"), 0);
    // 1,5 comes back as 1,50 because the column is a DECIMAL(9,2) and the export writes its full
    // scale.
    EXPECT_EQ(fileText(path("mod.out")), "'x;y';1,50;1\n");
}

TEST_F(KvtImportExport, RequestsThatCannotRunAreRefused) {
    const std::string data = file("in.del", kRows);
    // The column method alone is enough for the refusal; the list itself is empty.
    sqldcol names{SQL_METH_N, 0, {}};
    // Each case departs from a request that would run in one respect, so its code can be put down
    // to that alone.
    struct Case {
        const char* what;
        std::string data, action, modifiers, fileType;
        int16_t callerAction;
        sqldcol* columns;
        int32_t code;
    } cases[] = {
        {"another file type", data, "INSERT INTO SAMPLTBC.T", "", "IXF", 0, nullptr, SQLU_RC_FILE_TYPE},
        {"an unknown modifier", data, "INSERT INTO SAMPLTBC.T", "lobsinfile", "DEL", 0, nullptr, SQLU_RC_MODIFIER},
        {"INSERT_UPDATE", data, "INSERT_UPDATE INTO SAMPLTBC.T", "", "DEL", 0, nullptr, SQLU_RC_NOT_SUPPORTED},
        {"CREATE", data, "CREATE INTO SAMPLTBC.T", "", "DEL", 0, nullptr, SQLU_RC_NOT_SUPPORTED},
        {"a caller action", data, "INSERT INTO SAMPLTBC.T", "", "DEL", 1, nullptr, SQLU_RC_NOT_SUPPORTED},
        {"column names", data, "INSERT INTO SAMPLTBC.T", "", "DEL", 0, &names, SQLU_RC_NOT_SUPPORTED},
        {"a data file that is not there", path("missing.del"), "INSERT INTO SAMPLTBC.T", "", "DEL", 0, nullptr,
         SQLU_RC_FILE_OPEN},
        {"a second statement", data, "INSERT INTO SAMPLTBC.T; DROP TABLE SAMPLTBC.T", "", "DEL", 0, nullptr,
         SQLE_RC_PARAMETER_NOT_VALID},
        {"a name that is no identifier", data, "INSERT INTO SAMPLTBC.T (ID, NAME) VALUES (1, 'x')", "", "DEL", 0,
         nullptr, SQLE_RC_PARAMETER_NOT_VALID},
        {"a table that does not exist", data, "INSERT INTO SAMPLTBC.NOSUCH", "", "DEL", 0, nullptr, -204},
        // A delimited name stays one name, whatever it holds.
        {"a delimited name holding a statement", data, "INSERT INTO SAMPLTBC.\"T\"\" ; DROP TABLE SAMPLTBC.T --\"", "",
         "DEL", 0, nullptr, -204},
    };
    for (Case& c : cases) {
        sqluimpt_out out;
        EXPECT_EQ(import(c.data, c.action, out, c.modifiers, nullptr, c.fileType.c_str(), c.callerAction, c.columns),
                  c.code)
            << c.what;
    }
    // Checked once after all cases: not one of them may have inserted a row, including those whose
    // action begins with a valid INSERT.
    EXPECT_EQ(count(), "0\n");
    // The table is still there after the attempt to drop it.
    EXPECT_TRUE(SQL_SUCCEEDED(m_cli.exec("SELECT * FROM SAMPLTBC.T")));
}

TEST_F(KvtImportExport, FilesAreNeverWrittenThroughALink) {
    const std::string target = file("target", "keep");
    const std::string link = path("link.del");
    std::filesystem::create_symlink(target, link);
    uint32_t exported = 0;
    // First the data file of an export is the link, then the message file of an import.
    EXPECT_EQ(exportTo(link, "SELECT ID FROM SAMPLTBC.T", exported), SQLU_RC_FILE_OPEN);
    // The import helper always uses its own message file, so the call is made directly to put the
    // link in that place.
    CountedText action("INSERT INTO SAMPLTBC.T");
    sqluimpt_out out{};
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) {
                  return sqluimpr_api(file("in.del", kRows).c_str(), nullptr, nullptr, action.get(), "DEL", nullptr,
                                      link.c_str(), 0, nullptr, &out, nullptr, nullptr, ca);
              }),
              SQLU_RC_FILE_OPEN);
    // One check covers both calls, as either of them would have changed the content.
    EXPECT_EQ(fileText(target), "keep");
}

TEST_F(KvtImportExport, ThreadWithoutConnectionIsRefused) {
    int32_t code = 0;
    // The connection made in SetUp belongs to the test's thread, and the new thread has opened
    // none. The join comes before code is read, so the captured references stay valid and the
    // write is finished.
    std::thread([&] {
        sqluimpt_out out;
        code = import(file("in.del", kRows), "INSERT INTO SAMPLTBC.T", out);
    }).join();
    EXPECT_EQ(code, SQLU_RC_NO_CONNECTION);
}

}  // namespace
