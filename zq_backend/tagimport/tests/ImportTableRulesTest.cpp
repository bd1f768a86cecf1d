// The import of tables and columns: every parameter read back in its form,
// the chain of table parameters, the four spellings of a table's name, the
// synonyms of "TABLES", the column relation and its refused targets.
#include <gtest/gtest.h>

#include <memory>

#include "Attribute.h"
#include "DataResource.h"
#include "importtesting.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// DBNAME in the keys of a table holds the name of the source, S1. In the keys of the source itself
// the same parameter holds its database, DBS1, as in sourceToTable(). The two must not be
// exchanged, or the relation does not reach the table.
std::string tableKeys(const std::string& owner, const std::string& name) {
    return "DBNAME(S1) OWNER(" + owner + ") TABLES(" + name + ")";
}

// The type is a parameter so that the synonyms of TABLES can be tried with the same keys. Owner
// and name are inserted as given, with their double quotes if they have any.
Lines tableObject(const std::string& type, const std::string& owner, const std::string& name,
                  std::initializer_list<std::string> more = {}) {
    return object(type, {"DBNAME(S1)", "OWNER(" + owner + ")", "TABLES(" + name + ")"}, more);
}

// The column's name goes into two parameters: COLUMNS is the key that tableToColumn() refers to,
// NAME the name that is read back from the stored column.
Lines columnObject(const std::string& owner, const std::string& table, const std::string& name,
                   std::initializer_list<std::string> more = {}) {
    return object("COLUMN",
                  {"DBNAME(S1)", "OWNER(" + owner + ")", "TABLES(" + table + ")", "COLUMNS(" + name + ")",
                   "NAME(" + name + ")"},
                  more);
}

// This relation puts the table under S1, where storedTable() looks for it, so each test that reads
// a table back imports it after the table's object. The type has to be the one the object was
// written with.
Lines sourceToTable(const std::string& type, const std::string& owner, const std::string& name) {
    return relation("DATABASE", "NAME(S1) DBNAME(DBS1)", type, tableKeys(owner, name));
}

// The keys of a column are those of its table followed by COLUMNS, so both ends of the relation
// are built from the same owner and table and cannot disagree.
Lines tableToColumn(const std::string& owner, const std::string& table, const std::string& column) {
    return relation("TABLES", tableKeys(owner, table), "COLUMN", tableKeys(owner, table) + " COLUMNS(" + column + ")");
}

class ImportTableRules : public ImportTest {
protected:
    // The stored table of S1 by "schema.table".
    std::unique_ptr<DataResource> storedTable(const std::string& name) {
        // A failed lookup is recorded with the name, but the pointer is still returned and is not
        // null, so the caller's checks go on with an empty table. The local variable hides the
        // table() helper that other tests use to build queries.
        auto table = std::make_unique<DataResource>();
        EXPECT_EQ(table->retrieve("S1", ZQSTRING(name)), 0) << name;
        return table;
    }
};

