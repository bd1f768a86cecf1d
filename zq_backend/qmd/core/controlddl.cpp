/*
 * Creates, extends and drops the tables of the control database from column lists held as
 * constants. A create function wraps its list in a Layout, createLayout turns that into the back
 * end's CREATE TABLE text and runs it, and SQL codes on an accepted list count as success.
 * createTables makes the relationship table, the base tables and the identity record, then calls
 * createNewTablesR3, which ends in createNewTablesR6; the two later functions can also be entered
 * directly to extend an older schema. The first failure ends the chain, and this code issues no
 * commit or rollback itself.
 */
#include "controlddl.h"

#include <sqlext.h>

#include <initializer_list>
#include <iterator>
#include <span>
#include <vector>

#include "DIRBinary.h"
#include "DIRString.h"
#include "TimeStamp.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "ddloutcome.h"
#include "enumTable.h"
#include "objectids.h"
#include "qmdtrace.h"
#include "sqlerrors.h"

namespace {

using qmd::countsAsDone;
using qmd::kSqlNothingChanged;

// The same constant names the schema that createCatalogHistory opens and the one that
// historySchema returns, so outside SQLite the table is created in, and later looked up in, the
// schema that was opened.
constexpr const char* kHistorySchema = "BXW";
constexpr const char* kHistoryTable = "HISTORY";
// The key of the creation time in the configuration. Under another key recordIdentity would no
// longer find the row of an existing database and would insert a second one beside it.
constexpr const char* kIdentity = "CONTROLDATABASEID";

// The columns that open every metadata table.
const SqlColumn kHead[] = {
    {.name = "rztid", .type = SqlType::Char, .length = 10, .notNull = true},
    {.name = "updated_by", .type = SqlType::Char, .length = 128, .notNull = true},
    {.name = "update_ts", .type = SqlType::Timestamp, .notNull = true},
    {.name = "name", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "short_description", .type = SqlType::Varchar, .length = 254},
};

// The own columns of each table. Binary texts (the engine's VARCHAR(n) FOR
// BIT DATA) are binary columns of n bytes.

// RELATIONSHIP, without the common head
const SqlColumn kRelationship[] = {
    {.name = "relation_name", .type = SqlType::Char, .length = 20, .notNull = true},
    {.name = "source_rztid", .type = SqlType::Char, .length = 10, .notNull = true},
    {.name = "target_rztid", .type = SqlType::Char, .length = 10, .notNull = true},
};

// RZTSTRINGS, without the common head
const SqlColumn kRztstrings[] = {
    {.name = "name", .type = SqlType::Char, .length = 20, .notNull = true},
    {.name = "rztid", .type = SqlType::Char, .length = 10},
    {.name = "seqno", .type = SqlType::Smallint},
    {.name = "text", .type = SqlType::Clob, .length = static_cast<int>(DIRString::kMaxBytes)},
};

// BUSINESSVIEW, after the common head
const SqlColumn kBusinessview[] = {
    {.name = "persistentFlag", .type = SqlType::Smallint},
    {.name = "status", .type = SqlType::Varchar, .length = 15, .notNull = true},
    {.name = "version", .type = SqlType::Smallint},
    {.name = "contact", .type = SqlType::Varchar, .length = 64},
    {.name = "max_editions", .type = SqlType::Integer, .notNull = true},
    {.name = "create_ts", .type = SqlType::Timestamp},
    {.name = "atomic_flag", .type = SqlType::Smallint},
    {.name = "extern_populated", .type = SqlType::Smallint},
    {.name = "must_have_data", .type = SqlType::Smallint},
    {.name = "by_req_schedule", .type = SqlType::Smallint},
    {.name = "AutoGenSelectStmt", .type = SqlType::Smallint},
    {.name = "grantToPublic", .type = SqlType::Smallint},
    {.name = "BVRetryIntrv", .type = SqlType::Integer},
    {.name = "BVRetryCount", .type = SqlType::Integer},
    {.name = "LastColSeqNmCreate", .type = SqlType::Integer},
    {.name = "LastColSeqNmAlter", .type = SqlType::Integer},
    {.name = "createTarTab", .type = SqlType::Smallint},
    {.name = "bvType", .type = SqlType::Integer, .notNull = true},
    {.name = "sqlwarning", .type = SqlType::Integer, .notNull = true},
    {.name = "selectDistinct", .type = SqlType::Smallint},
    {.name = "groupBy", .type = SqlType::Smallint},
    {.name = "having", .type = SqlType::Smallint},
    {.name = "EUIJoinXY", .type = SqlType::Varchar, .length = 254},
    {.name = "AutoGenCreateStmt", .type = SqlType::Smallint},
    {.name = "PrimaryKeyNew", .type = SqlType::Smallint},
    {.name = "ForeignKeyNew", .type = SqlType::Smallint},
    {.name = "commitDelete", .type = SqlType::Smallint},
    {.name = "commitRowCount", .type = SqlType::Integer},
    {.name = "populationType", .type = SqlType::Integer, .notNull = true},
    {.name = "ProgFuncid", .type = SqlType::Char, .length = 10},
    {.name = "schedulesFlag", .type = SqlType::Smallint},
    {.name = "multiDRLinkFlag", .type = SqlType::Smallint},
    {.name = "userGenUpdateStmt", .type = SqlType::Smallint},
    {.name = "tracelevel", .type = SqlType::Smallint},
    {.name = "enabletrace", .type = SqlType::Smallint},
    {.name = "dependencyFlag", .type = SqlType::Smallint},
};

// BVSCHEDULE, after the common head
const SqlColumn kBvschedule[] = {
    {.name = "schedType", .type = SqlType::Integer},
    {.name = "second", .type = SqlType::Integer},
    {.name = "minute", .type = SqlType::Integer},
    {.name = "hour", .type = SqlType::Integer},
    {.name = "dayOfWeek", .type = SqlType::Integer},
    {.name = "dayOfMonth", .type = SqlType::Integer},
    {.name = "monthOfYear", .type = SqlType::Integer},
    {.name = "year", .type = SqlType::Integer},
    {.name = "frequencyType", .type = SqlType::Integer},
    {.name = "datesInMonth", .type = SqlType::Integer},
    {.name = "daysInMonth", .type = SqlType::Integer},
    {.name = "endDateDay", .type = SqlType::Integer},
    {.name = "endDateMonth", .type = SqlType::Integer},
    {.name = "endDateYear", .type = SqlType::Integer},
};

// INFORESOURCE, after the common head
const SqlColumn kInforesource[] = {
    {.name = "dbName", .type = SqlType::Varchar, .length = 40, .notNull = true},
    {.name = "dbType", .type = SqlType::Varchar, .length = 40, .notNull = true},
    {.name = "subdbType", .type = SqlType::Varchar, .length = 40, .notNull = true},
    {.name = "userid", .type = SqlType::Varchar, .length = 128, .notNull = true},
    {.name = "password", .type = SqlType::Varchar, .length = 14, .notNull = true},
    {.name = "isWarehouse", .type = SqlType::Smallint},
    {.name = "defaultRetryIntrv", .type = SqlType::Integer, .notNull = true},
    {.name = "defaultRetryCount", .type = SqlType::Integer, .notNull = true},
    {.name = "contact", .type = SqlType::Varchar, .length = 64},
    {.name = "location", .type = SqlType::Varchar, .length = 64},
    {.name = "useODBCConnectStr", .type = SqlType::Smallint},
    {.name = "ODBCConnectString", .type = SqlType::Varchar, .length = 254},
    {.name = "LUName", .type = SqlType::Varchar, .length = 8},
    {.name = "PartnerName", .type = SqlType::Varchar, .length = 8},
    {.name = "codePage", .type = SqlType::Integer},
    {.name = "HighLevelQualifier", .type = SqlType::Varchar, .length = 64},
    {.name = "mountString", .type = SqlType::Varchar, .length = 254},
    {.name = "serverName", .type = SqlType::Varchar, .length = 64},
    {.name = "serverAttribute", .type = SqlType::Varchar, .length = 64},
    {.name = "hostName", .type = SqlType::Varchar, .length = 64},
    {.name = "preAccCmd", .type = SqlType::Varchar, .length = 64},
    {.name = "postAccCmd", .type = SqlType::Varchar, .length = 64},
    {.name = "localCommand", .type = SqlType::Varchar, .length = 64},
    {.name = "encrypted", .type = SqlType::Smallint},
    {.name = "BinaryPassword", .type = SqlType::Blob, .length = 513},
    {.name = "dbVersion", .type = SqlType::Varchar, .length = 128},
    {.name = "DBMSSERVERNAME", .type = SqlType::Varchar, .length = 128},
    {.name = "DELIMITER", .type = SqlType::Char, .length = 1},
    {.name = "transRegistered", .type = SqlType::Smallint},
    {.name = "transFenced", .type = SqlType::Smallint},
    {.name = "webURL", .type = SqlType::Varchar, .length = 128},
    {.name = "webHostName", .type = SqlType::Varchar, .length = 128},
    {.name = "webUserid", .type = SqlType::Varchar, .length = 128},
    {.name = "webPassword", .type = SqlType::Blob, .length = 258},  // the enciphered form of 128 bytes
    {.name = "webPort", .type = SqlType::Varchar, .length = 5},
    {.name = "webSiteid", .type = SqlType::Varchar, .length = 128},
    {.name = "realdbType", .type = SqlType::Varchar, .length = 40},
    {.name = "ODBCConnectStrBin", .type = SqlType::Blob, .length = 512},
    {.name = "webflag", .type = SqlType::Smallint},
};

// DATARESOURCE, after the common head
const SqlColumn kDataresource[] = {
    {.name = "IRName", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "fileType", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "keyLoc", .type = SqlType::Integer, .notNull = true},
    {.name = "keyLen", .type = SqlType::Integer, .notNull = true},
    {.name = "recLen", .type = SqlType::Integer, .notNull = true},
    {.name = "pcbInd", .type = SqlType::Integer, .notNull = true},
    {.name = "maxSegLen", .type = SqlType::Integer, .notNull = true},
    {.name = "blockSize", .type = SqlType::Integer, .notNull = true},
    {.name = "created", .type = SqlType::Timestamp},
    {.name = "TypeofCreation", .type = SqlType::Varchar, .length = 90, .notNull = true},
    {.name = "password", .type = SqlType::Varchar, .length = 8, .notNull = true},
    {.name = "KVTTableNameSpace", .type = SqlType::Varchar, .length = 90, .notNull = true},
    {.name = "BinaryFlag", .type = SqlType::Smallint},
    {.name = "KSDSFlag", .type = SqlType::Smallint},
    {.name = "FirstLineNames", .type = SqlType::Smallint},
    {.name = "charDelm", .type = SqlType::Varchar, .length = 1, .notNull = true},
    {.name = "viewFlag", .type = SqlType::Smallint},
    {.name = "aliasFlag", .type = SqlType::Smallint},
    {.name = "largeSchemaName", .type = SqlType::Varchar, .length = 128, .notNull = true},
    {.name = "largeTableName", .type = SqlType::Varchar, .length = 255, .notNull = true},
    {.name = "persistentFlag", .type = SqlType::Smallint},
    {.name = "max_editions", .type = SqlType::Integer},
    {.name = "grantToPublic", .type = SqlType::Smallint},
    {.name = "LastColSeqNmCreate", .type = SqlType::Integer},
    {.name = "LastColSeqNmAlter", .type = SqlType::Integer},
    {.name = "createTarTab", .type = SqlType::Smallint},
    {.name = "PrimaryKeyNew", .type = SqlType::Smallint},
    {.name = "AutoGenCreateStmt", .type = SqlType::Smallint},
    {.name = "tableCreated", .type = SqlType::Smallint},
    {.name = "DIMENSION_TABLE", .type = SqlType::Smallint},
    {.name = "FACT_TABLE", .type = SqlType::Smallint},
    {.name = "CDTABLENAME", .type = SqlType::Varchar, .length = 128},
    {.name = "CDTABLESCHEMA", .type = SqlType::Varchar, .length = 128},
    {.name = "BEFORE_IMG_PREFIX", .type = SqlType::Varchar, .length = 4},
    {.name = "REPL_ENABLED", .type = SqlType::Smallint},
    {.name = "KVTTableNameIndex", .type = SqlType::Varchar, .length = 90, .notNull = true},
    {.name = "INPARTTBSP", .type = SqlType::Smallint},
    {.name = "DBNAMEWGX", .type = SqlType::Varchar, .length = 8},
    {.name = "highestStatus", .type = SqlType::Integer, .notNull = true},
    {.name = "dataImportFlag", .type = SqlType::Smallint},
    {.name = "dataImportId", .type = SqlType::Integer},
    {.name = "siteId", .type = SqlType::Integer},
    {.name = "createPrimaryKeyFlag", .type = SqlType::Integer},
    {.name = "createIndexFlag", .type = SqlType::Integer},
    {.name = "PkeyIndexName", .type = SqlType::Varchar, .length = 18},
    {.name = "PkeyIndexOwner", .type = SqlType::Varchar, .length = 8},
    {.name = "CaptureSchema", .type = SqlType::Varchar, .length = 30},
    {.name = "ArchLevel", .type = SqlType::Varchar, .length = 4},
    {.name = "fileRowCount", .type = SqlType::Integer},
    {.name = "decimalSymbol", .type = SqlType::Varchar, .length = 1},
};

// ATTRIBUTE, after the common head
const SqlColumn kAttribute[] = {
    {.name = "IRName", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "DRName", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "nativeDataType", .type = SqlType::Varchar, .length = 40, .notNull = true},
    {.name = "ODBCDataType", .type = SqlType::Varchar, .length = 40, .notNull = true},
    {.name = "scale", .type = SqlType::Integer, .notNull = true},
    {.name = "precDigits", .type = SqlType::Integer, .notNull = true},
    {.name = "isText", .type = SqlType::Integer, .notNull = true},
    {.name = "isNull", .type = SqlType::Integer, .notNull = true},
    {.name = "offset", .type = SqlType::Integer, .notNull = true},
    {.name = "segLevel", .type = SqlType::Integer, .notNull = true},
    {.name = "elmntName", .type = SqlType::Varchar, .length = 8, .notNull = true},
    {.name = "uomType", .type = SqlType::Integer, .notNull = true},
    {.name = "uomValue", .type = SqlType::Integer, .notNull = true},
    {.name = "seqNo", .type = SqlType::Integer, .notNull = true},
    {.name = "transName", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "largeDRSchemaName", .type = SqlType::Varchar, .length = 128, .notNull = true},
    {.name = "largeDRTableName", .type = SqlType::Varchar, .length = 255, .notNull = true},
    {.name = "largeName", .type = SqlType::Varchar, .length = 128, .notNull = true},
    {.name = "ordinalNo", .type = SqlType::Integer, .notNull = true},
    {.name = "COL_TYPE", .type = SqlType::Varchar, .length = 1},
    {.name = "isEditionCol", .type = SqlType::Integer, .notNull = true},
    {.name = "COLLENGTH", .type = SqlType::Integer, .notNull = true},
};

// CONVERSIONATTR, after the common head
const SqlColumn kConversionattr[] = {
    {.name = "dataBaseType", .type = SqlType::Varchar, .length = 40, .notNull = true},
    {.name = "nativeType", .type = SqlType::Varchar, .length = 40, .notNull = true},
    {.name = "ODBCType", .type = SqlType::Varchar, .length = 40, .notNull = true},
};

// MAP, after the common head
const SqlColumn kMap[] = {
    {.name = "typeOfMap", .type = SqlType::Varchar, .length = 10, .notNull = true},
    {.name = "seqNo", .type = SqlType::Integer, .notNull = true},
    {.name = "BVName", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "transName", .type = SqlType::Varchar, .length = 80},
    {.name = "ATTR1FLAGS", .type = SqlType::Integer},
    {.name = "ATTR2FLAGS", .type = SqlType::Integer},
    {.name = "iAttrCRELName", .type = SqlType::Varchar, .length = 128},
};

// AGENTSITE, after the common head
const SqlColumn kAgentsite[] = {
    {.name = "siteOS", .type = SqlType::Integer},
    {.name = "siteHostName", .type = SqlType::Varchar, .length = 200},
    {.name = "siteUserId", .type = SqlType::Varchar, .length = 128},
    {.name = "sitePassword", .type = SqlType::Varchar, .length = 14},
    {.name = "ZQdefault", .type = SqlType::Smallint},
    {.name = "encrypted", .type = SqlType::Smallint},
    {.name = "BinarySitePassword", .type = SqlType::Blob, .length = 512},
    {.name = "contact", .type = SqlType::Varchar, .length = 64},
    {.name = "modulename", .type = SqlType::Varchar, .length = 254},
};

// ATTRIBUTELINK, after the common head
const SqlColumn kAttributelink[] = {
    {.name = "Type", .type = SqlType::Varchar, .length = 40, .notNull = true},
    {.name = "OperatorExp", .type = SqlType::Varchar, .length = 1, .notNull = true},
    {.name = "useANDSep", .type = SqlType::Smallint},
    {.name = "orderNo", .type = SqlType::Integer, .notNull = true},
    {.name = "OperExp2", .type = SqlType::Varchar, .length = 10, .notNull = true},
};

// SECURITYGROUP, after the common head
const SqlColumn kSecuritygroup[] = {
    {.name = "ZQdefault", .type = SqlType::Smallint},
    {.name = "contact", .type = SqlType::Varchar, .length = 64},
};

// ZQUSER, after the common head
const SqlColumn kZquser[] = {
    {.name = "userid", .type = SqlType::Varchar, .length = 128},
    {.name = "password", .type = SqlType::Varchar, .length = 20},
    {.name = "lockOutInd", .type = SqlType::Integer},
    {.name = "ZQdefault", .type = SqlType::Smallint},
    {.name = "encrypted", .type = SqlType::Smallint},
    {.name = "BinaryPassword", .type = SqlType::Blob, .length = 512},
    {.name = "EmailAddress", .type = SqlType::Varchar, .length = 512},
    {.name = "mailServer", .type = SqlType::Varchar, .length = 255},
    {.name = "contact", .type = SqlType::Varchar, .length = 64},
};

// USERFUNCTION, after the common head
const SqlColumn kUserfunction[] = {
    {.name = "filename", .type = SqlType::Varchar, .length = 40},
};

// BVSECURITY, after the common head: the flags of a step security link.
const SqlColumn kBvsecurity[] = {
    {.name = "AESviewAuthority", .type = SqlType::Integer},
    {.name = "readAuthority", .type = SqlType::Integer},
    {.name = "updateAuthority", .type = SqlType::Integer},
};

// PROGFUNC2, after the common head
const SqlColumn kProgfunc2[] = {
    {.name = "programName", .type = SqlType::Varchar, .length = 240, .notNull = true},
    {.name = "funcName", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "uniqueKey", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "contact", .type = SqlType::Varchar, .length = 64, .notNull = true},
    {.name = "userid", .type = SqlType::Varchar, .length = 128, .notNull = true},
    {.name = "VBForm", .type = SqlType::Varchar, .length = 50, .notNull = true},
    {.name = "JQZDefined", .type = SqlType::Integer, .notNull = true},
    {.name = "beanClassName", .type = SqlType::Varchar, .length = 254, .notNull = true},
};

// PROGPARM, after the common head
const SqlColumn kProgparm[] = {
    {.name = "orderNo", .type = SqlType::Integer},
    {.name = "parmData", .type = SqlType::Varchar, .length = 240},
    {.name = "ZQProgKey", .type = SqlType::Integer},
    {.name = "parmDataLong", .type = SqlType::Varchar, .length = 3000},
    {.name = "parmDataType", .type = SqlType::Varchar, .length = 10},
    {.name = "BinaryPassword", .type = SqlType::Blob, .length = 151},
    {.name = "notifyCondition", .type = SqlType::Integer},
};

// UDPGROUP, after the common head
const SqlColumn kUdpgroup[] = {
    {.name = "ZQdefaultGroup", .type = SqlType::Integer, .notNull = true},
    {.name = "contact", .type = SqlType::Varchar, .length = 64},
    {.name = "JQZDefined", .type = SqlType::Integer, .notNull = true},
    {.name = "icon", .type = SqlType::Varchar, .length = 10},
    {.name = "groupType", .type = SqlType::Integer, .notNull = true},
    {.name = "orderNo", .type = SqlType::Integer},
};

// PROGTYPE, after the common head
const SqlColumn kProgtype[] = {
    {.name = "programType", .type = SqlType::Varchar, .length = 100},
    {.name = "progNum", .type = SqlType::Integer},
    {.name = "delimiter", .type = SqlType::Varchar, .length = 100},
};

// KEY, after the common head
const SqlColumn kKey[] = {
    {.name = "IRName", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "DRName", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "typeStr", .type = SqlType::Char, .length = 1, .notNull = true},
    {.name = "needsAlter", .type = SqlType::Smallint},
    {.name = "largeDRSchemaName", .type = SqlType::Varchar, .length = 128, .notNull = true},
    {.name = "largeDRTableName", .type = SqlType::Varchar, .length = 255, .notNull = true},
};

// KEYMAP, after the common head
const SqlColumn kKeymap[] = {
    {.name = "orderNo", .type = SqlType::Integer},
};

// CALDATE, after the common head
const SqlColumn kCaldate[] = {
    {.name = "specificDate", .type = SqlType::Timestamp, .notNull = true},
};

// SUBJECT, after the common head
const SqlColumn kSubject[] = {
    {.name = "contact", .type = SqlType::Varchar, .length = 64},
};

// FINDATTRKVT, after the common head
const SqlColumn kFindattrkvt[] = {
    {.name = "columnName", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "LogicalOper", .type = SqlType::Smallint},
    {.name = "qmdClass", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "findIdentifier", .type = SqlType::Integer, .notNull = true},
    {.name = "orderNo", .type = SqlType::Integer, .notNull = true},
    {.name = "quotes", .type = SqlType::Smallint},
};

// PROCESS, after the common head
const SqlColumn kProcess[] = {
    {.name = "SubjectName", .type = SqlType::Varchar, .length = 80, .notNull = true},
    {.name = "contact", .type = SqlType::Varchar, .length = 64},
    {.name = "processType", .type = SqlType::Integer, .notNull = true},
    {.name = "scheduleActivated", .type = SqlType::Smallint, .notNull = true},
};

// BINARYDATA, without the common head
const SqlColumn kBinarydata[] = {
    {.name = "name", .type = SqlType::Char, .length = 20, .notNull = true},
    {.name = "rztid", .type = SqlType::Char, .length = 10},
    {.name = "seqno", .type = SqlType::Smallint},
    {.name = "data", .type = SqlType::Blob, .length = static_cast<int>(DIRBinary::kChunkBytes)},
};

// STARSCHEMA, after the common head
const SqlColumn kStarschema[] = {
    {.name = "contact", .type = SqlType::Varchar, .length = 64},
    {.name = "hostdbname", .type = SqlType::Varchar, .length = 110},
};

// OLAPCUBE, after the common head
const SqlColumn kOlapcube[] = {
    {.name = "contact", .type = SqlType::Varchar, .length = 64},
};

// CORRELATION, after the common head
const SqlColumn kCorrelation[] = {
    {.name = "correlationName", .type = SqlType::Varchar, .length = 128},
};

// ENUMTABLE, without the common head
const SqlColumn kEnumtable[] = {
    {.name = "zqenumType", .type = SqlType::Integer, .notNull = true},
    {.name = "specificEnum", .type = SqlType::Integer, .notNull = true},
    {.name = "stringEquivalent",
     .type = SqlType::Varchar,
     .length = static_cast<int>(enumTable::kTextChars),
     .notNull = true},
};

// The columns of a table: its own, after the common head where it has it.
struct Layout {
    // When this is true the table starts with the five columns of kHead, and columns holds only
    // what follows them. A list with a name or rztid column of its own must leave it false,
    // because a table cannot have two columns of one name.
    bool commonHead = false;
    // A view, not a copy: the array behind it has to live as long as the Layout, which the
    // constant arrays above do. An empty view with commonHead set is a valid table made of the
    // head alone, as for bvalias and custcal.
    std::span<const SqlColumn> columns = {};
};

// Runs a CREATE TABLE statement (in the table space, where the back end has
// table spaces). An outcome whose SQL code is one of done counts as success.
ZQRC runCreate(ZQOdbcConnect& c, const ZQSTRING& sql, std::initializer_list<int> done) {
    // An accepted code is replaced by a fresh result, so callers that test for 0 go on as after a
    // real creation and cannot tell the two apart. Any other failure is passed up unchanged with
    // its SQL code and texts. With an empty list no failure code is accepted, which is how
    // createRelationshipTable uses it.
    const ZQRC rc = c.executeCreateTable(sql);
    return countsAsDone(rc, done) ? ZQRC() : rc;
}

// The name without the blanks a caller may have left around it.
ZQSTRING trimmed(const ZQSTRING& name) {
    // For a name of two blanks, KEY and one blank, first is 2 and the last character that is no
    // blank is at 4, so 4 - 2 + 1 = 3 characters are taken. A name that is empty or all blanks
    // returns early, which keeps npos out of that arithmetic. Only the blank character is cut;
    // tabs and blanks inside the name stay.
    const std::size_t first = name.find_first_not_of(u' ');
    if (first == ZQSTRING::npos) return ZQSTRING();
    return name.substr(first, name.find_last_not_of(u' ') - first + 1);
}

// Both branches end in the dialect's createTable. The head is added in metadataTableStatement and
// not here, so callers of that public function get the same opening columns as the tables made
// through a Layout.
ZQRC tableStatement(const SqlDialect& d, const ZQSTRING& schema, const ZQSTRING& table,
                    const Layout& layout, ZQSTRING& sql) {
    if (layout.commonHead) return metadataTableStatement(d, schema, table, layout.columns, sql);
    return d.createTable(schema, table, layout.columns, sql);
}

// The procedure of every single-table function; an existing table is done.
ZQRC createLayout(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table,
                  const Layout& layout, std::initializer_list<int> done = {kSqlObjectExists}) {
    // Only the table name is trimmed; the schema is passed on as given. If the text cannot be
    // built, nothing is executed. A table that already exists is accepted by its name alone,
    // without comparing columns, so a column added to one of the lists above reaches newly created
    // tables only and needs an ALTER elsewhere for the old ones.
    ZQSTRING sql;
    ZQRC rc = tableStatement(c.dialect(), schema, trimmed(table), layout, sql);
    if (rc == 0) rc = runCreate(c, sql, done);
    return rc;
}

using TableFunction = ZQRC (*)(ZQOdbcConnect&, const ZQSTRING&, const ZQSTRING&);
// Pairs a create function with the table name it is called with, since those functions take the
// name from outside. createRelationshipTable has no table parameter and so does not fit
// TableFunction; createTables calls it on its own. A table added to a step list also belongs in
// kDropOrder, or dropTables leaves it behind, and in kIdTables if its rows carry ids of their own.
struct TableStep {
    TableFunction create;
    const char* name;
};

// Runs the steps in list order and stops at the first failure, leaving the tables made so far. The
// steps used here all accept an existing table, so a second run passes over those and continues
// with the one that failed.
ZQRC createEach(ZQOdbcConnect& c, const ZQSTRING& schema, std::span<const TableStep> steps) {
    for (const TableStep& step : steps)
        if (ZQRC rc = step.create(c, schema, step.name); rc != 0) return rc;
    return ZQRC();
}

// Reached only through createTables. A table added here never gets to a schema that is extended
// through createNewTablesR3 or createNewTablesR6, so a table meant for existing databases has to
// go into a later list.
const TableStep kBaseTables[] = {
    {.create = createRZTSTRINGSTable, .name = "rztstrings"},
    {.create = createBVTable, .name = "businessview"},
    {.create = createBVAliasTable, .name = "bvalias"},
    {.create = createBVSCHEDULETable, .name = "bvschedule"},
    {.create = createINFORESOURCETable, .name = "inforesource"},
    {.create = createDATARESOURCETable, .name = "dataresource"},
    {.create = createATTRIBUTETable, .name = "attribute"},
    {.create = createCONVERSIONATTRTable, .name = "ConversionAttr"},
    {.create = createMAPTable, .name = "Map"},
    {.create = createAGENTSITETable, .name = "AGENTSITE"},
    {.create = createATTRIBUTELINKTable, .name = "ATTRIBUTELINK"},
    {.create = createSECURITYGROUPTable, .name = "SECURITYGROUP"},
    {.create = createZQUSERTable, .name = "ZQUSER"},
    {.create = createUSERFUNCTIONTable, .name = "USERFUNCTION"},
};

// Runs for a new schema and for one extended through createNewTablesR3, but not when
// createNewTablesR6 is called directly. The entries are independent CREATE TABLE statements
// without foreign keys in their column lists, so their order carries no dependency.
const TableStep kRelease3Tables[] = {
    {.create = createPROGFUNC2Table, .name = "PROGFUNC2"},
    {.create = createPROGPARMTable, .name = "PROGPARM"},
    {.create = createUDPGROUPTable, .name = "UDPGROUP"},
    {.create = createPROGTYPETable, .name = "PROGTYPE"},
    {.create = createKEYTable, .name = "KEY"},
    {.create = createKEYMAPTable, .name = "KEYMAP"},
    {.create = createCUSTCALTable, .name = "CUSTCAL"},
    {.create = createCALDATETable, .name = "CALDATE"},
    {.create = createSUBJECTTable, .name = "SUBJECT"},
    {.create = createFINDATTRKVTTable, .name = "FindAttrKVT"},
};

// All three entry points come through this list, which makes it the one place where a new table
// reaches both new and older schemas. BINARYDATA and enumTable have no common head; the other
// entries do, and their tables are therefore named in kIdTables as well.
const TableStep kRelease6Tables[] = {
    {.create = createPROCESSTable, .name = "PROCESS"},
    {.create = createBINARYDATATable, .name = "BINARYDATA"},
    {.create = createSTARSCHEMATable, .name = "STARSCHEMA"},
    {.create = createOLAPCUBETable, .name = "OLAPCUBE"},
    {.create = createCORRELATIONTable, .name = "CORRELATION"},
    {.create = createEnumTable, .name = "enumTable"},
    {.create = createBVSECURITYTable, .name = "BVSecurity"},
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

bool sameName(const ZQSTRING& a, const ZQSTRING& b) {
    // The comparison works on folded copies because toLower changes the string it is called on,
    // and the arguments are constant. It makes DataResource and dataresource the same table, which
    // matters because the lists in this code spell the names in different cases.
    ZQSTRING x(a), y(b);
    x.toLower();
    y.toLower();
    return x == y;
}

// The configuration row that tells which creation of the schema this is: the
// local time of the creation. The configuration writes on the process's
// shared connection and commits it.
ZQRC recordIdentity() {
    ZQConfiguration* config = ZQConfiguration::getInstance();
    // The value must be set before the store calls below: they are given only the component and
    // the key, so the time they write is the one set here. Update and insert thus work with one
    // and the same creation time.
    ZQRC rc = config->setValueString(COMP_QMD, kIdentity, TimeStamp().toString(), "");
    if (rc != 0) return rc;
    // The configuration table outlives dropTables: a schema created again
    // finds the row of its earlier creation and takes the new time.
    rc = config->storeVariable(COMP_QMD, kIdentity);
    // Only the no-data code leads to the insert, as it means that the update found no row. Any
    // other result, success or failure, is returned as it is, so a real error is not covered up by
    // the outcome of a second statement.
    if (rc.GetSecondaryCode() == kSqlNoData) rc = config->storeNewVariable(COMP_QMD, kIdentity);
    return rc;
}

// The tables whose rows carry an object id of their own, those of older
// releases (ProgFunc) included.
const char* const kIdTables[] = {
    "businessview", "bvalias", "bvschedule", "inforesource", "DataResource", "Attribute",
    "ConversionAttr", "Map", "AgentSite", "AttributeLink", "ProgFunc", "ProgFunc2", "BVSecurity",
    "SecurityGroup", "ZQUser", "UserFunction", "ProgParm", "UDPGroup", "progType", "key", "keymap",
    "caldate", "custcal", "Subject", "FindAttrKVT", "Process", "starschema", "olapcube", "correlation",
};

// The highest number (the leading digits) of the ids that the table holds;
// 0 when none begins with a digit.
ZQRC highestStoredId(ZQOdbcConnect& c, const ZQSTRING& table, unsigned long long& highest) {
    // highest is both input and output: the caller passes the maximum of the tables read so far,
    // and this function raises it or leaves it alone. On a failure or an empty table it stays
    // unchanged, so one variable can be carried through a whole list of tables.
    qmd::Statement query(c);
    // One byte more than an id, for the terminator that the driver writes after character data.
    // The zero fill also gives the digit loop below an end in every case.
    char value[DIRId::kLength + 1] = {};
    SQLLEN indicator = 0;
    // The ids are compared as text. With a fixed width and leading zeros the text order of digits
    // is also the number order, as 0000000099 comes before 0000000100, so max gives the highest
    // number without a cast. The range keeps ids that begin with a letter from winning the max and
    // hiding the numeric ones.
    ZQRC rc = query.prepare("SELECT max(rztid) FROM " + table +
                            " WHERE rztid >= '0000000000' AND rztid <= '9999999999'" +
                            c.dialect().readOnlyClause());
    if (rc == 0) rc = query.bindCol(1, SQL_C_CHAR, value, sizeof value, &indicator);
    // max over no rows still gives one row, with NULL in it, so an empty table shows in the
    // indicator and not in the fetch count. In that case rc is 0 and the function ends as a
    // success without touching highest. A failed prepare, bind or fetch leaves here with its own
    // code, which skipStoredIds then judges.
    if (rc != 0 || query.fetch(rc) != 1 || indicator == SQL_NULL_DATA) return rc;
    unsigned long long number = 0;
    // The value 0000004711 becomes 4711. Reading stops at the first character that is no digit, so
    // trailing blanks or letters do not count: 0000000012 and 000000012A both give 12. Ten digits
    // go up to 9999999999, which is more than 32 bits hold, hence the wide type.
    for (const char* p = value; *p >= '0' && *p <= '9'; ++p) number = number * 10 + (*p - '0');
    // Compared and not assigned, because an earlier table may already have given a higher number.
    if (number > highest) highest = number;
    return ZQRC();
}

// An allocator made for a database that holds rows (an upgrade) starts past
// every id stored without it, so that no new object meets an old id.
ZQRC skipStoredIds(ZQOdbcConnect& c, const ZQSTRING& schema) {
    // Starts at 0, so a database without numeric ids passes 1 to advanceObjectIds. If one table's
    // highest id is 4711 and another's is 90, the value passed is 4712, whatever the order of the
    // tables.
    unsigned long long highest = 0;
    for (const char* name : kIdTables) {
        ZQSTRING table;
        ZQRC rc = c.dialect().qualify(schema, name, table);
        // A name that cannot be qualified skips the query and keeps its failure. rc belongs to one
        // turn of the loop, so a tolerated missing table or column is forgotten before the next
        // name is tried, and the maximum found so far is kept. Any other failure ends the scan
        // before the allocator is moved, because a maximum over only some of the tables could be
        // too low.
        if (rc == 0) rc = highestStoredId(c, table, highest);
        // A table of no release here, or one that holds no ids (taken as it is).
        if (rc != 0 && rc.GetSecondaryCode() != kSqlObjectNotFound && rc.GetSecondaryCode() != kSqlColumnNotFound)
            return rc;
    }
    // One past the highest id, since that id itself is in use.
    return advanceObjectIds(c, schema, highest + 1);
}

// Every insert of a new object draws its id from the allocator; an upgraded
// schema gets it here, and one that has it keeps it.
ZQRC createAllocator(ZQOdbcConnect& c, const ZQSTRING& schema) {
    // The scan runs only for an allocator that was created just now. One that exists has been
    // counting already and is left where it stands, without reading the tables again. A failure of
    // the scan has to reach the caller even though the allocator was created: a later run that
    // finds the allocator in place takes the other branch and does not move it.
    ZQRC rc = createObjectIdAllocator(c, schema);
    if (rc == 0) return skipStoredIds(c, schema);
    return countsAsDone(rc, {kSqlObjectExists}) ? ZQRC() : rc;
}

// The schema of the catalog-history table: BXW, or on SQLite, where the
// control file is the whole database, the control schema.
ZQSTRING historySchema(const SqlDialect& d, const ZQSTRING& schema) {
    // Creating the table and naming it in catalogHistoryTable both go through this function. A
    // change to the rule for one back end therefore applies to both, and the grant cannot name a
    // different table from the one created.
    return d.kind() == SqlDialect::SQLite ? schema : ZQSTRING(kHistorySchema);
}

ZQRC createCatalogHistory(ZQOdbcConnect& c, const ZQSTRING& schema) {
    const SqlDialect& d = c.dialect();
    // Two set-ups creating the schema or the table at the same moment: the
    // one that waited learns of the other's row with a duplicate key.
    const std::initializer_list<int> done = {kSqlNoData, kSqlNothingChanged, kSqlObjectExists,
                                             kSqlDuplicateKey};
    // The schema comes first because the CREATE TABLE below names it. SQLite is left out since its
    // history table goes into the caller's own schema. A schema that already exists is accepted
    // here, and a failure outside the accepted codes ends the function before a table statement is
    // built.
    if (d.kind() != SqlDialect::SQLite)
        if (ZQRC rc = c.openSchema(kHistorySchema); !countsAsDone(rc, done)) return rc;
    ZQSTRING sql;
    // This table has neither the common head nor an object id, so it appears in neither kIdTables
    // nor kDropOrder. The timestamp is its primary key, which means that two entries can never
    // carry the same HISSEQ value.
    ZQRC rc = d.createTable(
        historySchema(d, schema), kHistoryTable,
        {{.name = "HISSEQ", .type = SqlType::Timestamp, .notNull = true, .primaryKey = true},
         {.name = "HISTYPE", .type = SqlType::Integer, .notNull = true},
         {.name = "HISTAG", .type = SqlType::LongVarchar}},
        sql);
    // The accepted codes are wider than in createLayout, which takes only an existing object,
    // because a set-up running at the same time may create this shared table between the two
    // statements.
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
    // The name comes from the same function that readers of the history use, so the right is given
    // on the very table they will ask for. If the name cannot be formed, the GRANT is not sent and
    // that failure is judged by the tests below.
    ZQRC rc = catalogHistoryTable(c, schema, table);
    if (rc == 0) rc = c.executeStmt("GRANT SELECT ON TABLE " + table + " TO PUBLISH", 0);
    if (countsAsDone(rc, {kSqlNoData, kSqlNothingChanged})) return ZQRC();
    // Both conditions must hold before the refusal is turned into a warning. The same code from
    // another back end, or a different code from PostgreSQL, such as a missing privilege, is
    // returned as a failure and ends the set-up.
    if (d.kind() != SqlDialect::PostgreSQL || rc.GetSecondaryCode() != kSqlObjectNotFound)
        return rc;
    // Built from a fresh result so that its main code stays 0 and callers go on; only the flag and
    // the texts tell of the skipped grant. The warning reaches the caller of createTables because
    // the grant is the last step of the whole chain. A step added after it would overwrite rc and
    // lose the warning.
    ZQRC warning;
    warning.SetWarning(1);
    warning.SetSQLState(rc.GetSQLState());
    warning.SetSystemMessage(rc.GetSystemMessage());
    warning.SetComment("createNewTablesR6: no authorization name PUBLISH; the grant was skipped");
    return warning;
}

}  // namespace

// Looks a column up in the same constant lists from which the tables are created, so the answer
// follows any change made there. Table and column names are compared without regard to case:
// processtype in PROCESS gives Integer. For an unknown table or column the result is false and
// type keeps the value the caller gave it.
bool metadataColumnType(const char* table, const ZQSTRING& column, SqlType& type) {
    struct Defined {
        const char* name;
        Layout layout;
    };
    // Only these four tables can be asked about; every other name, even of a table created here,
    // gives false. A further table needs an entry with the same commonHead value as in its create
    // function, or the head columns would be missed or wrongly found.
    const Defined tables[] = {
        {.name = "businessview", .layout = {.commonHead = true, .columns = kBusinessview}},
        {.name = "dataresource", .layout = {.commonHead = true, .columns = kDataresource}},
        {.name = "attribute", .layout = {.commonHead = true, .columns = kAttribute}},
        {.name = "process", .layout = {.commonHead = true, .columns = kProcess}},
    };
    for (const Defined& t : tables) {
        if (!sameName(t.name, table)) continue;
        // Pointers into the constant arrays, which outlive the call, so no column record is
        // copied. The head goes in first, in the order the columns have in the table itself, so
        // update_ts is found there for all four tables.
        std::vector<const SqlColumn*> all;
        if (t.layout.commonHead)
            for (const SqlColumn& c : kHead) all.push_back(&c);
        for (const SqlColumn& c : t.layout.columns) all.push_back(&c);
        for (const SqlColumn* c : all)
            if (sameName(c->name, column)) {
                type = c->type;
                return true;
            }
        // The table names in the list are distinct, so once the table has matched, no later entry
        // could hold the column.
        return false;
    }
    return false;
}

ZQRC metadataTableStatement(const SqlDialect& dialect, const ZQSTRING& schema,
                            const ZQSTRING& table, std::span<const SqlColumn> own, ZQSTRING& sql) {
    // The head is copied and the own columns are appended in the order given, which becomes the
    // column order of the table. For caldate that is rztid, updated_by, update_ts, name,
    // short_description and then specificDate. An empty own list leaves the five head columns.
    std::vector<SqlColumn> columns(std::begin(kHead), std::end(kHead));
    columns.insert(columns.end(), own.begin(), own.end());
    return dialect.createTable(schema, table, columns, sql);
}

ZQRC createRZTSTRINGSTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    // Without the head, because the list brings its own name and rztid: the two columns by which
    // ValueRows finds the rows of a value. The text column takes its length from
    // DIRString::kMaxBytes, so raising that constant changes new tables only.
    return createLayout(c, schema, table, {.commonHead = false, .columns = kRztstrings});
}
ZQRC createBVTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    // kBusinessview also answers metadataColumnType, as do the lists for dataresource, attribute
    // and process. A type changed there changes both the table created and the type reported for
    // it, while a table that already exists keeps its old column.
    return createLayout(c, schema, table, {.commonHead = true, .columns = kBusinessview});
}
ZQRC createBVAliasTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    // No own columns are given, so the table consists of the common head; whatever else belongs to
    // such an object has to be held in other tables.
    return createLayout(c, schema, table, {.commonHead = true});
}
ZQRC createBVSCHEDULETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kBvschedule});
}
ZQRC createINFORESOURCETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kInforesource});
}
ZQRC createDATARESOURCETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kDataresource});
}
ZQRC createATTRIBUTETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kAttribute});
}
ZQRC createCONVERSIONATTRTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kConversionattr});
}
ZQRC createMAPTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kMap});
}
ZQRC createAGENTSITETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kAgentsite});
}
ZQRC createATTRIBUTELINKTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kAttributelink});
}
ZQRC createSECURITYGROUPTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kSecuritygroup});
}
ZQRC createZQUSERTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kZquser});
}
ZQRC createUSERFUNCTIONTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kUserfunction});
}
ZQRC createBVSECURITYTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kBvsecurity});
}
ZQRC createPROGFUNC2Table(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    // The older ProgFunc has no create function here, but it stays in kDropOrder and kIdTables: a
    // database from an earlier release may still hold it, and its ids must be neither reused nor
    // left behind on a drop.
    return createLayout(c, schema, table, {.commonHead = true, .columns = kProgfunc2});
}
ZQRC createPROGPARMTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kProgparm});
}
ZQRC createUDPGROUPTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kUdpgroup});
}
ZQRC createPROGTYPETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kProgtype});
}
ZQRC createKEYTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kKey});
}
ZQRC createKEYMAPTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kKeymap});
}
ZQRC createCUSTCALTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    // As with bvalias, the head is the whole table.
    return createLayout(c, schema, table, {.commonHead = true});
}
ZQRC createCALDATETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kCaldate});
}
ZQRC createSUBJECTTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kSubject});
}
ZQRC createFINDATTRKVTTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kFindattrkvt});
}
ZQRC createPROCESSTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kProcess});
}
ZQRC createBINARYDATATable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    // Without the head for the same reason as RZTSTRINGS: name and rztid are in the list itself.
    // The data column is as long as DIRBinary::kChunkBytes, and seqno is there to number the rows
    // of one value.
    return createLayout(c, schema, table, {.commonHead = false, .columns = kBinarydata});
}
ZQRC createSTARSCHEMATable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kStarschema});
}
ZQRC createOLAPCUBETable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kOlapcube});
}
ZQRC createCORRELATIONTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    return createLayout(c, schema, table, {.commonHead = true, .columns = kCorrelation});
}
ZQRC createEnumTable(ZQOdbcConnect& c, const ZQSTRING& schema, const ZQSTRING& table) {
    // Rows here are described by two numbers and a text and have no rztid, so the table is not in
    // kIdTables. The text length follows enumTable::kTextChars.
    return createLayout(c, schema, table, {.commonHead = false, .columns = kEnumtable});
}

