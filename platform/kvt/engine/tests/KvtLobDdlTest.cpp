// LOB and long-field columns through the DDL executor: the table's
// descriptor names their objects and options, a row holds a value's
// descriptor that reads back whole, DROP TABLE takes the objects with it;
// DATALINK and structured-type columns are refused and nothing is made.
#include <filesystem>
#include <set>

#include "CatalogTestSupport.h"
#include "sqldlob.h"
#include "sqldz.h"

namespace {

using cattest::agent;

class KvtLobDdlTest : public cattest::CatalogTest {
protected:
    // The kinds (file suffixes) of the objects of that id in any pool.
    std::set<std::string> objectFiles(uint16_t table) const {
        std::set<std::string> names;
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "O%05u.", unsigned(table));
        for (const auto& f : std::filesystem::recursive_directory_iterator(folder_)) {
            const std::string name = f.path().filename().string();
            if (name.rfind(prefix, 0) == 0) names.insert(f.path().extension().string());
        }
        return names;
    }
};

TEST_F(KvtLobDdlTest, ATablesLobColumnsGetTheirObjectsAndARowHoldsTheDescriptor) {
    ok("CREATE TABLE APP.DOCS (ID INTEGER NOT NULL, BODY CLOB(1M) NOT LOGGED COMPACT, PICTURE BLOB(2147483647), "
       "NOTE LONG VARCHAR, WIDE DBCLOB(10K) NOT NULL, HUGE CLOB(2G))");
    uint16_t pool = 0, table = 0;
    ASSERT_TRUE(find("APP", "DOCS", &pool, &table));
    EXPECT_EQ(objectFiles(table), (std::set<std::string>{".DAT", ".LBA", ".LF", ".LOB"}));
    SQLD_TCB* tcb = nullptr;
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 0, &tcb), 0);
    ASSERT_EQ(tcb->lobColumnCount, 4);
    ASSERT_EQ(tcb->longColumnCount, 1);
    EXPECT_EQ(tcb->lobColumnList[0], 1);
    EXPECT_EQ(tcb->longColumnList[0], 3);
    ASSERT_NE(tcb->lobColumns, nullptr);
    EXPECT_EQ(tcb->lobColumns[1].maxLength, 1u << 20);
    EXPECT_EQ(tcb->lobColumns[1].options, uint32_t(SQLD_LOB_COMPACT));
    EXPECT_EQ(tcb->lobColumns[2].maxLength, 2147483647u);
    EXPECT_EQ(tcb->lobColumns[2].options, uint32_t(SQLD_LOB_LOGGED));
    EXPECT_EQ(tcb->lobColumns[4].maxLength, 20480u);
    EXPECT_EQ(tcb->lobColumns[5].maxLength, uint32_t(SQLD_LOB_MAX_LENGTH)) << "2G is the most a value holds";
    EXPECT_EQ(tcb->lobDesc.kind, SQLB_OBJ_LOB);
    EXPECT_EQ(tcb->lobDesc.objectId, table);

    // A value stored, its descriptor in the row, both read back.
    SQLDX_LOB_WORKAREA lobs{};
    ASSERT_EQ(sqldxInitWorkArea(agent(0), tcb, 0, &lobs), 0);
    std::string body(300000, 'x');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 26);
    uint8_t lob[SQLD_LOB_DESCRIPTOR_SIZE];
    ASSERT_EQ(sqldxCreateLob(&lobs, SQLD_STORE_NEW, 1, uint32_t(body.size()), uint32_t(body.size()), body.data(),
                             tcb->lobColumns[1].options, lob),
              0);
    SQLD_LF_WORKAREA longs{};
    ASSERT_EQ(sqldlInitWorkArea(agent(0), tcb, 0, &longs), 0);
    const std::string note = "a long field of the row";
    uint8_t lf[SQLD_LONG_DESCRIPTOR_SIZE];
    ASSERT_EQ(sqldlInsertData(&longs, SQLD_STORE_NEW, 3, uint32_t(note.size()), note.data(), lf), 0);
    int32_t id = 7;
    SQLD_VALUE v[3]{};
    v[0].column = 0;
    v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &id};
    v[1].column = 1;
    v[1].value = {SQLV_TYPE_CLOB, int16_t(lob[22]), 0, 0, lob};
    v[2].column = 3;
    v[2].value = {SQLV_TYPE_LONG_VARCHAR, SQLD_LONG_DESCRIPTOR_SIZE, 0, 0, lf};
    SQLD_VALUE* p[3] = {&v[0], &v[1], &v[2]};
    uint32_t rid = 0;
    ASSERT_EQ(sqldRowInsert(agent(0), tcb, p, 3, &rid), 0);
    ASSERT_EQ(sqldFlushTable(tcb), 0);
    uint8_t record[512];
    uint32_t length = 0;
    ASSERT_EQ(sqldFetchDirect(agent(0), tcb, rid, record, sizeof record, &length), 0);
    sqlz_value got[5]{};
    ASSERT_EQ(sqldRowToValues(tcb, record, length, got, 5), 0);
    ASSERT_EQ(got[1].length, SQLD_LOB_DESCRIPTOR_SIZE);
    std::string back(body.size(), '\0');
    ASSERT_EQ(sqldxReadLob(&lobs, got[1].data, 0, uint32_t(back.size()), back.data()), 0);
    EXPECT_TRUE(back == body);
    char noteBack[64] = {};
    uint32_t noteLength = 0;
    ASSERT_EQ(sqldlReadData(&longs, got[3].data, noteBack, sizeof noteBack, &noteLength), 0);
    EXPECT_EQ(std::string(noteBack, noteLength), note);
    // A nullable column without a value is null; one that is not takes the
    // empty descriptor of the default area.
    EXPECT_TRUE(got[2].flags & SQLZ_VALUE_NULL);
    uint32_t empty = 99;
    int isEmpty = 0;
    ASSERT_EQ(sqldxDescriptorLength(got[4].data, &empty, &isEmpty), 0);
    EXPECT_EQ(isEmpty, 1);
    EXPECT_EQ(empty, 0u);
    sqldxTermWorkArea(&lobs);
    sqldlTermWorkArea(&longs);
    ASSERT_EQ(sqldUnfixTCB(agent(0), tcb), 0);

    // The objects outlive a restart and go with the table.
    restart();
    EXPECT_EQ(objectFiles(table), (std::set<std::string>{".DAT", ".LBA", ".LF", ".LOB"}));
    ok("DROP TABLE APP.DOCS");
    EXPECT_EQ(objectFiles(table).count(".LOB") + objectFiles(table).count(".LF") + objectFiles(table).count(".LBA"), 0u);
}