TEST_F(ImportTableRules, EveryTableParameterIsReadBackInItsForm) {
    // Two pairs in this list depend on their order. RZTCRERU comes after RZTCREGN(Y) and its text
    // switches generation off, and NAMINDEX comes after TBLINDEX, whose value it replaces, as both
    // write the table's index.
    ASSERT_EQ(import(tagFile({source("S1"),
                              tableObject("TABLES", "dbo", "orders",
                                          {"SHRTDESC(a:NL. b)", "LONGDESC(c:TAB. d)", "TBLISBIN(Y)", "TBLNAMSP(ts'('1')')",
                                           "TBLFTYPE(2)", "TBLL1NAM(Y)", "CHARDELM(;)", "CREATYPE(4)", "TABLVIEW(Y)",
                                           "TABALIAS(Y)", "RZTDRATN(Y)", "RZTMAXED(7)", "RZTCREGN(Y)",
                                           "RZTCRERU(CREATE TABLE x '('a INT')')", "RZTCRTAR(Y)", "RZTGRANT(Y)",
                                           "IDSDIM(Y)", "IDSFACT(Y)", "CDSCHEMA(cds)", "CDTABNAM(cdt)", "BEFORIMG(B_)",
                                           "IDSREPL(Y)", "TBLINDEX(ix1)", "NAMINDEX(ix2)", "DBNAMWGX(wgx)",
                                           "BUSNAME(Orders)", "PARTTBSP(Y)", "CRTPKFLG(Y)", "CRTIDXFL(Y)",
                                           "KEYIDXNM(pkix)", "KEYIDXOW(own)", "CAPSCHEM(cap)", "ARCHLVL(A1)",
                                           "DECSYMBL(,)", "FILERCNT(12)", "WEBIMPFL(Y)", "WEBIMPID(5)", "WEBSITE(6)"}),
                              sourceToTable("TABLES", "dbo", "orders")})),
              0)
        << importLog();
    const auto t = storedTable("dbo.orders");
    ZQRC rc;
    // TBLNAMSP is stored with the quotes of the tag file, "ts'('1')'", while the create statement
    // loses them: "x '('a INT')'" becomes "x (a INT)". Values such as the ";" of CHARDELM and the
    // "," of DECSYMBL need no quoting.
    expectReadBack({
        {"OWNER", [&] { return text(t->getSchemaName()); }, "dbo"},
        {"TABLES", [&] { return text(t->getTableName()); }, "orders"},
        {"SHRTDESC", [&] { return text(t->getShortDescription()); }, "a\nb"},
        {"LONGDESC", [&] { return text(t->getLongDescription(rc)); }, "c\td"},
        {"TBLISBIN", [&] { return std::to_string(t->getBinaryFlag()); }, "1"},
        {"TBLNAMSP raw", [&] { return text(t->getTableSpace()); }, "ts'('1')'"},
        {"TBLFTYPE", [&] { return std::to_string(t->getFileType()); }, "2"},
        {"TBLL1NAM", [&] { return std::to_string(t->getFirstLineNames()); }, "1"},
        {"CHARDELM", [&] { return text(t->getCharDelm()); }, ";"},
        {"CREATYPE", [&] { return std::to_string(t->getTypeOfCreation()); }, "4"},
        {"TABLVIEW", [&] { return std::to_string(t->getViewFlag()); }, "1"},
        {"TABALIAS", [&] { return std::to_string(t->getAliasFlag()); }, "1"},
        {"RZTDRATN Y", [&] { return std::to_string(t->isPersistent()); }, "1"},
        {"RZTMAXED", [&] { return std::to_string(t->getMaxEditions()); }, "7"},
        {"RZTCRERU switches generation off", [&] { return std::to_string(t->getAutoGenCreateStmt()); }, "0"},
        {"RZTCRERU text", [&] { return text(t->getCreateStmt(rc)); }, "CREATE TABLE x (a INT)"},
        {"RZTCRTAR", [&] { return std::to_string(t->getCreateTarTab()); }, "1"},
        {"RZTGRANT", [&] { return std::to_string(t->getGrantToPublic()); }, "1"},
        {"IDSDIM", [&] { return std::to_string(t->getDimensionTableFlag()); }, "1"},
        {"IDSFACT", [&] { return std::to_string(t->getFactTableFlag()); }, "1"},
        {"CDSCHEMA", [&] { return text(t->getCDTableSchema()); }, "cds"},
        {"CDTABNAM", [&] { return text(t->getCDTableName()); }, "cdt"},
        {"BEFORIMG", [&] { return text(t->getBeforeImgPrefix()); }, "B_"},
        {"IDSREPL", [&] { return std::to_string(t->getReplFlag()); }, "1"},
        {"NAMINDEX after TBLINDEX wins", [&] { return text(t->getTableIndex()); }, "ix2"},
        {"DBNAMWGX", [&] { return text(t->getDbNameWGX()); }, "wgx"},
        {"BUSNAME", [&] { return text(t->getBusinessName()); }, "Orders"},
        {"PARTTBSP", [&] { return std::to_string(t->getInPartTbsp()); }, "1"},
        {"CRTPKFLG", [&] { return std::to_string(t->getCreatePrimaryKeyFlag()); }, "1"},
        {"CRTIDXFL", [&] { return std::to_string(t->getCreateIndexFlag()); }, "1"},
        {"KEYIDXNM", [&] { return text(t->getPKeyIndexName()); }, "pkix"},
        {"KEYIDXOW", [&] { return text(t->getPKeyIndexOwner()); }, "own"},
        {"CAPSCHEM", [&] { return text(t->getCaptureSchema()); }, "cap"},
        {"ARCHLVL", [&] { return text(t->getArchLevel()); }, "A1"},
        {"DECSYMBL", [&] { return text(t->getDecimalSymbol()); }, ","},
        {"FILERCNT", [&] { return std::to_string(t->getFileRowCount()); }, "12"},
        {"WEBIMPFL", [&] { return std::to_string(t->getDataImportFlag()); }, "1"},
        {"WEBIMPID", [&] { return std::to_string(t->getDataImportId()); }, "5"},
        {"WEBSITE", [&] { return std::to_string(t->getSiteId()); }, "6"},
    });
}