ZQRC createRelationshipTable(ZQOdbcConnect& c, const ZQSTRING& schema) {
    // The last argument replaces the default list by an empty one, so an existing table is a
    // failure here and not a success as for the other tables. As createTables begins with this
    // call, it stops at once on a schema that was created before.
    return createLayout(c, schema, "relationship",
                        {.commonHead = false, .columns = kRelationship}, {});
}

ZQRC createTables(ZQOdbcConnect& c, const ZQSTRING& schema) {
    QmdTrace trace("createTables");
    // The first step also serves as the test for a new schema. Were it moved behind the other
    // steps, a second call would pass over the existing tables and record a new creation time for
    // an old schema before it failed.
    ZQRC rc = createRelationshipTable(c, schema);
    if (rc == 0) rc = createEach(c, schema, kBaseTables);
    // Stands here and not in the later functions, so extending a schema through createNewTablesR3
    // or createNewTablesR6 leaves the recorded creation time alone. It works on the process's
    // shared connection and not on c, so a rollback by the caller on a different connection does
    // not take it back.
    if (rc == 0) rc = recordIdentity();
    if (rc == 0) rc = createNewTablesR3(c, schema);
    return rc;
}

ZQRC createNewTablesR3(ZQOdbcConnect& c, const ZQSTRING& schema) {
    QmdTrace trace("createNewTablesR3");
    ZQRC rc = createEach(c, schema, kRelease3Tables);
    // Runs even when every table of this list was already there, because existing tables count as
    // done. A caller that starts here therefore also gets the later tables, the allocator and the
    // catalog history.
    if (rc == 0) rc = createNewTablesR6(c, schema);
    return rc;
}

