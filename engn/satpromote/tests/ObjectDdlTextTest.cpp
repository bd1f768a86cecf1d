// The definition statements' texts without a catalog: the family rule of
// generateObjectDdl (ObjectDdlEntry), the pattern-operator rule, and the
// statements of the product's own (SyscatDdlText), host (HostDdlText) and
// midrange servers (MidrangeDdlText) built from records, each golden text
// clean under the lexical checker.
#include <gtest/gtest.h>

#include <cstring>

#include "catalogquery.h"
#include "objectddl.h"
#include "promotecall.h"
#include "sqllexcheck.h"

namespace {

using namespace satpromote;
using namespace satpromote::ddl;
using ddl::ColumnList;
using ddl::TableEntry;

// The record starts zeroed, so whatever a test does not set, such as the index and long table
// spaces, the data capture or the audit, reads as empty. The copies are unchecked: a name must fit
// its field with its terminator.
TableEntry table(const char* schema, const char* name, const char* space = "") {
    TableEntry t{};
    strcpy(t.schema, schema);
    strcpy(t.tableName, name);
    strcpy(t.tableSpace, space);
    t.type = 'T';
    return t;
}

// A nullable column without key or default. Tests change a field of the returned copy to bring out
// one clause, for example nulls 'N' for NOT NULL.
ColumnEntry column(const char* name, const char* type, int32_t length = 0, int32_t scale = 0) {
    ColumnEntry c{};
    strcpy(c.name, name);
    strcpy(c.typeName, type);
    c.length = length;
    c.scale = scale;
    c.nulls = 'Y';
    // A code page other than zero marks character data. The tests set 0 to get FOR BIT DATA from
    // the product's own and host generators.
    c.codePage = 1208;
    // A negative indicator means that the CCSID is null. The midrange generator goes by this field
    // and not by the code page.
    c.ccsidIsNull = -1;
    return c;
}

// A column list over entries the test owns.
struct Columns {
    std::vector<ColumnEntry> entries;
    ColumnList list{};
    // The list points into the entries member, so it is filled after the move and from the member,
    // as the parameter is empty by then. A copy of this object would still point at the entries of
    // the one copied.
    explicit Columns(std::vector<ColumnEntry> e) : entries(std::move(e)) {
        list.count = static_cast<int32_t>(entries.size());
        list.entries = entries.data();
        // Each comparison adds 0 or 1: with key sequences 1 and 0 the list has one key column.
        for (const ColumnEntry& c : entries) list.keyColumns += c.keySequence > 0;
    }
};

// The table is fixed as ADM.ORDERS. Each name in the columns text has its direction in front, +
// for ascending and - for descending. The product's own generator takes the whole key in one text,
// while the host one takes an entry for each key column.
IndexEntry index(const char* schema, const char* name, char rule, const char* columns, const char* type = "") {
    IndexEntry i{};
    strcpy(i.indexSchema, schema);
    strcpy(i.indexName, name);
    strcpy(i.tableSchema, "ADM");
    strcpy(i.tableName, "ORDERS");
    strcpy(i.columns, columns);
    strcpy(i.indexType, type);
    i.uniqueRule = rule;
    return i;
}

// The version digits decide within a family: HVQ02030 and HVQ03010 go to V3, HVQ04010 and HVQ10010
// to V4, while HVQ03020 and HVQ0399 get no generator. The shorter HVQ0301 is chosen like HVQ03010,
// so the last digit may be absent.
TEST(ObjectDdlEntry, ChoosesTheFamilyByTheRulesInTheirOrder) {
    const struct {
        const char* tag;
        int (*generator)(DdlRequest&);
        const char* qualifier;
    } cases[] = {
        {"HVQ03010", generateHostTableDdlV3, "SYSJQZ"}, {"HVQ0301", generateHostTableDdlV3, "SYSJQZ"},
        {"HVQ02030", generateHostTableDdlV3, "SYSJQZ"}, {"HVQ03020", nullptr, "SYSJQZ"},
        {"HVQ0399", nullptr, "SYSJQZ"},                 {"HVQ04010", generateHostTableDdlV4, "SYSJQZ"},
        {"HVQ10010", generateHostTableDdlV4, "SYSJQZ"}, {"SQL01050", nullptr, "SYSCAT"},
        {"SQL0201", generateSyscatTableDdl, "SYSCAT"},  {"SQL08015", generateSyscatTableDdl, "SYSCAT"},
        {"WPJ05010", generateMidrangeTableDdl, "KOBRI"}, {"ABC01010", nullptr, "SYSJQZ"},
        {"", nullptr, "SYSJQZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const FamilyChoice choice = chooseFamily(c.tag);
        // A null generator is an answer too: the tag is not supported. The qualifier is still
        // filled then, SYSCAT for SQL01050 and SYSJQZ for an unknown or empty tag.
        EXPECT_EQ(choice.generator, c.generator);
        EXPECT_STREQ(choice.qualifier, c.qualifier);
    }
}

// The first case has both faults, an empty server and an unknown tag, and expects 400. This fixes
// the order of the checks: the server comes before the tag, which alone would give 700.
TEST(ObjectDdlEntry, RefusesAMissingServerAndAnUnknownTagWithoutWriting) {
    const struct {
        const char* server;
        const char* tag;
        int result;
        const char* code;
    } cases[] = {
        {"", "ABC01010", 400, "NO_SR1"}, {nullptr, "SQL08015", 400, "NO_SR1"}, {"SRCSRV", "SQL01050", 700, "PRDUNK"},
        {"SRCSRV", "HVQ03020", 700, "PRDUNK"}, {"SRCSRV", "ABC01010", 700, "PRDUNK"},
    };
    for (const auto& c : cases) {
        // A std::string must not be built from a null pointer, so the case with the null server is
        // named by a text of its own.
        SCOPED_TRACE(std::string(c.server ? c.server : "(null)") + " " + c.tag);
        PromoteScript script;
        ASSERT_TRUE(script.create(1024));
        ProcessedObjectList* processed = newProcessedObjectList();
        StepCode code;
        // Set beforehand to a value that no case expects, so the comparison below shows that the
        // call itself wrote the code.
        code.set("NO_ERR");
        sqlca ca = cleanSqlca();
        EXPECT_EQ(generateObjectDdl(&processed, c.server, c.tag, "ADM", "ORDERS", 3, &script, code, ca), c.result);
        EXPECT_EQ(code.view(), c.code);
        EXPECT_EQ(script.length, 0u);
        // A refused object must not be entered in the list, or a later lookup would take it as
        // already written.
        EXPECT_EQ(processed->count, 0);
        // The checks since the allocation are EXPECTs, which go on after a failure, so this
        // release is reached for each case.
        freeProcessedObjectList(processed);
    }
}

TEST(ObjectDdlEntry, RefusesTheViewOfAMidrangeServerWithTheViewCode) {
    PromoteScript script;
    ASSERT_TRUE(script.create(1024));
    StepCode code;
    sqlca ca = cleanSqlca();
    EXPECT_EQ(generateViewDdl(script, "WPJ05010", "WPJ", "ADMLIB", "V1", code, ca), 700);
    EXPECT_EQ(code.view(), "VWFVIW ");  // seven characters, the last a blank
    EXPECT_EQ(script.length, 0u);
}

// The last character alone decides: "ADM%" and "%" give LIKE, while "A%B" and the empty value give
// "=". In "A%B%" it is the closing percent sign that counts.
TEST(ObjectDdlEntry, ChoosesThePatternOperator) {
    const struct {
        const char* value;
        const char* op;
    } cases[] = {{"ADM%", "LIKE"}, {"ADM", "="}, {"A%B", "="}, {"%A%", "LIKE"}, {"%", "LIKE"}, {"A%B%", "LIKE"}, {"", "="}};
    for (const auto& c : cases) EXPECT_STREQ(patternOperator(c.value), c.op) << c.value;
}

TEST(ObjectDdlEntry, WritesNamesAsDelimitedIdentifiersAndValuesAsConstants) {
    // Trailing blanks, as a fixed-length catalog column pads them, are cut. The leading blank two
    // lines below belongs to the name and stays.
    EXPECT_EQ(delimitedName("ADM     "), "\"ADM\"");
    // A quotation mark within a name is doubled, as an apostrophe is within a constant. Otherwise
    // it would end the identifier early.
    EXPECT_EQ(delimitedName("A\"B"), "\"A\"\"B\"");
    EXPECT_EQ(delimitedName(" X"), "\" X\"");
    EXPECT_EQ(qualifiedName("S", "T"), "\"S\".\"T\"");
    EXPECT_EQ(quotedLiteral("O'NEIL"), "'O''NEIL'");
    EXPECT_EQ(quotedLiteral(""), "''");
}

TEST(SyscatDdlText, WritesTheOrdersExample) {
    TableEntry t = table("ADM", "ORDERS", "TS1");
    ColumnEntry id = column("ID", "INTEGER");
    id.nulls = 'N';
    // A key sequence above zero puts the column in the PRIMARY KEY clause. Both this field and the
    // count in Columns come from it, so it has to be set before Columns is built.
    id.keySequence = 1;
    ColumnEntry note = column("NOTE", "VARCHAR", 40);
    note.codePage = 0;
    // The default is held as SQL text with its own apostrophes and goes behind WITH DEFAULT as it
    // stands.
    strcpy(note.defaultText, "'-'");
    Columns cols({id, note});
    std::string s;
    StepCode code;
    ASSERT_EQ(syscatCreateTable(t, cols.list, s, code), 0);
    // The table statement comes without a terminator, so the test adds the line break and the
    // semicolon before it runs the checker, which refuses a statement without its end.
    const std::string text = "\n" + s + ";";
    EXPECT_EQ(text,
              "\nCREATE TABLE \"ADM\".\"ORDERS\" (\"ID\" INTEGER NOT NULL,\"NOTE\" VARCHAR(40) FOR BIT DATA WITH "
              "DEFAULT '-', PRIMARY KEY(\"ID\")) IN \"TS1\";");
    EXPECT_EQ(zqtest::sqlLexicalProblem(text), "");
}

TEST(SyscatDdlText, WritesTheXordIndex) {
    std::string s;
    // Each sign ends the name before it and begins the next: "+ID-SEQ" splits into ID ascending
    // and SEQ descending. Unlike the table statement, the index statement brings its own
    // semicolon.
    ASSERT_EQ(syscatCreateIndex(table("ADM", "ORDERS"), index("ADM", "XORD", 'U', "+ID-SEQ"), s), 0);
    EXPECT_EQ(s, "CREATE UNIQUE INDEX \"ADM\".\"XORD\" ON \"ADM\".\"ORDERS\" (\"ID\" ASC,\"SEQ\" DESC);");
    EXPECT_EQ(zqtest::sqlLexicalProblem(s), "");
    // The server's own schema: a unique index goes to the table's, a
    // duplicates index keeps it.
    ASSERT_EQ(syscatCreateIndex(table("ADM", "ORDERS"), index("SYSJQZ", "SQL1", 'U', "+ID"), s), 0);
    // The string still held the first statement. The exact comparison shows that the call replaces
    // its content and does not append.
    EXPECT_EQ(s, "CREATE UNIQUE INDEX \"ADM\".\"SQL1\" ON \"ADM\".\"ORDERS\" (\"ID\" ASC);");
    ASSERT_EQ(syscatCreateIndex(table("ADM", "ORDERS"), index("SYSJQZ", "SQL2", 'D', "-ID"), s), 0);
    EXPECT_EQ(s, "CREATE INDEX \"SYSJQZ\".\"SQL2\" ON \"ADM\".\"ORDERS\" (\"ID\" DESC);");
}

TEST(SyscatDdlText, RefusesAMalformedColumnsText) {
    // In turn: no column at all, a name without a sign, a sign without a name, a sign left over at
    // the end, an empty name between two signs, and a first name without a sign. Each must give
    // 400 and not a shortened key.
    for (const char* columns : {"", "ID", "+", "+A+", "+A-+B", "A+B"}) {
        std::string s;
        EXPECT_EQ(syscatCreateIndex(table("ADM", "ORDERS"), index("ADM", "X", 'D', columns), s), 400) << columns;
    }
}

TEST(SyscatDdlText, WritesEachTypeOfItsLists) {
    // Takes the column by value, so the change stays in the copy. Code page 0 adds FOR BIT DATA to
    // CHAR and LONG VARCHAR but changes nothing for BLOB, which is binary anyway.
    auto bitData = [](ColumnEntry c) {
        c.codePage = 0;
        return c;
    };
    const struct {
        ColumnEntry column;
        const char* text;
    } cases[] = {
        {column("C", "DECIMAL", 9, 2), "DECIMAL(9,2)"},
        {column("C", "NUMERIC", 5, 1), "NUMERIC(5,1)"},
        {column("C", "CHARACTER", 10), "CHAR(10)"},
        {bitData(column("C", "CHARACTER", 10)), "CHAR(10) FOR BIT DATA"},
        {column("C", "VARCHAR", 20), "VARCHAR(20)"},
        {column("C", "LONG VARCHAR", 32700), "LONG VARCHAR"},
        {bitData(column("C", "LONG VARCHAR", 32700)), "LONG VARCHAR FOR BIT DATA"},
        {column("C", "LONG VARGRAPHIC", 16350), "LONG VARGRAPHIC"},
        {column("C", "BLOB", 1000), "BLOB(1000)"},
        {bitData(column("C", "BLOB", 1000)), "BLOB(1000)"},
        {column("C", "CLOB", 2000), "CLOB(2000)"},
        {column("C", "DBCLOB", 300), "DBCLOB(300)"},
        {column("C", "GRAPHIC", 4), "GRAPHIC(4)"},
        {column("C", "VARGRAPHIC", 8), "VARGRAPHIC(8)"},
        {column("C", "TIME"), "TIME"},
        {column("C", "DATE"), "DATE"},
        {column("C", "TIMESTAMP"), "TIMESTAMP"},
        {column("C", "INTEGER"), "INTEGER"},
        {column("C", "SMALLINT"), "SMALLINT"},
        {column("C", "BIGINT"), "BIGINT"},
        {column("C", "REAL"), "REAL"},
        {column("C", "DOUBLE"), "DOUBLE"},
        {column("C", "ROWID"), "ROWID GENERATED ALWAYS"},
        {column("C", "DATALINK", 200), "refused 21UCOT"},
        {column("C", "XML"), "refused 21UCOT"},
    };
    for (const auto& c : cases) {
        Columns cols({c.column});
        std::string s;
        StepCode code;
        const int rc = syscatCreateTable(table("S", "T"), cols.list, s, code);
        // The type is what lies between the fixed start of 26 characters and the closing
        // parenthesis. For INTEGER the statement has 34 characters, and 34 - 26 - 1 leaves 7. This
        // holds because the column is nullable without default or key and the table names no table
        // space, so nothing else follows the type.
        const std::string got = rc ? "refused " + std::string(code.view())
                                   : s.substr(std::string("CREATE TABLE \"S\".\"T\" (\"C\" ").size(),
                                              s.size() - std::string("CREATE TABLE \"S\".\"T\" (\"C\" ").size() - 1);
        EXPECT_EQ(got, c.text) << c.column.typeName;
        if (rc) {
            // The expected text holds just the step code of a refusal, so the result is checked
            // here.
            EXPECT_EQ(rc, 100);
        }
    }
}

TEST(SyscatDdlText, OrdersThePrimaryKeyBySequenceAndPlacesTheTableSpaces) {
    // The columns stand in the list as B, A with the sequences 2 and 1. The key must come out as
    // A, B, so it follows the sequence and not the position in the table.
    ColumnEntry b = column("B", "INTEGER"), a = column("A", "INTEGER");
    b.keySequence = 2;
    a.keySequence = 1;
    Columns cols({b, a});
    const struct {
        const char* space;
        const char* index;
        const char* longSpace;
        const char* tail;
    } cases[] = {
        {"TS1", "TS1", "TS1", ", PRIMARY KEY(\"A\",\"B\")) IN \"TS1\""},
        {"", "TSI", "TSL", ", PRIMARY KEY(\"A\",\"B\"))"},
        {"TS1", "TSI", "TSL", ", PRIMARY KEY(\"A\",\"B\")) IN \"TS1\" INDEX IN \"TSI\" LONG IN \"TSL\""},
        {"TS1", "", "TSI", ", PRIMARY KEY(\"A\",\"B\")) IN \"TS1\" LONG IN \"TSI\""},
        {"TS1", "TSI", "TSI", ", PRIMARY KEY(\"A\",\"B\")) IN \"TS1\" INDEX IN \"TSI\""},
    };
    // Without a table space of its own the table gets no IN clause, and the index and long spaces
    // are dropped with it. Otherwise an index space is written when it is given and differs from
    // the table's, and the long space when it differs from the index space: TS1, TSI, TSI ends
    // after INDEX IN.
    for (const auto& c : cases) {
        TableEntry t = table("S", "T", c.space);
        strcpy(t.indexTableSpace, c.index);
        strcpy(t.longTableSpace, c.longSpace);
        std::string s;
        StepCode code;
        ASSERT_EQ(syscatCreateTable(t, cols.list, s, code), 0);
        // Just the end is compared, since the column part is the same in each case.
        EXPECT_TRUE(s.ends_with(c.tail)) << s;
    }
}

TEST(SyscatDdlText, WritesDataCaptureAndVolatileStatements) {
    TableEntry t = table("ADM", "ORDERS");
    t.dataCapture = 'Y';
    // This statement has no terminator, while the volatile one below has one. A caller that joins
    // them must add the semicolon here and not there.
    EXPECT_EQ(syscatDataCapture(t), "ALTER TABLE \"ADM\".\"ORDERS\" DATA CAPTURE CHANGES");
    t.dataCapture = 'L';
    EXPECT_EQ(syscatDataCapture(t), "ALTER TABLE \"ADM\".\"ORDERS\" DATA CAPTURE CHANGES INCLUDE LONGVAR COLUMNS");
    EXPECT_EQ(syscatVolatile(t), "ALTER TABLE \"ADM\".\"ORDERS\" VOLATILE;");
    EXPECT_TRUE(syscatWantsVolatile(t));
    // One table is exempt by its name. The next line takes another table of the same schema with a
    // similar name, so neither the schema nor the start of the name is enough to exempt it.
    EXPECT_FALSE(syscatWantsVolatile(table("JVB", "JQZSNAP_REGISTER")));
    EXPECT_TRUE(syscatWantsVolatile(table("JVB", "JQZSNAP_UOW")));
}

TEST(SyscatDdlText, WritesTheContainerClauses) {
    TableSpaceInfo info{};
    strcpy(info.name, "TS1");
    strcpy(info.nodeGroup, "GROUP1");
    // Overhead and transfer rate are held as text and go into the statement unquoted, with the
    // digits as given.
    strcpy(info.overhead, "12.67");
    strcpy(info.transferRate, "0.18");
    info.extentSize = 32;
    info.prefetchSize = 16;
    info.tableSpaceType = 'S';
    info.dataType = 'A';
    // For a space managed by the system the containers are bare paths: their kind and size are not
    // written. Data type 'A' puts no word before TABLESPACE.
    const std::string system = syscatCreateTableSpace(info, "BP1", {{"a", 0, 0}, {"b", 0, 0}});
    EXPECT_EQ(system,
              "CREATE TABLESPACE \"TS1\" IN NODEGROUP \"GROUP1\" MANAGED BY SYSTEM USING('a','b') EXTENTSIZE 32 "
              "PREFETCHSIZE 16 BUFFERPOOL \"BP1\" OVERHEAD 12.67 TRANSFERRATE 0.18;");
    info.tableSpaceType = 'D';
    info.dataType = 'L';
    // For a space managed by the database each container brings its kind and size: 2 writes FILE,
    // 1 writes DEVICE and 0 writes no keyword, so {"z", 0, 8} becomes 'z' 8.
    const std::string database = syscatCreateTableSpace(info, "BP1", {{"x", 2, 1000}, {"y", 1, 500}, {"z", 0, 8}});
    EXPECT_EQ(database,
              "CREATE LONG TABLESPACE \"TS1\" IN NODEGROUP \"GROUP1\" MANAGED BY DATABASE USING(FILE 'x' 1000,DEVICE "
              "'y' 500,'z' 8) EXTENTSIZE 32 PREFETCHSIZE 16 BUFFERPOOL \"BP1\" OVERHEAD 12.67 TRANSFERRATE 0.18;");
    // The record is used again and is still of type 'D', so the container is written with FILE and
    // its size. The apostrophe in the path must be doubled like one in any other constant.
    info.dataType = 'T';
    EXPECT_TRUE(syscatCreateTableSpace(info, "BP1", {{"O'X", 2, 1}}).starts_with("CREATE TEMPORARY TABLESPACE"));
    EXPECT_NE(syscatCreateTableSpace(info, "BP1", {{"O'X", 2, 1}}).find("FILE 'O''X' 1"), std::string::npos);
    for (const std::string& s : {system, database}) EXPECT_EQ(zqtest::sqlLexicalProblem(s), "") << s;
}

// The host form puts no blank between the table name and the parenthesis, and its clauses follow
// in the order data capture, table space, audit. The golden text is compared blank for blank.
TEST(HostDdlText, WritesThePartsExample) {
    TableEntry t = table("ADM", "PARTS", "TSP");
    t.dataCapture = 'N';
    t.audit = 'A';
    ColumnEntry pno = column("PNO", "CHAR", 8), qty = column("QTY", "DECIMAL", 7, 0);
    pno.nulls = 'N';
    Columns cols({pno, qty});
    std::string s;
    StepCode code;
    ASSERT_EQ(hostCreateTable(HostFlavour::V4, t, cols.list, s, code), 0);
    const std::string text = "\n" + s + ";\n";
    EXPECT_EQ(text,
              "\nCREATE TABLE \"ADM\".\"PARTS\"(\"PNO\" CHAR(8) NOT NULL,\"QTY\" DECIMAL(7,0)) DATA CAPTURE NONE IN "
              "\"TSP\" AUDIT ALL;\n");
    EXPECT_EQ(zqtest::sqlLexicalProblem(text), "");
    t.dataCapture = 'Y';
    t.audit = 'C';
    ASSERT_EQ(hostCreateTable(HostFlavour::V3, t, cols.list, s, code), 0);
    EXPECT_TRUE(s.ends_with(") DATA CAPTURE CHANGES IN \"TSP\" AUDIT CHANGES")) << s;
    // A fresh record clears the table space and the data capture. IN then falls away, while an
    // unset data capture still writes NONE, as 'N' did. Audit 'N' writes no clause.
    t = table("ADM", "PARTS");
    t.audit = 'N';
    ASSERT_EQ(hostCreateTable(HostFlavour::V4, t, cols.list, s, code), 0);
    EXPECT_TRUE(s.ends_with(") DATA CAPTURE NONE")) << s;
}

// The type clause of one column as a generator of `flavour` writes it.
std::string typeText(HostFlavour flavour, const ColumnEntry& c) {
    Columns cols({c});
    std::string s;
    StepCode code;
    // The result goes into the returned text, so one comparison covers the refusal, its step code
    // and its result, for example "refused 41UCOT 100".
    if (const int rc = hostCreateTable(flavour, table("S", "T"), cols.list, s, code); rc)
        return "refused " + std::string(code.view()) + " " + std::to_string(rc);
    // One character shorter than in the product's own form, 25 instead of 26, as there is no blank
    // before the parenthesis.
    const size_t start = std::string("CREATE TABLE \"S\".\"T\"(\"C\" ").size();
    // A midrange statement ends with the closing parenthesis, the others go on with the data
    // capture clause. The search takes the parenthesis together with that clause, since a type has
    // parentheses too: for CHAR(8) it finds position 32, and 32 - 25 gives the 7 characters.
    const size_t end = flavour == HostFlavour::Midrange ? s.size() - 1 : s.rfind(") DATA CAPTURE");
    return s.substr(start, end - start);
}

TEST(HostDdlText, WritesEachTypeOfTheHostLists) {
    auto bitData = [](ColumnEntry c) {
        c.codePage = 0;
        return c;
    };
    // The two flavours share their list except for ROWID, which V3 refuses. The step code of a
    // refusal tells the flavour, 41UCOT for V4 and 31UCOT for V3.
    const struct {
        ColumnEntry column;
        const char* v4;
        const char* v3;
    } cases[] = {
        {column("C", "LONGVAR", 100), "LONG VAR(100)", "LONG VAR(100)"},
        {column("C", "LONGVARG", 100), "LONG VARGRAPHIC", "LONG VARGRAPHIC"},
        {column("C", "ROWID", 40), "ROWID GENERATED ALWAYS", "refused 31UCOT 100"},
        {column("C", "TIME"), "TIME", "TIME"},
        {column("C", "DATE"), "DATE", "DATE"},
        {column("C", "CHAR", 8), "CHAR(8)", "CHAR(8)"},
        {column("C", "CHARACTER", 8), "CHAR(8)", "CHAR(8)"},
        {bitData(column("C", "CHARACTER", 8)), "CHAR(8) FOR BIT DATA", "CHAR(8) FOR BIT DATA"},
        {column("C", "VARCHAR", 30), "VARCHAR(30)", "VARCHAR(30)"},
        {column("C", "VARG", 30), "VARG(30)", "VARG(30)"},
        {column("C", "GRAPHIC", 3), "GRAPHIC(3)", "GRAPHIC(3)"},
        {column("C", "DECIMAL", 9, 2), "DECIMAL(9,2)", "DECIMAL(9,2)"},
        {column("C", "INTEGER"), "INTEGER", "INTEGER"},
        {column("C", "FLOAT"), "FLOAT", "FLOAT"},
        {column("C", "TIMESTMP"), "refused 41UCOT 100", "refused 31UCOT 100"},
        {column("C", "BLOB", 10), "refused 41UCOT 100", "refused 31UCOT 100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typeText(HostFlavour::V4, c.column), c.v4) << c.column.typeName;
        EXPECT_EQ(typeText(HostFlavour::V3, c.column), c.v3) << c.column.typeName;
    }
}

TEST(HostDdlText, GroupsTheKeyEntriesOfOneIndex) {
    // One entry for each key column, in key order, all with the same index name. The count passed
    // to the generator says how many entries make up this one index.
    const IndexEntry keys[] = {index("ADM", "XORD", 'U', "+CUSTOMER", "2"), index("ADM", "XORD", 'U', "-ID", "2")};
    std::string line, keyLine;
    // The statement comes back in two parts, and just the key part ends with the semicolon. The
    // caller has to write both, the key line second.
    ASSERT_EQ(hostCreateIndex(HostFlavour::V4, keys, 2, line, keyLine), 0);
    EXPECT_EQ(line, "CREATE TYPE 2 UNIQUE INDEX \"ADM\".\"XORD\" ON \"ADM\".\"ORDERS\"");
    EXPECT_EQ(keyLine, "(\"CUSTOMER\" ASC,\"ID\" DESC);");
    EXPECT_EQ(zqtest::sqlLexicalProblem(line + "\n" + keyLine), "");
    // The same entries with a count of 1: V3 leaves out TYPE 2 although the record has it, and so
    // does the midrange flavour below.
    ASSERT_EQ(hostCreateIndex(HostFlavour::V3, keys, 1, line, keyLine), 0);
    EXPECT_EQ(line, "CREATE UNIQUE INDEX \"ADM\".\"XORD\" ON \"ADM\".\"ORDERS\"");
    const IndexEntry duplicates[] = {index("ADM", "XN", 'D', "+NOTE", "2")};
    ASSERT_EQ(hostCreateIndex(HostFlavour::V4, duplicates, 1, line, keyLine), 0);
    EXPECT_EQ(line, "CREATE TYPE 2 INDEX \"ADM\".\"XN\" ON \"ADM\".\"ORDERS\"");
    ASSERT_EQ(hostCreateIndex(HostFlavour::Midrange, duplicates, 1, line, keyLine), 0);
    EXPECT_EQ(line, "CREATE INDEX \"ADM\".\"XN\" ON \"ADM\".\"ORDERS\"");
    EXPECT_EQ(keyLine, "(\"NOTE\" ASC);");
    // A sign without a name is refused here with 400 too, as in the columns text of the product's
    // own server.
    const IndexEntry malformed[] = {index("ADM", "XN", 'D', "+")};
    EXPECT_EQ(hostCreateIndex(HostFlavour::V4, malformed, 1, line, keyLine), 400);
}

// The common base of the table space tests: page locks, CLOSE YES, and no partitions, segments or
// data set size until a test sets them.
TableSpaceInfo hostSpace() {
    TableSpaceInfo info{};
    strcpy(info.name, "TSORD");
    strcpy(info.database, "DBORD");
    strcpy(info.bufferPool, "BP0");
    info.lockRule[0] = 'P';
    info.closeRule[0] = 'Y';
    return info;
}

TEST(HostDdlText, WritesThePartitionedTableSpace) {
    TableSpaceInfo info = hostSpace();
    info.partitions = 3;
    // -1 stands for the server's own limit and is written as LOCKMAX SYSTEM. Other values, 0
    // included, are written as numbers for V4.
    info.lockMaximum = -1;
    info.segmentSize = 4;
    std::vector<PartitionRow> rows;
    // Storage type 'I' names the storage group and its quantities. The last field is the cache
    // choice, 'A' for ALL and 'N' for CHANGED. Partition 2 differs from its neighbours, which
    // shows that each PARTS group is written from its own row.
    for (int16_t p = 1; p <= 3; ++p) rows.push_back({p, 720, 72, 'I', "SGORD", "VCAT1", 0, 5, p == 2 ? 'A' : 'N'});
    const std::string s = hostCreateTableSpace(true, info, rows);
    EXPECT_EQ(s,
              "CREATE TABLESPACE \"TSORD\" IN \"DBORD\" NUMPARTS 3 (PARTS 1 USING STOGROUP \"SGORD\" PRIQTY 720 SECQTY 72 "
              "ERASE NO FREEPAGE 0 PCTFREE 5 GBPCACHE CHANGED,PARTS 2 USING STOGROUP \"SGORD\" PRIQTY 720 SECQTY 72 "
              "ERASE NO FREEPAGE 0 PCTFREE 5 GBPCACHE ALL,PARTS 3 USING STOGROUP \"SGORD\" PRIQTY 720 SECQTY 72 ERASE NO "
              "FREEPAGE 0 PCTFREE 5 GBPCACHE CHANGED) SEGSIZE 4 BUFFERPOOL \"BP0\" LOCKRULE PAGE LOCKMAX SYSTEM  CLOSE "
              "YES COMPRESS NO;");
    EXPECT_EQ(zqtest::sqlLexicalProblem(s), "");
}

TEST(HostDdlText, WritesTheOnePartitionForms) {
    const PartitionRow group{0, 48, 24, 'I', "SGCUST", "VCAT1", 0, 10, 'A'};
    // Storage type 'E' writes the VCAT name alone: the storage group, the quantities and ERASE are
    // left out although the row has them.
    const PartitionRow vcat{0, 48, 24, 'E', "SGCUST", "VCAT1", 2, 10, 'N'};
    const struct {
        bool v4;
        PartitionRow row;
        int segment;
        char lockRule, log;
        int lockMax, dataSetSize;
        const char* text;
    } cases[] = {
        {true, group, 2, 'A', 0, 0, 0,
         " USING STOGROUP \"SGCUST\" PRIQTY 48 SECQTY 24 ERASE NO FREEPAGE 0 PCTFREE 10 GBPCACHE ALL BUFFERPOOL \"BP0\" "
         "LOCKRULE ANY LOCKMAX 0 CLOSE YES COMPRESS NO;"},
        {true, vcat, 4, 'S', 'Y', 1000, 4,
         " USING VCAT \"VCAT1\" FREEPAGE 2 PCTFREE 10 GBPCACHE CHANGED LOG YES  DSSIZE 4 G SEGSIZE 4 BUFFERPOOL \"BP0\" "
         "LOCKRULE TABLESPACE LOCKMAX 1000 CLOSE YES COMPRESS NO;"},
        {true, vcat, 0, 'X', 'N', 5, 0,
         " USING VCAT \"VCAT1\" FREEPAGE 2 PCTFREE 10 GBPCACHE CHANGED LOG NO  BUFFERPOOL \"BP0\" LOCKRULE  LOCKMAX 5 "
         "CLOSE YES COMPRESS NO;"},
        {false, group, 8, 'T', 'Y', -1, 4,
         " USING STOGROUP \"SGCUST\" PRIQTY 48 SECQTY 24 ERASE NO FREEPAGE 0 PCTFREE 10 SEGSIZE 8 BUFFERPOOL \"BP0\" "
         "LOCKRULE TABLE CLOSE YES COMPRESS NO;"},
    };
    // A log value of 0 and a data set size of 0 write no clause. The segment size is written for 4
    // and 8 but not for 0 and 2. The last case sets log, data set size and lock maximum for V3 and
    // expects none of them, nor GBPCACHE, in the text.
    for (const auto& c : cases) {
        TableSpaceInfo info = hostSpace();
        info.segmentSize = c.segment;
        info.lockRule[0] = c.lockRule;
        info.log[0] = c.log;
        info.lockMaximum = c.lockMax;
        info.dataSetSize = c.dataSetSize;
        // A single row with no partition count gives the form without NUMPARTS, its storage
        // clauses directly behind the database name.
        const std::string s = hostCreateTableSpace(c.v4, info, {c.row});
        EXPECT_EQ(s, std::string("CREATE TABLESPACE \"TSORD\" IN \"DBORD\"") + c.text);
        EXPECT_EQ(zqtest::sqlLexicalProblem(s), "");
    }
}

TEST(MidrangeDdlText, WritesEachTypeOfTheMidrangeLists) {
    // Both fields are needed: with the indicator still negative the number would count as null.
    // VARCHAR(20) with 37 gets CCSID 37, and without it FOR BIT DATA, even though the helper's
    // code page is 1208.
    auto withCcsid = [](ColumnEntry c, int32_t ccsid) {
        c.ccsid = ccsid;
        c.ccsidIsNull = 0;
        return c;
    };
    const struct {
        ColumnEntry column;
        const char* text;
    } cases[] = {
        {column("C", "VARCHAR", 20), "VARCHAR(20) FOR BIT DATA"},
        {withCcsid(column("C", "VARCHAR", 20), 37), "VARCHAR(20) CCSID 37"},
        {column("C", "DECIMAL", 9, 2), "DECIMAL(9,2) FOR BIT DATA"},
        {column("C", "CHARACTER", 4), "CHAR(4) FOR BIT DATA"},
        {withCcsid(column("C", "CHAR", 40), 37), "CHAR(40) CCSID 37"},
        {column("C", "INTEGER"), "INTEGER"},
        {column("C", "TIME"), "TIME"},
        {column("C", "TIMESTAMP"), "TIMESTAMP"},
        {column("C", "LONGVAR", 10), "refused QSUCOT 100"},
        {column("C", "LONGVARG", 10), "refused QSUCOT 100"},
        {column("C", "DOUBLE"), "refused QSUCOT 100"},
    };
    for (const auto& c : cases) EXPECT_EQ(typeText(HostFlavour::Midrange, c.column), c.text) << c.column.typeName;
    Columns cols({column("ID", "INTEGER")});
    std::string s;
    StepCode code;
    // The statement ends at the parenthesis, without a data capture clause. The cut in typeText
    // relies on this.
    ASSERT_EQ(hostCreateTable(HostFlavour::Midrange, table("ADMLIB", "ORDERS"), cols.list, s, code), 0);
    EXPECT_EQ(s, "CREATE TABLE \"ADMLIB\".\"ORDERS\"(\"ID\" INTEGER)");
}

// The golden texts are worth as much as the checker behind them, so it is tested with faulty
// scripts too: a lone apostrophe, an unclosed or surplus parenthesis, an unclosed name and a
// missing terminator. A semicolon within a constant ends nothing, and a placeholder in double
// braces may hold apostrophes and further placeholders.
TEST(ObjectDdlEntry, LexicalCheckerFindsWhatIsWrong) {
    const struct {
        const char* script;
        bool clean;
    } cases[] = {
        {"CREATE TABLE \"A\"\"B\".\"T\" (\"C\" INTEGER);\n", true},
        {"INSERT INTO T VALUES ('{{SATELLITES:ID}}','{{X.Y:Z:GROUP={{SATELLITES:GROUP}} AND V='{{SATELLITES:APP_VERSION}}'}}');", true},
        {"INSERT INTO T VALUES ('O''NEIL');", true},
        {"INSERT INTO T VALUES ('O'NEIL');", false},
        {"CREATE TABLE T (C INTEGER;", false},
        {"CREATE TABLE T (C INTEGER))", false},
        {"CREATE TABLE \"T (C INTEGER);", false},
        {"CREATE TABLE T (C INTEGER)", false},
        {"SELECT ';' FROM T;", true},
    };
    for (const auto& c : cases) EXPECT_EQ(zqtest::sqlLexicalProblem(c.script).empty(), c.clean) << c.script;
    // A run of 1025 letters is refused and one of 1023 accepted. The exact limit between them is
    // not fixed here.
    EXPECT_NE(zqtest::sqlLexicalProblem(std::string(1025, 'A') + ";"), "");
    EXPECT_EQ(zqtest::sqlLexicalProblem(std::string(1023, 'A') + ";"), "");
}

}  // namespace