TEST_F(ImportTableRules, EmptyOrOtherValuesChangeNothingWhereTheRowSaysSo) {
    // Several parameters are given twice, first with a value that counts and then with one that
    // must not. RZTDRATN(maybe) comes after Y and BUSNAME() after Kept, so a second value that was
    // applied would wipe out the first. The empty CHARDELM and DECSYMBL have to pass without
    // failing the run.
    ASSERT_EQ(import(tagFile({source("S1"),
                              tableObject("TABLES", "dbo", "t1",
                                          {"RZTDRATN(Y)", "RZTDRATN(maybe)", "RZTCREGN(Y)", "RZTCRERU()", "CHARDELM()",
                                           "DECSYMBL()", "BUSNAME(Kept)", "BUSNAME()"}),
                              sourceToTable("TABLES", "dbo", "t1")})),
              0)
        << importLog();
    const auto t = storedTable("dbo.t1");
    ZQRC rc;
    // RZTCRERU() leaves the flag set by RZTCREGN(Y) at 1. With a text, as in the test before, the
    // same parameter turns it to 0, so it is the text and not the parameter's presence that
    // decides.
    expectReadBack({
        {"RZTDRATN other value", [&] { return std::to_string(t->isPersistent()); }, "1"},
        {"RZTCRERU empty", [&] { return std::to_string(t->getAutoGenCreateStmt()); }, "1"},
        {"BUSNAME empty", [&] { return text(t->getBusinessName()); }, "Kept"},
    });
}

// Each parameter applies the first row of the chain with its name: "OWNER"
// is a key and the chain's first row, and two rows that share a setter
// ("TBLINDEX", "NAMINDEX") each apply, so the later in the file wins. The
// rows after the chain apply too, their results dropped.
TEST_F(ImportTableRules, EachParameterAppliesItsOwnRowOfTheChain) {
    // The two tables carry the index parameters in opposite order. A rule that preferred one name
    // over the other, whatever the order, would give the right value for one of them and the wrong
    // one for the other.
    ASSERT_EQ(import(tagFile({source("S1"), tableObject("TABLES", "dbo", "t1", {"NAMINDEX(n1)", "TBLINDEX(t1)", "WEBSITE(3)"}),
                              tableObject("TABLES", "dbo", "t2", {"TBLINDEX(t2)", "NAMINDEX(n2)", "WEBIMPFL(y)"}),
                              sourceToTable("TABLES", "dbo", "t1"), sourceToTable("TABLES", "dbo", "t2")})),
              0)
        << importLog();
    const auto t1 = storedTable("dbo.t1"), t2 = storedTable("dbo.t2");
    // WEBIMPFL takes a capital Y as set; the small y given for t2 leaves the flag at 0 and is not
    // an error.
    expectReadBack({
        {"OWNER as key and chain row", [&] { return text(t1->getSchemaName()); }, "dbo"},
        {"TBLINDEX after NAMINDEX", [&] { return text(t1->getTableIndex()); }, "t1"},
        {"NAMINDEX after TBLINDEX", [&] { return text(t2->getTableIndex()); }, "n2"},
        {"WEBSITE after the chain", [&] { return std::to_string(t1->getSiteId()); }, "3"},
        {"WEBIMPFL y", [&] { return std::to_string(t2->getDataImportFlag()); }, "0"},
    });
}

