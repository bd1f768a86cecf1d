// The sample files as the sample warehouse uses them: every table of the
// descriptions is created on a store database of a test instance, and every
// data file loads through the DEL import with all its rows, quoted texts
// with commas and doubled quotes among them.
#include <fstream>

#include "StoreTesting.h"
#include "sqlu.h"
#include "tabledescription.h"
#include "targetpaths.h"

namespace {

using namespace kvtstoretest;

// Each test calls create() first, because it makes the database and opens the connection that
// createTables() runs its statements on. createTables() turns each parsed description into a
// CREATE TABLE statement and commits once at the end. The source tables are then filled through
// the import API, and the same connection queries the result, so the import's own counters are
// checked against what the tables hold.
const std::string kSamples = ZQ_SAMPLE_FILES;

struct SampleTable {
    const char* table;
    const char* dataFile;
};
// The load order of the sample source database.
const SampleTable kTables[] = {{"SALES", "sales.txt"},       {"INVENTORY", "inventory.txt"},
                               {"PRODUCTION_COSTS", "prodcosts.txt"}, {"GEOGRAPHIES", "geographies.txt"},
                               {"PRODUCT", "product.txt"},   {"TIME", "time.txt"},
                               {"SCENARIO", "scenario.txt"}};

// A file that cannot be opened is only recorded as a failure here and parsing still goes on, so
// the callers assert on the number of tables before they use them.
sample::DescriptionFile descriptions(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return sample::readTableDescriptions(in);
}

// The lines of a data file (no sample text spans lines).
uint32_t linesOf(const std::string& path) {
    // A final line counts with or without its newline: "a\nb\n" and "a\nb" both give 2. A blank
    // line counts too, and a file that cannot be opened gives 0.
    std::ifstream in(path);
    uint32_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

class TableDescriptionSampleFiles : public testing::Test {
protected:
    void create(const char* database) {
        ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlecrea(database, nullptr, nullptr, nullptr, nullptr, 0, nullptr, ca); }),
                  0);
        ASSERT_TRUE(SQL_SUCCEEDED(m_cli.connect(database))) << m_cli.connectState();
    }
    // With qualify set, the tables are later found under the schema SAMPLTBC; without it, the name
    // from the description goes into the statement as written. A failed statement ends the helper
    // before its commit.
    void createTables(const std::string& path, bool qualify) {
        const sample::DescriptionFile file = descriptions(path);
        EXPECT_TRUE(file.problems.empty());
        for (const auto& table : file.tables) {
            const std::string statement = sample::createTableStatement(table, qualify);
            ASSERT_TRUE(SQL_SUCCEEDED(m_cli.exec(statement))) << statement << ": " << m_cli.lastState();
        }
        ASSERT_TRUE(SQL_SUCCEEDED(m_cli.commit()));
    }

    // Members are destroyed in reverse order, so the connection goes before the instance it is
    // connected to. Keep this order.
    StoreInstance m_store;
    CliConnection m_cli;
};

TEST_F(TableDescriptionSampleFiles, TheSourceTablesAreCreatedAndEveryRowLoads) {
    create("TKLTBC");
    const sample::DescriptionFile file = descriptions(kSamples + "/tkl/tkltbc.txt");
    // This has to stop the test on a mismatch, since the next line indexes file.tables by the
    // positions of kTables.
    ASSERT_EQ(file.tables.size(), std::size(kTables));
    for (size_t i = 0; i < std::size(kTables); ++i) EXPECT_EQ(file.tables[i].name, kTables[i].table);
    createTables(kSamples + "/tkl/tkltbc.txt", true);

    for (const SampleTable& sample : kTables) {
        const std::string data = kSamples + "/tkl/" + sample.dataFile;
        const std::string action = std::string("INSERT INTO SAMPLTBC.") + sample.table;
        // The action string is passed as a two-byte length followed by the text, with no
        // terminator. For SALES the text has 26 characters, so the buffer is 28 bytes and its
        // first two hold 26. The length is copied in with memcpy in the machine's own byte order.
        std::string counted(sizeof(uint16_t) + action.size(), '\0');
        const uint16_t length = static_cast<uint16_t>(action.size());
        std::memcpy(counted.data(), &length, sizeof length);
        std::memcpy(counted.data() + sizeof length, action.data(), action.size());
        sqldcol columns{};
        // The default method takes the file's columns in order, so no column list is needed.
        columns.dcolmeth = SQL_METH_D;
        sqluimpt_in input{sizeof(sqluimpt_in), 0, 0};
        sqluimpt_out output{};
        output.sizeOfStruct = sizeof output;
        // Every table uses the same message file name, so the text is read within the same pass if
        // the import fails.
        const std::string messages = m_store.scratch().file("IMPMSG.TXT");
        const int32_t code = sqlcodeOf([&](sqlca* ca) {
            return sqluimpr_api(data.c_str(), nullptr, &columns, reinterpret_cast<sqlchar*>(counted.data()), "DEL",
                                nullptr, messages.c_str(), 0, &input, &output, nullptr, nullptr, ca);
        });
        EXPECT_EQ(code, 0) << sample.dataFile << "\n" << fileText(messages);
        EXPECT_EQ(output.rowsInserted, linesOf(data)) << sample.dataFile;
        EXPECT_EQ(output.rowsRejected, 0u) << sample.dataFile;
        // The tables start out empty, so the count must equal the file's lines; this checks the
        // stored rows and not the import's own figures.
        EXPECT_EQ(m_cli.rows(std::string("SELECT COUNT(*) FROM SAMPLTBC.") + sample.table),
                  std::to_string(linesOf(data)) + "\n")
            << sample.table;
    }
    // Quoted texts keep their commas and their doubled quotes become one.
    EXPECT_EQ(m_cli.rows("SELECT NOTE FROM SAMPLTBC.SALES WHERE CITY_ID = 2"), "said \"rush\" order\n");
    // If the comma inside the quotes ended the field, the region would be "East" and the later
    // columns would shift by one.
    EXPECT_EQ(m_cli.rows("SELECT REGION FROM SAMPLTBC.GEOGRAPHIES WHERE CITY_ID = 4"), "East, Upper\n");
    EXPECT_EQ(m_cli.rows("SELECT PRODUCT_NAME FROM SAMPLTBC.PRODUCT WHERE PRODUCT_KEY = 3"), "Cream \"Soda\"\n");
    EXPECT_EQ(m_cli.rows("SELECT COUNT(*) FROM SAMPLTBC.PRODUCT WHERE INTRODUCED IS NULL"), "1\n");
}

TEST_F(TableDescriptionSampleFiles, TheHistoryTablesAreCreatedAsWritten) {
    create("TBC_MD");
    const sample::DescriptionFile file = descriptions(kSamples + "/tbcmd/histabs.txt");
    // Without a table the loop below would check nothing and the test would pass.
    ASSERT_FALSE(file.tables.empty());
    createTables(kSamples + "/tbcmd/histabs.txt", false);
    for (const auto& table : file.tables)
        EXPECT_EQ(m_cli.rows("SELECT COUNT(*) FROM " + table.name), "0\n") << table.name << ": " << m_cli.lastState();
}

}  // namespace
