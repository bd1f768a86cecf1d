#include "controlddl.h"

#include <initializer_list>
#include <span>

#include "DIRBinary.h"
#include "DIRString.h"
#include "TimeStamp.h"
#include "ZQConfiguration.h"
#include "ddloutcome.h"
#include "enumTable.h"
#include "objectids.h"
#include "qmdtrace.h"
#include "sqlerrors.h"

namespace {

using qmd::countsAsDone;
using qmd::kSqlNothingChanged;

constexpr const char* kTableSpace = "BXW32K";
constexpr const char* kHistorySchema = "BXW";
constexpr const char* kHistoryTable = "HISTORY";
constexpr const char* kIdentity = "CONTROLDATABASEID";

// The columns that open every metadata table.
const SqlColumn kHead[] = {
    {"rztid", SqlType::Char, 10, true},
    {"updated_by", SqlType::Char, 128, true},
    {"update_ts", SqlType::Timestamp, 0, true},
    {"name", SqlType::Varchar, 80, true},
    {"short_description", SqlType::Varchar, 254},
};

// The own columns of each table. Binary texts (the engine's VARCHAR(n) FOR
// BIT DATA) are binary columns of n bytes.

// RELATIONSHIP, without the common head
const SqlColumn kRelationship[] = {
    {"relation_name", SqlType::Char, 20, true},
    {"source_rztid", SqlType::Char, 10, true},
    {"target_rztid", SqlType::Char, 10, true},
};

// RZTSTRINGS, without the common head
const SqlColumn kRztstrings[] = {
    {"name", SqlType::Char, 20, true},
    {"rztid", SqlType::Char, 10},
    {"seqno", SqlType::Smallint},
    {"text", SqlType::Clob, static_cast<int>(DIRString::kMaxBytes)},
};

// BUSINESSVIEW, after the common head
const SqlColumn kBusinessview[] = {
    {"persistentFlag", SqlType::Smallint},
    {"status", SqlType::Varchar, 15, true},
    {"version", SqlType::Smallint},
    {"contact", SqlType::Varchar, 64},
    {"max_editions", SqlType::Integer, 0, true},
    {"create_ts", SqlType::Timestamp},
    {"atomic_flag", SqlType::Smallint},
    {"extern_populated", SqlType::Smallint},
    {"must_have_data", SqlType::Smallint},
    {"by_req_schedule", SqlType::Smallint},
    {"AutoGenSelectStmt", SqlType::Smallint},
    {"grantToPublic", SqlType::Smallint},
    {"BVRetryIntrv", SqlType::Integer},
    {"BVRetryCount", SqlType::Integer},
    {"LastColSeqNmCreate", SqlType::Integer},
    {"LastColSeqNmAlter", SqlType::Integer},
    {"createTarTab", SqlType::Smallint},
    {"bvType", SqlType::Integer, 0, true},
    {"sqlwarning", SqlType::Integer, 0, true},
    {"selectDistinct", SqlType::Smallint},
    {"groupBy", SqlType::Smallint},
    {"having", SqlType::Smallint},
    {"EUIJoinXY", SqlType::Varchar, 254},
    {"AutoGenCreateStmt", SqlType::Smallint},
    {"PrimaryKeyNew", SqlType::Smallint},
    {"ForeignKeyNew", SqlType::Smallint},
    {"commitDelete", SqlType::Smallint},
    {"commitRowCount", SqlType::Integer},
    {"populationType", SqlType::Integer, 0, true},
    {"ProgFuncid", SqlType::Char, 10},
    {"schedulesFlag", SqlType::Smallint},
    {"multiDRLinkFlag", SqlType::Smallint},
    {"userGenUpdateStmt", SqlType::Smallint},
    {"tracelevel", SqlType::Smallint},
    {"enabletrace", SqlType::Smallint},
    {"dependencyFlag", SqlType::Smallint},
};

// BVSCHEDULE, after the common head
const SqlColumn kBvschedule[] = {
    {"schedType", SqlType::Integer},
    {"second", SqlType::Integer},
    {"minute", SqlType::Integer},
    {"hour", SqlType::Integer},
    {"dayOfWeek", SqlType::Integer},
    {"dayOfMonth", SqlType::Integer},
    {"monthOfYear", SqlType::Integer},
    {"year", SqlType::Integer},
    {"frequencyType", SqlType::Integer},
    {"datesInMonth", SqlType::Integer},
    {"daysInMonth", SqlType::Integer},
    {"endDateDay", SqlType::Integer},
    {"endDateMonth", SqlType::Integer},
    {"endDateYear", SqlType::Integer},
};

// INFORESOURCE, after the common head
const SqlColumn kInforesource[] = {
    {"dbName", SqlType::Varchar, 40, true},
    {"dbType", SqlType::Varchar, 40, true},
    {"subdbType", SqlType::Varchar, 40, true},
    {"userid", SqlType::Varchar, 128, true},
    {"password", SqlType::Varchar, 14, true},
    {"isWarehouse", SqlType::Smallint},
    {"defaultRetryIntrv", SqlType::Integer, 0, true},
    {"defaultRetryCount", SqlType::Integer, 0, true},
    {"contact", SqlType::Varchar, 64},
    {"location", SqlType::Varchar, 64},
    {"useODBCConnectStr", SqlType::Smallint},
    {"ODBCConnectString", SqlType::Varchar, 254},
    {"LUName", SqlType::Varchar, 8},
    {"PartnerName", SqlType::Varchar, 8},
    {"codePage", SqlType::Integer},
    {"HighLevelQualifier", SqlType::Varchar, 64},
    {"mountString", SqlType::Varchar, 254},
    {"serverName", SqlType::Varchar, 64},
    {"serverAttribute", SqlType::Varchar, 64},
    {"hostName", SqlType::Varchar, 64},
    {"preAccCmd", SqlType::Varchar, 64},
    {"postAccCmd", SqlType::Varchar, 64},
    {"localCommand", SqlType::Varchar, 64},
    {"encrypted", SqlType::Smallint},
    {"BinaryPassword", SqlType::Blob, 513},
    {"dbVersion", SqlType::Varchar, 128},
    {"DBMSSERVERNAME", SqlType::Varchar, 128},
    {"DELIMITER", SqlType::Char, 1},
    {"transRegistered", SqlType::Smallint},
    {"transFenced", SqlType::Smallint},
    {"webURL", SqlType::Varchar, 128},
    {"webHostName", SqlType::Varchar, 128},
    {"webUserid", SqlType::Varchar, 128},
    {"webPassword", SqlType::Blob, 128},
    {"webPort", SqlType::Varchar, 5},
    {"webSiteid", SqlType::Varchar, 128},
    {"realdbType", SqlType::Varchar, 40},
    {"ODBCConnectStrBin", SqlType::Blob, 512},
    {"webflag", SqlType::Smallint},
};

// DATARESOURCE, after the common head
const SqlColumn kDataresource[] = {
    {"IRName", SqlType::Varchar, 80, true},
    {"fileType", SqlType::Varchar, 80, true},
    {"keyLoc", SqlType::Integer, 0, true},
    {"keyLen", SqlType::Integer, 0, true},
    {"recLen", SqlType::Integer, 0, true},
    {"pcbInd", SqlType::Integer, 0, true},
    {"maxSegLen", SqlType::Integer, 0, true},
    {"blockSize", SqlType::Integer, 0, true},
    {"created", SqlType::Timestamp},
    {"TypeofCreation", SqlType::Varchar, 90, true},
    {"password", SqlType::Varchar, 8, true},
    {"KVTTableNameSpace", SqlType::Varchar, 90, true},
    {"BinaryFlag", SqlType::Smallint},
    {"KSDSFlag", SqlType::Smallint},
    {"FirstLineNames", SqlType::Smallint},
    {"charDelm", SqlType::Varchar, 1, true},
    {"viewFlag", SqlType::Smallint},
    {"aliasFlag", SqlType::Smallint},
    {"largeSchemaName", SqlType::Varchar, 128, true},
    {"largeTableName", SqlType::Varchar, 255, true},
    {"persistentFlag", SqlType::Smallint},
    {"max_editions", SqlType::Integer},
    {"grantToPublic", SqlType::Smallint},
    {"LastColSeqNmCreate", SqlType::Integer},
    {"LastColSeqNmAlter", SqlType::Integer},
    {"createTarTab", SqlType::Smallint},
    {"PrimaryKeyNew", SqlType::Smallint},
    {"AutoGenCreateStmt", SqlType::Smallint},
    {"tableCreated", SqlType::Smallint},
    {"DIMENSION_TABLE", SqlType::Smallint},
    {"FACT_TABLE", SqlType::Smallint},
    {"CDTABLENAME", SqlType::Varchar, 128},
    {"CDTABLESCHEMA", SqlType::Varchar, 128},
    {"BEFORE_IMG_PREFIX", SqlType::Varchar, 4},
    {"REPL_ENABLED", SqlType::Smallint},
    {"KVTTableNameIndex", SqlType::Varchar, 90, true},
    {"INPARTTBSP", SqlType::Smallint},
    {"DBNAMEWGX", SqlType::Varchar, 8},
    {"highestStatus", SqlType::Integer, 0, true},
    {"dataImportFlag", SqlType::Smallint},
    {"dataImportId", SqlType::Integer},
    {"siteId", SqlType::Integer},
    {"createPrimaryKeyFlag", SqlType::Integer},
    {"createIndexFlag", SqlType::Integer},
    {"PkeyIndexName", SqlType::Varchar, 18},
    {"PkeyIndexOwner", SqlType::Varchar, 8},
    {"CaptureSchema", SqlType::Varchar, 30},
    {"ArchLevel", SqlType::Varchar, 4},
    {"fileRowCount", SqlType::Integer},
    {"decimalSymbol", SqlType::Varchar, 1},
};

// ATTRIBUTE, after the common head
const SqlColumn kAttribute[] = {
    {"IRName", SqlType::Varchar, 80, true},
    {"DRName", SqlType::Varchar, 80, true},
    {"nativeDataType", SqlType::Varchar, 40, true},
    {"ODBCDataType", SqlType::Varchar, 40, true},
    {"scale", SqlType::Integer, 0, true},
    {"precDigits", SqlType::Integer, 0, true},
    {"isText", SqlType::Integer, 0, true},
    {"isNull", SqlType::Integer, 0, true},
    {"offset", SqlType::Integer, 0, true},
    {"segLevel", SqlType::Integer, 0, true},
    {"elmntName", SqlType::Varchar, 8, true},
    {"uomType", SqlType::Integer, 0, true},
    {"uomValue", SqlType::Integer, 0, true},
    {"seqNo", SqlType::Integer, 0, true},
    {"transName", SqlType::Varchar, 80, true},
    {"largeDRSchemaName", SqlType::Varchar, 128, true},
    {"largeDRTableName", SqlType::Varchar, 255, true},
    {"largeName", SqlType::Varchar, 128, true},
    {"ordinalNo", SqlType::Integer, 0, true},
    {"COL_TYPE", SqlType::Varchar, 1},
    {"isEditionCol", SqlType::Integer, 0, true},
    {"COLLENGTH", SqlType::Integer, 0, true},
};

// CONVERSIONATTR, after the common head
const SqlColumn kConversionattr[] = {
    {"dataBaseType", SqlType::Varchar, 40, true},
    {"nativeType", SqlType::Varchar, 40, true},
    {"ODBCType", SqlType::Varchar, 40, true},
};

// MAP, after the common head
const SqlColumn kMap[] = {
    {"typeOfMap", SqlType::Varchar, 10, true},
    {"seqNo", SqlType::Integer, 0, true},
    {"BVName", SqlType::Varchar, 80, true},
    {"transName", SqlType::Varchar, 80},
    {"ATTR1FLAGS", SqlType::Integer},
    {"ATTR2FLAGS", SqlType::Integer},
    {"iAttrCRELName", SqlType::Varchar, 128},
};

// AGENTSITE, after the common head
const SqlColumn kAgentsite[] = {
    {"siteOS", SqlType::Integer},
    {"siteHostName", SqlType::Varchar, 200},
    {"siteUserId", SqlType::Varchar, 128},
    {"sitePassword", SqlType::Varchar, 14},
    {"ZQdefault", SqlType::Smallint},
    {"encrypted", SqlType::Smallint},
    {"BinarySitePassword", SqlType::Blob, 512},
    {"contact", SqlType::Varchar, 64},
    {"modulename", SqlType::Varchar, 254},
};

// ATTRIBUTELINK, after the common head
const SqlColumn kAttributelink[] = {
    {"Type", SqlType::Varchar, 40, true},
    {"OperatorExp", SqlType::Varchar, 1, true},
    {"useANDSep", SqlType::Smallint},
    {"orderNo", SqlType::Integer, 0, true},
    {"OperExp2", SqlType::Varchar, 10, true},
};

// SECURITYGROUP, after the common head
const SqlColumn kSecuritygroup[] = {
    {"ZQdefault", SqlType::Smallint},
    {"contact", SqlType::Varchar, 64},
};

// ZQUSER, after the common head
const SqlColumn kZquser[] = {
    {"userid", SqlType::Varchar, 128},
    {"password", SqlType::Varchar, 20},
    {"lockOutInd", SqlType::Integer},
    {"ZQdefault", SqlType::Smallint},
    {"encrypted", SqlType::Smallint},
    {"BinaryPassword", SqlType::Blob, 512},
    {"EmailAddress", SqlType::Varchar, 512},
    {"mailServer", SqlType::Varchar, 255},
    {"contact", SqlType::Varchar, 64},
};

// USERFUNCTION, after the common head
const SqlColumn kUserfunction[] = {
    {"filename", SqlType::Varchar, 40},
};

// PROGFUNC2, after the common head
const SqlColumn kProgfunc2[] = {
    {"programName", SqlType::Varchar, 240, true},
    {"funcName", SqlType::Varchar, 80, true},
    {"uniqueKey", SqlType::Varchar, 80, true},
    {"contact", SqlType::Varchar, 64, true},
    {"userid", SqlType::Varchar, 128, true},
    {"VBForm", SqlType::Varchar, 50, true},
    {"JQZDefined", SqlType::Integer, 0, true},
    {"beanClassName", SqlType::Varchar, 254, true},
};

// PROGPARM, after the common head
const SqlColumn kProgparm[] = {
    {"orderNo", SqlType::Integer},
    {"parmData", SqlType::Varchar, 240},
    {"ZQProgKey", SqlType::Integer},
    {"parmDataLong", SqlType::Varchar, 3000},
    {"parmDataType", SqlType::Varchar, 10},
    {"BinaryPassword", SqlType::Blob, 151},
    {"notifyCondition", SqlType::Integer},
};

// UDPGROUP, after the common head
const SqlColumn kUdpgroup[] = {
    {"ZQdefaultGroup", SqlType::Integer, 0, true},
    {"contact", SqlType::Varchar, 64},
    {"JQZDefined", SqlType::Integer, 0, true},
    {"icon", SqlType::Varchar, 10},
    {"groupType", SqlType::Integer, 0, true},
    {"orderNo", SqlType::Integer},
};

// PROGTYPE, after the common head
const SqlColumn kProgtype[] = {
    {"programType", SqlType::Varchar, 100},
    {"progNum", SqlType::Integer},
    {"delimiter", SqlType::Varchar, 100},
};

// KEY, after the common head
const SqlColumn kKey[] = {
    {"IRName", SqlType::Varchar, 80, true},
    {"DRName", SqlType::Varchar, 80, true},
    {"typeStr", SqlType::Char, 1, true},
    {"needsAlter", SqlType::Smallint},
    {"largeDRSchemaName", SqlType::Varchar, 128, true},
    {"largeDRTableName", SqlType::Varchar, 255, true},
};

// KEYMAP, after the common head
const SqlColumn kKeymap[] = {
    {"orderNo", SqlType::Integer},
};

// CALDATE, after the common head
const SqlColumn kCaldate[] = {
    {"specificDate", SqlType::Timestamp, 0, true},
};

// SUBJECT, after the common head
const SqlColumn kSubject[] = {
    {"contact", SqlType::Varchar, 64},
};

// FINDATTRKVT, after the common head
const SqlColumn kFindattrkvt[] = {
    {"columnName", SqlType::Varchar, 80, true},
    {"LogicalOper", SqlType::Smallint},
    {"qmdClass", SqlType::Varchar, 80, true},
    {"findIdentifier", SqlType::Integer, 0, true},
    {"orderNo", SqlType::Integer, 0, true},
    {"quotes", SqlType::Smallint},
};

// PROCESS, after the common head
const SqlColumn kProcess[] = {
    {"SubjectName", SqlType::Varchar, 80, true},
    {"contact", SqlType::Varchar, 64},
    {"processType", SqlType::Integer, 0, true},
    {"scheduleActivated", SqlType::Smallint, 0, true},
};

// BINARYDATA, without the common head
const SqlColumn kBinarydata[] = {
    {"name", SqlType::Char, 20, true},
    {"rztid", SqlType::Char, 10},
    {"seqno", SqlType::Smallint},
    {"data", SqlType::Blob, static_cast<int>(DIRBinary::kChunkBytes)},
};

// STARSCHEMA, after the common head
const SqlColumn kStarschema[] = {
    {"contact", SqlType::Varchar, 64},
    {"hostdbname", SqlType::Varchar, 110},
};

// OLAPCUBE, after the common head
const SqlColumn kOlapcube[] = {
    {"contact", SqlType::Varchar, 64},
};

// CORRELATION, after the common head
const SqlColumn kCorrelation[] = {
    {"correlationName", SqlType::Varchar, 128},
};

// ENUMTABLE, without the common head
const SqlColumn kEnumtable[] = {
    {"zqenumType", SqlType::Integer, 0, true},
    {"specificEnum", SqlType::Integer, 0, true},
    {"stringEquivalent", SqlType::Varchar, static_cast<int>(enumTable::kTextChars), true},
};

struct Layout {
    bool commonHead;
    std::span<const SqlColumn> columns;
};

// Runs a CREATE TABLE statement in the table space, where the back end has
// table spaces. An outcome whose SQL code is one of done counts as success.
ZQRC runCreate(ZQOdbcConnect& c, const ZQSTRING& sql, std::initializer_list<int> done) {
    const ZQRC rc = c.dialect().executeCreateTable(c, sql, kTableSpace);
    return countsAsDone(rc, done) ? ZQRC() : rc;
}

// ", column TYPE [NOT NULL]" for every column.
void appendColumns(const SqlDialect& d, std::span<const SqlColumn> columns, ZQSTRING& sql,
                   bool first) {
    for (const SqlColumn& column : columns) {
        if (!first) sql += u", ";
        sql += d.columnDefinition(column);
        first = false;
    }
}

// The name without the blanks a caller may have left around it.
ZQSTRING trimmed(const ZQSTRING& name) {
    const std::size_t first = name.find_first_not_of(u' ');
    if (first == ZQSTRING::npos) return ZQSTRING();
    return name.substr(first, name.find_last_not_of(u' ') - first + 1);
}

ZQRC tableStatement(const SqlDialect& d, const ZQSTRING& schema, const ZQSTRING& table,
                    const Layout& layout, ZQSTRING& sql) {
    ZQRC rc;
    if (layout.commonHead) {
        rc = createTableHeader(d, sql, table, schema);
    } else {
        ZQSTRING name;
        rc = d.qualify(schema, table, name);
        sql = "CREATE TABLE " + name + " (";
    }
    appendColumns(d, layout.columns, sql, !layout.commonHead);
    sql += u")";
    return rc;
}

// The procedure of every single-table function; an existing table is done.
ZQRC createLayout(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table,
                  const Layout& layout, std::initializer_list<int> done = {kSqlObjectExists}) {
    ZQSTRING sql;
    ZQRC rc = tableStatement(c.dialect(), schema, trimmed(table), layout, sql);
    if (rc == 0) rc = runCreate(c, sql, done);
    return rc;
}

using TableFunction = ZQRC (*)(ZQOdbcConnect&, const ZQSTRING&, const ZQSTRING&);
struct TableStep {
    TableFunction create;
    const char* name;
};

ZQRC createEach(ZQOdbcConnect& c, const ZQSTRING& schema, std::span<const TableStep> steps) {
    for (const TableStep& step : steps)
        if (ZQRC rc = step.create(c, schema, step.name); rc != 0) return rc;
    return ZQRC();
}

const TableStep kBaseTables[] = {
    {createRZTSTRINGSTable, "rztstrings"},   {createBVTable, "businessview"},
    {createBVAliasTable, "bvalias"},         {createBVSCHEDULETable, "bvschedule"},
    {createINFORESOURCETable, "inforesource"}, {createDATARESOURCETable, "dataresource"},
    {createATTRIBUTETable, "attribute"},     {createCONVERSIONATTRTable, "ConversionAttr"},
    {createMAPTable, "Map"},                 {createAGENTSITETable, "AGENTSITE"},
    {createATTRIBUTELINKTable, "ATTRIBUTELINK"}, {createSECURITYGROUPTable, "SECURITYGROUP"},
    {createZQUSERTable, "ZQUSER"},           {createUSERFUNCTIONTable, "USERFUNCTION"},
};

const TableStep kRelease3Tables[] = {
    {createPROGFUNC2Table, "PROGFUNC2"}, {createPROGPARMTable, "PROGPARM"},
    {createUDPGROUPTable, "UDPGROUP"},   {createPROGTYPETable, "PROGTYPE"},
    {createKEYTable, "KEY"},             {createKEYMAPTable, "KEYMAP"},
    {createCUSTCALTable, "CUSTCAL"},     {createCALDATETable, "CALDATE"},
    {createSUBJECTTable, "SUBJECT"},     {createFINDATTRKVTTable, "FindAttrKVT"},
};

const TableStep kRelease6Tables[] = {
    {createPROCESSTable, "PROCESS"},       {createBINARYDATATable, "BINARYDATA"},
    {createSTARSCHEMATable, "STARSCHEMA"}, {createOLAPCUBETable, "OLAPCUBE"},
    {createCORRELATIONTable, "CORRELATION"}, {createEnumTable, "enumTable"},
};

// Every metadata table of this release and the earlier ones, in drop order.
const char* const kDropOrder[] = {
    "rztstrings", "relationship", "businessview", "bvalias", "bvschedule", "inforesource",
    "DataResource", "Attribute", "ConversionAttr", "Map", "AgentSite", "AttributeLink",
    "ProgFunc", "ProgFunc2", "BVSecurity", "SecurityGroup", "ZQUser", "UserFunction",
    "ProgParm", "UDPGroup", "progType", "key", "keymap", "caldate", "custcal", "Subject",
    "FindAttrKVT", "Process", "BinaryData", "starschema", "olapcube", "correlation",
    "enumTable",
};

// The configuration row that tells which creation of the schema this is: the
// local time of the creation. The configuration writes on the process's
// shared connection and commits it.
ZQRC recordIdentity() {
    ZQConfiguration* config = ZQConfiguration::getInstance();
    ZQRC rc = config->setValueString(COMP_QMD, kIdentity, TimeStamp().toString(), "");
    if (rc != 0) return rc;
    // The configuration table outlives dropTables: a schema created again
    // finds the row of its earlier creation and takes the new time.
    rc = config->storeVariable(COMP_QMD, kIdentity);
    if (rc.GetSecondaryCode() == kSqlNoData) rc = config->storeNewVariable(COMP_QMD, kIdentity);
    return rc;
}

// Every insert of a new object draws its id from the allocator; an upgraded
// schema gets it here, and one that has it keeps it.
ZQRC createAllocator(ZQOdbcConnect& c, const ZQSTRING& schema) {
    ZQRC rc = createObjectIdAllocator(c, schema);
    return countsAsDone(rc, {kSqlObjectExists}) ? ZQRC() : rc;
}

// The schema of the catalog-history table: BXW, or on SQLite, where the
// control file is the whole database, the control schema.
ZQSTRING historySchema(const SqlDialect& d, const ZQSTRING& schema) {
    return d.kind() == SqlDialect::SQLite ? schema : ZQSTRING(kHistorySchema);
}

ZQRC createCatalogHistory(ZQOdbcConnect& c, const ZQSTRING& schema) {
    const SqlDialect& d = c.dialect();
    // Two set-ups creating the schema or the table at the same moment: the
    // one that waited learns of the other's row with a duplicate key.
    const std::initializer_list<int> done = {kSqlNoData, kSqlNothingChanged, kSqlObjectExists,
                                             kSqlDuplicateKey};
    if (d.kind() != SqlDialect::SQLite)
        if (ZQRC rc = c.openSchema(kHistorySchema); !countsAsDone(rc, done)) return rc;
    ZQSTRING sql;
    ZQRC rc = d.createTable(historySchema(d, schema), kHistoryTable,
                            {{"HISSEQ", SqlType::Timestamp, 0, true, false, true},
                             {"HISTYPE", SqlType::Integer, 0, true},
                             {"HISTAG", SqlType::LongVarchar}},
                            sql);
    if (rc == 0) rc = runCreate(c, sql, done);
    return rc;
}

// Readers of the catalog history are given access through the authorization
// name PUBLISH. SQLite knows no authorization names. On PostgreSQL the name
// is a role that the administrator may not have made: the tables stand, and
// the result is success with the warning flag and the refusal's texts.
ZQRC grantCatalogHistory(ZQOdbcConnect& c, const ZQSTRING& schema) {
    const SqlDialect& d = c.dialect();
    if (d.kind() == SqlDialect::SQLite) return ZQRC();
    ZQSTRING table;
    ZQRC rc = catalogHistoryTable(c, schema, table);
    if (rc == 0) rc = c.executeStmt("GRANT SELECT ON TABLE " + table + " TO PUBLISH", 0);
    if (countsAsDone(rc, {kSqlNoData, kSqlNothingChanged})) return ZQRC();
    if (d.kind() != SqlDialect::PostgreSQL || rc.GetSecondaryCode() != kSqlObjectNotFound)
        return rc;
    ZQRC warning;
    warning.SetWarning(1);
    warning.SetSQLState(rc.GetSQLState());
    warning.SetSystemMessage(rc.GetSystemMessage());
    warning.SetComment("createNewTablesR6: no authorization name PUBLISH; the grant was skipped");
    return warning;
}

}  // namespace

