#include "controlindexes.h"

#include <initializer_list>
#include <iterator>

#include "ddloutcome.h"
#include "qmdtrace.h"
#include "sqlerrors.h"

namespace {

using qmd::countsAsDone;
using qmd::kSqlNothingChanged;

// The engine's warnings that an index of that definition exists already.
constexpr int kSqlIndexExists = 605;
constexpr int kSqlIndexMatches = 1138;

// Runs the statements of one step in order until one fails; every later
// call does nothing and the first failure is the result.
class Chain {
public:
    Chain(ZQOdbcConnect& c, const ZQSTRING& schema, ExistingIndex existing)
        : c_(c), schema_(schema), existing_(existing) {}

    // A unique index. repeated: the chain made it already on another path,
    // so one that exists is it.
    void index(const char* name, const char* table, std::initializer_list<const char*> columns,
               bool repeated = false) {
        make(name, table, columns, true, repeated);
    }
    // An index that lets a key be held twice.
    void lookUp(const char* name, const char* table, std::initializer_list<const char*> columns) {
        make(name, table, columns, false, false);
    }
    void make(const char* name, const char* table, std::initializer_list<const char*> columns,
              bool unique, bool repeated) {
        if (rc_ != 0) return;
        ZQSTRING sql;
        rc_ = c_.dialect().createIndex(schema_, name, table, columns, unique, sql);
        if (rc_ == 0) rc_ = c_.executeStmt(sql, 0);
        const bool existsIsMade = repeated || existing_ == ExistingIndex::CountsAsMade;
        if (countsAsDone(rc_, {kSqlIndexExists, kSqlIndexMatches}) ||
            (existsIsMade && rc_.GetSecondaryCode() == kSqlObjectExists))
            rc_ = ZQRC();
    }
    // An index of an earlier release; whether it was there does not matter.
    void dropIndex(const char* name) {
        if (rc_ != 0) return;
        ZQSTRING sql;
        if (c_.dialect().dropIndex(schema_, name, sql) == 0) (void)c_.executeStmt(sql, 0);
    }
    // A data fix-up; finding no row to change is no failure.
    void change(const ZQSTRING& sql, std::initializer_list<int> done) {
        if (rc_ != 0) return;
        rc_ = c_.executeStmt(sql, 0);
        if (countsAsDone(rc_, done)) rc_ = ZQRC();
    }
    // "schema.table" for a statement; a refused name fails the step.
    ZQSTRING table(const char* name) {
        ZQSTRING sql;
        if (ZQRC rc = c_.dialect().qualify(schema_, name, sql); rc != 0 && rc_ == 0) rc_ = rc;
        return sql;
    }
    const SqlDialect& dialect() const { return c_.dialect(); }
    const ZQRC& result() const { return rc_; }

private:
    ZQOdbcConnect& c_;
    const ZQSTRING& schema_;
    const ExistingIndex existing_;
    ZQRC rc_;
};

// "rztid in (...)": rows reached from the sources whose dbtype is (or is
// not, as op says) "Flat File LAN" through the relations, outermost first.
ZQSTRING reachedFromSources(Chain& chain, std::initializer_list<const char*> relations,
                            const char* op) {
    const ZQSTRING relationship = chain.table("relationship");
    ZQSTRING inner = "select rztid from " + chain.table("inforesource") + " where dbtype " + op +
                     " 'Flat File LAN'";
    for (auto r = std::rbegin(relations); r != std::rend(relations); ++r)
        inner = "select target_rztid from " + relationship + " where relation_name = '" + *r +
                "' and source_rztid in (" + inner + ")";
    return "rztid in (" + inner + ")";
}

// The release-6 layout keeps the parts of a dotted name apart: the schema
// before the first dot, the table after it. Database sources' rows get both
// parts, file sources' rows the whole name as table; only rows whose long
// name is still empty change.
void fillLongNames(Chain& chain) {
    const SqlDialect& d = chain.dialect();
    const std::initializer_list<int> noRow = {kSqlNoData, kSqlNothingChanged};
    struct Split {
        const char* table;
        const char* from;        // the dotted name
        const char* schemaPart;  // the column of the part before the dot
        const char* tablePart;   // the column of the part after it
        const char* alsoSet;     // more of the same statement, or ""
        std::initializer_list<const char*> relations;
    };
    const Split splits[] = {
        {.table = "dataresource",
         .from = "name",
         .schemaPart = "largeSchemaName",
         .tablePart = "largeTableName",
         .alsoSet = "",
         .relations = {"IR_TO_DR_Rel"}},
        {.table = "attribute",
         .from = "DRName",
         .schemaPart = "largeDRSchemaName",
         .tablePart = "largeDRTableName",
         .alsoSet = ", largeName = name",
         .relations = {"DR_TO_Attr_Rel", "IR_TO_DR_Rel"}},
        {.table = "key",
         .from = "DRName",
         .schemaPart = "largeDRSchemaName",
         .tablePart = "largeDRTableName",
         .alsoSet = "",
         .relations = {"DR_TO_PrimaryKey_Rel", "IR_TO_DR_Rel"}},
        {.table = "key",
         .from = "DRName",
         .schemaPart = "largeDRSchemaName",
         .tablePart = "largeDRTableName",
         .alsoSet = "",
         .relations = {"DR_TO_ForeignKey_Rel", "IR_TO_DR_Rel"}},
    };
    for (const Split& s : splits) {
        const ZQSTRING table = chain.table(s.table);
        const ZQSTRING from(s.from);
        const ZQSTRING dot = d.locate("'.'", from);
        const ZQSTRING database = reachedFromSources(chain, s.relations, "!=");
        const ZQSTRING files = reachedFromSources(chain, s.relations, "=");
        const ZQSTRING emptySchema = ZQSTRING(" length(") + s.schemaPart + ") = 0";
        const ZQSTRING emptyTable = ZQSTRING(" length(") + s.tablePart + ") = 0";
        const bool schemaFirst = ZQSTRING(s.table) != ZQSTRING("attribute");
        const ZQSTRING setSchema = "UPDATE " + table + " SET " + s.schemaPart + " = substr(" +
                                   from + ", 1, " + dot + " - 1) where" + emptySchema + " and " +
                                   dot + " != 0 and " + database;
        const ZQSTRING setTable = "UPDATE " + table + " SET " + s.tablePart + " = substr(" + from +
                                  ", " + dot + " + 1)" + s.alsoSet + " where" + emptyTable +
                                  " and " + database;
        // The columns' table part comes first: it fills largeName with it.
        if (schemaFirst) chain.change(setSchema, noRow);
        chain.change(setTable, noRow);
        if (!schemaFirst) chain.change(setSchema, noRow);
        chain.change("UPDATE " + table + " SET " + s.tablePart + " = " + from + s.alsoSet +
                         " where" + emptyTable + " and " + files,
                     noRow);
    }
}

}  // namespace