TEST_F(ImportTableRules, AValueOverItsLimitFailsWith3110NamingTheParameter) {
    // The value is built one character longer than the limit: KEYIDXOW with 8 gets nine. It
    // follows the table's own keys, so for OWNER and TABLES the tag set has a valid first value
    // and an overlong second one, and the error has to come from the second.
    const auto over = [](const char* parm, std::size_t limit) {
        const std::string value = std::string(parm) + "(" + std::string(limit + 1, 'x') + ")";
        return OverLimit{joined({source("S1"), tableObject("TABLES", "dbo", "t", {value})}), parm};
    };
    // The limits are those of the single parameters and not of a group. The key index alone has
    // two, 18 characters for its name and 8 for its owner, and the two symbols CHARDELM and
    // DECSYMBL fail at two characters.
    expectOverLimit({over("TBLNAMSP", 90), over("TBLINDEX", 90), over("NAMINDEX", 90), over("KEYIDXNM", 18),
                     over("KEYIDXOW", 8), over("CAPSCHEM", 30), over("ARCHLVL", 4), over("BUSNAME", 80),
                     over("CHARDELM", 1), over("DECSYMBL", 1), over("OWNER", 128), over("TABLES", 255)});
}

TEST_F(ImportTableRules, TheSynonymsOfTablesAreImportedAlike) {
    // The runs share one database, so each type gets a table name of its own, such as t_QORBTABL.
    // With one name for all, a later type could pass by finding the table of an earlier one.
    for (const char* type : {"QORBTABL", "YKWTABLE", "BLOBTABL"}) {
        const std::string name = std::string("t_") + type;
        ASSERT_EQ(import(tagFile({source("S1"), tableObject(type, "dbo", name, {"TBLNAMSP(ts)"}),
                                  sourceToTable(type, "dbo", name)})),
                  0)
            << type << importLog();
        EXPECT_EQ(text(storedTable("dbo." + name)->getTableSpace()), "ts") << type;
    }
}

TEST_F(ImportTableRules, EveryColumnParameterIsReadBackThroughItsTable) {
    // The column's object alone does not join it to the table: that takes the tableToColumn()
    // relation at the end, after the one that puts the table under S1.
    ASSERT_EQ(import(tagFile({source("S1"), tableObject("TABLES", "dbo", "orders"),
                              columnObject("dbo", "orders", "id",
                                           {"DATATYPE(INTEGER)", "LENGTH(10)", "SCALE(2)", "POSNO(1)", "NULLS(Y)",
                                            "ISTEXT(Y)", "SHRTDESC(s:NL. t)", "LONGDESC(l)", "NATIVEDT(INTEGER)",
                                            "OFFSET(4)", "ORDINAL(3)", "COLTYPE(K)", "EDTNCOL(Y)"}),
                              sourceToTable("TABLES", "dbo", "orders"), tableToColumn("dbo", "orders", "id")})),
              0)
        << importLog();
    const auto t = storedTable("dbo.orders");
    ZQRC rc;
    // The table has a single column, so the first in the list is the one imported. The pointer is
    // checked with an ASSERT because the checks below all use it.
    Attribute* c = t->getAttributeList(rc)->getFirst(rc);
    ASSERT_NE(c, nullptr) << rc.GetCode();
    // LENGTH is read through getPrecDigits(), as the precision. DATATYPE and NATIVEDT are stored
    // apart and both hold INTEGER here. POSNO and ORDINAL are separate numbers too, which is why
    // the file gives them different values, 1 and 3.
    expectReadBack({
        {"NAME", [&] { return text(c->getName()); }, "id"},
        {"DATATYPE", [&] { return text(c->getODBCDataType()); }, "INTEGER"},
        {"LENGTH", [&] { return std::to_string(c->getPrecDigits()); }, "10"},
        {"SCALE", [&] { return std::to_string(c->getScale()); }, "2"},
        {"POSNO", [&] { return std::to_string(c->getSeqNo()); }, "1"},
        {"NULLS", [&] { return std::to_string(c->getIsNull()); }, "1"},
        {"ISTEXT", [&] { return std::to_string(c->getIsText()); }, "1"},
        {"SHRTDESC", [&] { return text(c->getShortDescription()); }, "s\nt"},
        {"LONGDESC", [&] { return text(c->getLongDescription(rc)); }, "l"},
        {"NATIVEDT", [&] { return text(c->getNativeDataType()); }, "INTEGER"},
        {"OFFSET", [&] { return std::to_string(c->getOffset()); }, "4"},
        {"ORDINAL", [&] { return std::to_string(c->getOrdinalNo()); }, "3"},
        {"COLTYPE", [&] { return text(c->getColType()); }, "K"},
        {"EDTNCOL", [&] { return std::to_string(c->getIsEditionCol()); }, "1"},
    });
}