ZQRC createTableHeader(const SqlDialect& d, ZQSTRING& buffer, const ZQSTRING& table,
                       const ZQSTRING& schema) {
    ZQSTRING name;
    ZQRC rc = d.qualify(schema, table, name);
    buffer = "CREATE TABLE " + name + " (";
    appendColumns(d, kHead, buffer, true);
    return rc;
}

ZQRC createRZTSTRINGSTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {false, kRztstrings});
}
ZQRC createBVTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kBusinessview});
}
ZQRC createBVAliasTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, {}});
}
ZQRC createBVSCHEDULETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kBvschedule});
}
ZQRC createINFORESOURCETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kInforesource});
}
ZQRC createDATARESOURCETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kDataresource});
}
ZQRC createATTRIBUTETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kAttribute});
}
ZQRC createCONVERSIONATTRTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kConversionattr});
}
ZQRC createMAPTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kMap});
}
ZQRC createAGENTSITETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kAgentsite});
}
ZQRC createATTRIBUTELINKTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kAttributelink});
}
ZQRC createSECURITYGROUPTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kSecuritygroup});
}
ZQRC createZQUSERTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kZquser});
}
ZQRC createUSERFUNCTIONTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kUserfunction});
}
ZQRC createPROGFUNC2Table(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kProgfunc2});
}
ZQRC createPROGPARMTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kProgparm});
}
ZQRC createUDPGROUPTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kUdpgroup});
}
ZQRC createPROGTYPETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kProgtype});
}
ZQRC createKEYTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kKey});
}
ZQRC createKEYMAPTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kKeymap});
}
ZQRC createCUSTCALTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, {}});
}
ZQRC createCALDATETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kCaldate});
}
ZQRC createSUBJECTTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kSubject});
}
ZQRC createFINDATTRKVTTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kFindattrkvt});
}
ZQRC createPROCESSTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kProcess});
}
ZQRC createBINARYDATATable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {false, kBinarydata});
}
ZQRC createSTARSCHEMATable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kStarschema});
}
ZQRC createOLAPCUBETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kOlapcube});
}
ZQRC createCORRELATIONTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {true, kCorrelation});
}
ZQRC createEnumTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {false, kEnumtable});
}