ZQRC createPersistenceIndexes(ZQOdbcConnect& c, const ZQSTRING& schema, ExistingIndex existing) {
    Chain chain(c, schema, existing);
    chain.index("RZTSTRINGSI1", "RZTSTRINGS", {"name", "rztid", "seqno"});
    chain.index("RELATIONSHIPI1", "RELATIONSHIP",
                {"source_rztid", "relation_name", "target_rztid"});
    chain.index("RELATIONSHIPI2", "RELATIONSHIP",
                {"target_rztid", "relation_name", "source_rztid"});
    return chain.result();
}

ZQRC createIndx(ZQOdbcConnect& c, const ZQSTRING& schema, ExistingIndex existing) {
    QmdTrace trace("createIndx");
    if (ZQRC rc = createPersistenceIndexes(c, schema, existing); rc != 0) return rc;
    Chain chain(c, schema, existing);
    chain.index("BUSINESSVIEWI1", "BUSINESSVIEW", {"rztid"});
    chain.index("BUSINESSVIEWI2", "BUSINESSVIEW", {"name"});
    chain.index("BVALIASI1", "BVALIAS", {"rztid"});
    chain.index("BVSCHEDULEI1", "BVSCHEDULE", {"rztid"});
    chain.index("inforesource1", "inforesource", {"rztid"});
    chain.index("inforesource2", "inforesource", {"name"});
    chain.index("DATARESOURCE1", "DATARESOURCE", {"rztid"});
    chain.index("ATTRIBUTE1", "ATTRIBUTE", {"rztid"});
    chain.index("CONVERSIONATTR1", "CONVERSIONATTR", {"rztid"});
    chain.index("MAP1", "MAP", {"rztid"});
    chain.index("MAP2", "MAP", {"name", "BVName", "seqNo"});
    chain.index("agentsite1", "agentsite", {"rztid"});
    chain.index("agentsite2", "agentsite", {"name"});
    chain.index("attributelink1", "AttributeLink", {"rztid"});
    chain.index("zquser1", "zquser", {"rztid"});
    chain.index("userfunction1", "userfunction", {"rztid"});
    chain.index("userfunction2", "userfunction", {"name"});
    chain.index("securitygroup1", "securitygroup", {"rztid"});
    chain.index("securitygroup2", "securitygroup", {"name"});
    if (chain.result() != 0) return chain.result();
    return createNewIndxR3(c, schema, existing);
}