ZQRC createNewTablesR6(ZQOdbcConnect& c, const ZQSTRING& schema) {
    QmdTrace trace("createNewTablesR6");
    ZQRC rc = createEach(c, schema, kRelease6Tables);
    // After the table steps, since a new allocator is placed by reading the ids in those tables.
    // In a new schema they are empty and counting begins at 1; in an older one the stored ids
    // decide. It has to be in place before the first new object is inserted.
    if (rc == 0) rc = createAllocator(c, schema);
    if (rc == 0) rc = createCatalogHistory(c, schema);
    // Needs the table from the step before. Its result is returned as the result of the whole
    // set-up, so on PostgreSQL a success may carry the warning flag, and a caller that wants to
    // report the skipped grant must look at that flag as well as at the code.
    if (rc == 0) rc = grantCatalogHistory(c, schema);
    return rc;
}

ZQRC dropTables(ZQOdbcConnect& c, const ZQSTRING& schema) {
    QmdTrace trace("dropTables");
    // Stops at the first failure, with the tables dropped so far gone and the rest still there.
    // Names that only older releases created take the same path, and the result of executeDrop
    // decides whether the loop goes on. The catalog history is not in the list, so it outlives the
    // drop, and a later createTables accepts it as it is.
    for (const char* table : kDropOrder) {
        ZQSTRING sql;
        ZQRC rc = c.dialect().dropTable(schema, table, sql);
        if (rc == 0) rc = c.executeDrop(sql);
        if (rc != 0) return rc;
    }
    // Comes last, so when a table cannot be dropped the allocator keeps its count beside the rows
    // that remain. It has to go in the end, because createAllocator would otherwise find it and
    // let a schema created anew continue the old numbering.
    return dropObjectIdAllocator(c, schema);
}

ZQRC catalogHistoryTable(const ZQOdbcConnect& c, const ZQSTRING& schema, ZQSTRING& sql) {
    // Only forms the name and runs no statement, so it succeeds whether or not the table exists.
    // Outside SQLite the schema argument has no effect on the result, and every control schema in
    // the database shares the one history table.
    return c.dialect().qualify(historySchema(c.dialect(), schema), kHistoryTable, sql);
}