TEST_F(KvtLobDdlTest, DatalinkAndStructuredColumnsAreRefusedAndNothingIsMade) {
    const cattest::Outcome datalink =
        run("CREATE TABLE APP.LINKS (ID INTEGER, DOC DATALINK LINKTYPE URL NO LINK CONTROL)");
    EXPECT_EQ(datalink.code, -270);
    ASSERT_FALSE(datalink.tokens.empty());
    EXPECT_EQ(datalink.tokens[0], "DOC");
    uint16_t pool = 0, table = 0;
    EXPECT_FALSE(find("APP", "LINKS", &pool, &table));
    // Nothing of the refused table remains: the next table takes the first free id.
    ok("CREATE TABLE APP.AFTER (ID INTEGER)");
    ASSERT_TRUE(find("APP", "AFTER", &pool, &table));
    EXPECT_EQ(objectFiles(table).count(".LOB") + objectFiles(table).count(".LF"), 0u);

    // A column of a structured (user-defined) type: the same refusal, and no
    // table, whether the type is named with its schema or without.
    for (const char* type : {"APP.SHAPE", "SHAPE"}) {
        SCOPED_TRACE(type);
        const cattest::Outcome structured =
            run(std::string("CREATE TABLE APP.SHAPES (ID INTEGER, OUTLINE ") + type + ", N INTEGER)");
        EXPECT_EQ(structured.code, -270);
        ASSERT_FALSE(structured.tokens.empty());
        EXPECT_EQ(structured.tokens[0], "OUTLINE");
        uint16_t shapesPool = 0, shapesTable = 0;
        EXPECT_FALSE(find("APP", "SHAPES", &shapesPool, &shapesTable));
    }
    ok("CREATE TABLE APP.LAST (ID INTEGER)");
    uint16_t lastPool = 0, lastTable = 0;
    ASSERT_TRUE(find("APP", "LAST", &lastPool, &lastTable));
    EXPECT_EQ(lastTable, table + 1) << "the refused tables took no id";

    // The services answer their refusal and write nothing.
    uint8_t destination[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t length = 99;
    sqlz_value value{SQLV_TYPE_DATALINK, 4, 0, 0, destination};
    EXPECT_EQ(sqldzdurl_insert_column(agent(0), nullptr, 1, &value, destination, &length, 0, nullptr, 0),
              SQLD_LINKED_FILES_DISABLED);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(destination[0], 1);
    for (auto call : {sqldz_at_commit_point_1, sqldz_at_commit_point_2, sqldz_at_commit_point_3})
        EXPECT_EQ(call(agent(0)), SQLD_LINKED_FILES_DISABLED);
    sqlca ca{};
    sqlzRcToSqlca(SQLD_LINKED_FILES_DISABLED, &ca);
    EXPECT_EQ(ca.sqlcode, -270);
    sqlz_value target{SQLV_TYPE_STRUCTURED, 10, 0, 0, destination};
    EXPECT_EQ(sqlydLinearizeADT(agent(0), nullptr, 1, 1, &value, &target, nullptr, 1), SQLD_STRUCTURED_DISABLED);
}

}  // namespace