ZQRC createNewIndxR3(ZQOdbcConnect& c, const ZQSTRING& schema, ExistingIndex existing) {
    QmdTrace trace("createNewIndxR3");
    Chain chain(c, schema, existing);
    chain.index("progFunc21", "progFunc2", {"rztid"});
    chain.index("progFunc22", "progFunc2", {"name", "uniquekey"});
    chain.index("progparm1", "progparm", {"rztid"});
    chain.index("udpgroup1", "udpgroup", {"rztid"});
    chain.index("udpgroup2", "udpgroup", {"name"});
    chain.index("progtype1", "progtype", {"rztid"});
    chain.index("key1", "key", {"rztid"});
    chain.index("keymap1", "keymap", {"rztid"});
    chain.index("custcal1", "custcal", {"rztid"});
    chain.index("custcal2", "custcal", {"name"});
    chain.index("caldate1", "caldate", {"rztid"});
    chain.index("Subject1", "Subject", {"rztid"});
    chain.index("Subject2", "Subject", {"name"});
    chain.index("FindAttrKVT1", "FindAttrKVT", {"rztid"});
    chain.index("FindAttrKVT2", "FindAttrKVT", {"name", "logicaloper", "qmdclass"});
    // The base step's index again, for the upgrade path that skips that step.
    chain.index("securitygroup2", "securitygroup", {"name"}, true);
    // The log-on's look-up by user id; older databases may hold an id twice.
    chain.lookUp("zquser3", "zquser", {"userid"});
    if (chain.result() != 0) return chain.result();
    return createNewIndxR6(c, schema, existing);
}

ZQRC createNewIndxR6(ZQOdbcConnect& c, const ZQSTRING& schema, ExistingIndex existing) {
    QmdTrace trace("createNewIndxR6");
    Chain chain(c, schema, existing);
    for (const char* older : {"progtype2", "Process2", "zquser2", "attribute3"})
        chain.dropIndex(older);
    fillLongNames(chain);
    chain.index("key3", "key",
                {"IRName", "largeDRSchemaName", "largeDRTableName", "name", "typeStr"});
    // Column rows that no relation refers to belong to nothing.
    chain.change("DELETE FROM " + chain.table("ATTRIBUTE") + " where rztid not in (select " +
                     "target_rztid from " + chain.table("relationship") + ")",
                 {kSqlNoData});
    chain.index("ATTRIBUTE3", "ATTRIBUTE",
                {"IRName", "largeDRSchemaName", "largeDRTableName", "largeName", "COL_TYPE"});
    chain.index("DATARESOURCE3", "DATARESOURCE", {"IRName", "largeSchemaName", "largeTableName"});
    chain.index("Process1", "Process", {"rztid"});
    chain.index("olapcube1", "olapcube", {"rztid"});
    chain.index("correlation1", "correlation", {"rztid"});
    chain.index("starschema1", "starschema", {"rztid"});
    chain.index("starschema2", "starschema", {"name"});
    chain.index("Process3", "Process", {"name"});
    chain.index("BVSecurity1", "BVSecurity", {"rztid"});
    return chain.result();
}