ZQRC createRelationshipTable(ZQOdbcConnect& c, const ZQSTRING& schema) {
    return createLayout(c, schema, "relationship", {false, kRelationship}, {});
}

ZQRC createTables(ZQOdbcConnect& c, const ZQSTRING& schema) {
    QmdTrace trace("createTables");
    ZQRC rc = createRelationshipTable(c, schema);
    if (rc == 0) rc = createEach(c, schema, kBaseTables);
    if (rc == 0) rc = recordIdentity();
    if (rc == 0) rc = createNewTablesR3(c, schema);
    return rc;
}

ZQRC createNewTablesR3(ZQOdbcConnect& c, const ZQSTRING& schema) {
    QmdTrace trace("createNewTablesR3");
    ZQRC rc = createEach(c, schema, kRelease3Tables);
    if (rc == 0) rc = createNewTablesR6(c, schema);
    return rc;
}

ZQRC createNewTablesR6(ZQOdbcConnect& c, const ZQSTRING& schema) {
    QmdTrace trace("createNewTablesR6");
    ZQRC rc = createEach(c, schema, kRelease6Tables);
    if (rc == 0) rc = createAllocator(c, schema);
    if (rc == 0) rc = createCatalogHistory(c, schema);
    if (rc == 0) rc = grantCatalogHistory(c, schema);
    return rc;
}

ZQRC dropTables(ZQOdbcConnect& c, const ZQSTRING& schema) {
    QmdTrace trace("dropTables");
    for (const char* table : kDropOrder) {
        ZQSTRING sql;
        ZQRC rc = c.dialect().dropTable(schema, table, sql);
        if (rc == 0) rc = c.executeDrop(sql);
        if (rc != 0) return rc;
    }
    return dropObjectIdAllocator(c, schema);
}

ZQRC catalogHistoryTable(const ZQOdbcConnect& c, const ZQSTRING& schema, ZQSTRING& sql) {
    return c.dialect().qualify(historySchema(c.dialect(), schema), kHistoryTable, sql);
}