// A table stored under one spelling of its name is found by a relation of a
// later run that names it in another: no second table, the column joins it.
TEST_F(ImportTableRules, ATableIsFoundAgainUnderAnotherSpellingOfItsName) {
    // The four rows are the combinations of double quotes: none, on the table, on the owner, on
    // both. Each has its own owner and table name, so one spelling cannot be found in place of
    // another.
    const struct {
        const char* owner;
        const char* table;
    } stored[] = {{"o1", "t1"}, {"o2", "\"t2\""}, {"\"o3\"", "t3"}, {"\"o4\"", "\"t4\""}};
    for (const auto& s : stored) {
        ASSERT_EQ(import(tagFile({source("S1"), tableObject("TABLES", s.owner, s.table),
                                  sourceToTable("TABLES", s.owner, s.table)})),
                  0)
            << s.table << importLog();
    }
    // The count is taken after the four tables are stored and compared again at the end; a
    // relation that missed its table would show as a higher number.
    const std::string tables = "SELECT count(*) FROM " + table("dataresource");
    const long long before = number(tables);
    for (const auto& s : stored) {
        // The bare names, whatever spelling was stored.
        std::string owner = s.owner, name = s.table;
        // Removing the quotes turns "\"t2\"" into t2. For the first row there is nothing to
        // remove, so it is the case where both runs use the same spelling.
        std::erase(owner, '"');
        std::erase(name, '"');
        // The file has no source and no relation from one, so nothing but the keys leads to the
        // stored table. The tag set of the table is repeated in its bare spelling and must be
        // matched with the row stored in the first round.
        ASSERT_EQ(import(tagFile({tableObject("TABLES", owner, name), columnObject(owner, name, "c", {"NATIVEDT(INTEGER)"}),
                                  tableToColumn(owner, name, "c")})),
                  0)
            << name << importLog();
    }
    EXPECT_EQ(number(tables), before);
    // Each of the four runs relates one column, so four relation rows show that each column was
    // joined to a table. The unchanged count above shows that those tables are the ones already
    // there.
    EXPECT_EQ(relations("DR_TO_Attr_Rel"), 4);
}

TEST_F(ImportTableRules, ATableRelationToAnotherTypeIsRefusedWith13227) {
    // The target is the source S1 from the head of the same file, so it exists and its keys are
    // right. The relation is refused for its direction: a source may relate a table, but a table
    // does not relate a source.
    const ZQRC rc = import(tagFile({source("S1"), tableObject("TABLES", "dbo", "orders"),
                                    sourceToTable("TABLES", "dbo", "orders"),
                                    relation("TABLES", tableKeys("dbo", "orders"), "DATABASE", "NAME(S1) DBNAME(DBS1)")}));
    expectUnhandledTarget(rc, "DataResource_addRel", "DataResource", "InformationResource");
}

}  // namespace
