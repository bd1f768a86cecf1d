// Type mapping: ODBC type names and codes, default literals, the column's
// DDL for a warehouse target, date-token types, native types and
// compatibility. The conversions are constant tables; names compare
// exactly (case counts).
#include <string>

#include "Attribute.h"
#include "ODBCCompatible.h"
#include "attrmodule.h"
#include "generatedname.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "trace.h"

namespace {

// ODBC SQL type codes, with the database product's CLI extension codes.
struct SqlSym {
    const char* name;
    long text;    // the code when the text flag is 1
    long binary;  // the code for any other flag
};

constexpr SqlSym kToSqlSym[] = {
    {.name = "CHAR", .text = 1, .binary = -2},
    {.name = "VARCHAR", .text = 12, .binary = -3},
    {.name = "DECIMAL", .text = 3, .binary = 3},
    {.name = "NUMERIC", .text = 2, .binary = 2},
    {.name = "TINYINT", .text = -6, .binary = -6},
    {.name = "BIGINT", .text = -5, .binary = -5},
    {.name = "BIT", .text = -7, .binary = -7},
    {.name = "SMALLINT", .text = 5, .binary = 5},
    {.name = "INTEGER", .text = 4, .binary = 4},
    {.name = "DATE", .text = 9, .binary = 9},
    {.name = "TIME", .text = 10, .binary = 10},
    {.name = "LONG VARCHAR", .text = -1, .binary = -4},
    {.name = "TIMESTAMP", .text = 11, .binary = 11},
    {.name = "DOUBLE", .text = 8, .binary = 8},
    {.name = "FLOAT", .text = 8, .binary = 8},
    {.name = "GRAPHIC", .text = -95, .binary = -95},
    {.name = "VARGRAPHIC", .text = -96, .binary = -96},
    {.name = "LONG VARGRAPHIC", .text = -97, .binary = -97},
    {.name = "BLOB", .text = -98, .binary = -98},
    {.name = "CLOB", .text = -99, .binary = -99},
    {.name = "DBCLOB", .text = -350, .binary = -350},
    {.name = "REAL", .text = 7, .binary = 7},
    {.name = "BINARY", .text = -2, .binary = -2},
    {.name = "VARBINARY", .text = -3, .binary = -3},
    {.name = "LONG VARBINARY", .text = -4, .binary = -4},
    {.name = "ROWID", .text = -100, .binary = -100},
    {.name = "WCHAR", .text = -8, .binary = -8},
    {.name = "WVARCHAR", .text = -9, .binary = -9},
};

struct FromSqlSym {
    long code;
    const char* name;
    int isText;
};

// The wide character types (-8, -9, -10) hold text: with flag 0 a -10
// column would come back from convertToSQLSym as binary -4.
constexpr FromSqlSym kFromSqlSym[] = {
    {.code = 1, .name = "CHAR", .isText = 1},
    {.code = 2, .name = "NUMERIC", .isText = 0},
    {.code = 3, .name = "DECIMAL", .isText = 0},
    {.code = 4, .name = "INTEGER", .isText = 0},
    {.code = 5, .name = "SMALLINT", .isText = 0},
    {.code = 6, .name = "FLOAT", .isText = 0},
    {.code = 7, .name = "REAL", .isText = 0},
    {.code = 8, .name = "DOUBLE", .isText = 0},
    {.code = 9, .name = "DATE", .isText = 0},
    {.code = 10, .name = "TIME", .isText = 0},
    {.code = 11, .name = "TIMESTAMP", .isText = 0},
    {.code = 12, .name = "VARCHAR", .isText = 1},
    {.code = -1, .name = "LONG VARCHAR", .isText = 1},
    {.code = -2, .name = "BINARY", .isText = 0},
    {.code = -3, .name = "VARBINARY", .isText = 0},
    {.code = -4, .name = "LONG VARBINARY", .isText = 0},
    {.code = -5, .name = "BIGINT", .isText = 0},
    {.code = -6, .name = "TINYINT", .isText = 0},
    {.code = -7, .name = "BIT", .isText = 0},
    {.code = -8, .name = "WCHAR", .isText = 1},
    {.code = -9, .name = "WVARCHAR", .isText = 1},
    {.code = -10, .name = "LONG VARCHAR", .isText = 1},
    {.code = -95, .name = "GRAPHIC", .isText = 1},
    {.code = -96, .name = "VARGRAPHIC", .isText = 1},
    {.code = -97, .name = "LONG VARGRAPHIC", .isText = 1},
    {.code = -98, .name = "BLOB", .isText = 0},
    {.code = -99, .name = "CLOB", .isText = 0},
    {.code = -350, .name = "DBCLOB", .isText = 0},
    {.code = -100, .name = "ROWID", .isText = 0},
    {.code = -999, .name = "CHAR", .isText = 1},
};

struct Literal {
    const char* name;
    const char* literal;
};

constexpr Literal kLiterals[] = {
    {.name = "CHAR", .literal = "' '"},         {.name = "VARCHAR", .literal = "' '"},
    {.name = "LONG VARCHAR", .literal = "' '"}, {.name = "GRAPHIC", .literal = "' '"},
    {.name = "VARGRAPHIC", .literal = "' '"},   {.name = "LONG VARGRAPHIC", .literal = "' '"},
    {.name = "CLOB", .literal = "' '"},         {.name = "INTEGER", .literal = "0"},
    {.name = "FLOAT", .literal = "0"},          {.name = "DATE", .literal = "0"},
    {.name = "DECIMAL", .literal = "0"},        {.name = "NUMERIC", .literal = "0"},
    {.name = "SMALLINT", .literal = "0"},       {.name = "DOUBLE", .literal = "0"},
    {.name = "TIME", .literal = "0"},           {.name = "BLOB", .literal = "0"},
    {.name = "ROWID", .literal = "0"},          {.name = "DBCLOB", .literal = "0"},
    {.name = "TIMESTAMP", .literal = "CURRENT TIMESTAMP"},
};

// The column type of a date token's value, by token value 0 to 18.
struct TokenType {
    const char* type;
    std::int32_t length;  // precision and length
    std::int32_t isText;
};

constexpr TokenType kInteger = {.type = "INTEGER", .length = 0, .isText = 0};
constexpr TokenType kText = {.type = "VARCHAR", .length = 20, .isText = 1};
constexpr TokenType kDate = {.type = "DATE", .length = 0, .isText = 0};

// 10 (&cur_mmddyy) is the text '03/05/24', like the other text-valued tokens.
constexpr TokenType kTokenTypes[] = {
    kInteger, kInteger, kInteger, kInteger, kInteger, kInteger, kText,  kText, kInteger, kText,
    kText,    kInteger, kDate,    kText,    kText,    kInteger, kText,  kText, kText,
};

bool isOneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// The length and options that follow the type name, for every type but
// the large objects.
ZQSTRING typeOptions(const std::string& type, const AttributeRecord& r) {
    const ZQSTRING precision = ZQSTRING::number(r.precDigits);
    if (isOneOf(type, {"CHAR", "CHARACTER", "VARCHAR"}))
        return "(" + precision + ") " + (r.isText == 0 ? "FOR BIT DATA " : "");
    if (type == "LONG VARCHAR") return r.isText == 0 ? " FOR BIT DATA " : "";
    if (type == "ROWID") return " GENERATED ALWAYS ";
    if (isOneOf(type, {"DECIMAL", "NUMERIC"}))
        return "(" + precision + ", " + ZQSTRING::number(r.scale) + ") ";
    if (isOneOf(type, {"GRAPHIC", "VARGRAPHIC"})) return "(" + precision + ") ";
    return ZQSTRING();
}

}  // namespace

long Attribute::convertToSQLSym(const ZQSTRING& ODBCDataType, int isTextValue) {
    QmdTrace trace("Attribute::convertToSQLSym(const ZQSTRING & ODBCDataType,ZQBOOL isTextValue)");
    const std::string type = ODBCDataType.toAscii();
    for (const SqlSym& s : kToSqlSym)
        if (type == s.name) return isTextValue == 1 ? s.text : s.binary;
    return 0;
}

ZQSTRING Attribute::convertFromSQLSym(long SQLSYMType, int& isTextValue) {
    QmdTrace trace("Attribute::convertFromSQLSym(const ZQLONG SQLSYMType,ZQBOOL & isTextValue)");
    for (const FromSqlSym& s : kFromSqlSym)
        if (s.code == SQLSYMType) {
            isTextValue = s.isText;
            return s.name;
        }
    return ZQSTRING();
}

long Attribute::convertToCSym(const ZQSTRING&) {
    // The enter line only: there is nothing to come back with but 0.
    if (getDebugQMD() > 3) traceEnter(kQmdTs, "Attribute::convertToCSym(const ZQSTRING & ODBCSQLSymType)");
    return 0;
}

ZQSTRING Attribute::getLiteralValue(const ZQSTRING& ODBCDataType) {
    QmdTrace trace("Attribute::getLiteralValue(const ZQSTRING & ODBCDataType)");
    const std::string type = ODBCDataType.toAscii();
    for (const Literal& l : kLiterals)
        if (type == l.name) return l.literal;
    return ZQSTRING();
}

ZQSTRING Attribute::getCreateTableExpression(int alterTable) {
    QmdTrace trace("Attribute::getCreateTableExpression(const ZQBOOL alterTable)");
    // The name goes into a statement that an agent runs: only a name that
    // cannot end itself there may stand in it.
    if (qmd::checkGeneratedName(row.largeName, "Attribute::getCreateTableExpression") != 0)
        return ZQSTRING();
    const std::string type = row.ODBCDataType.toAscii();
    ZQSTRING expression = row.largeName + " " + row.ODBCDataType;
    if (isOneOf(type, {"BLOB", "CLOB", "DBCLOB"})) {
        ZQRC rc;
        const InformationResource* owner = owningResource(rc);
        if (!owner) return ZQSTRING();
        const sdbType subtype = owner->getSubdbType();
        const bool logged = subtype == IR_SDBTYPE_KYLAR || subtype == IR_SDBTYPE_HUVEKCISC ||
                            subtype == IR_SDBTYPE_HUVEKRISC;
        expression += "(" + ZQSTRING::number(row.precDigits) + (logged ? ") " : ") NOT LOGGED ");
    } else {
        expression += typeOptions(type, row);
    }
    if (row.isNull == 0) expression += u" NOT NULL ";
    if (alterTable != 0) expression += u" WITH DEFAULT ";
    return expression;
}

ZQRC Attribute::setNativeDataTypeViaODBC(const ZQSTRING& ODBCDataType, const sdbType& IR_type,
                                         long inputODBCLen, int inputODBCisText) {
    QmdTrace trace("Attribute::setNativeDataTypeViaODBC(const ZQSTRING & ODBCDataType,const sdbType & IR_type,const ZQLONG inputODBCLen,const ZQBOOL inputODBCisText)");
    row.nativeDataType = DataTypeConversion::convertToNative(
        ODBCDataType, IR_type, static_cast<std::int32_t>(inputODBCLen), inputODBCisText);
    return ZQRC();
}

ZQSTRING Attribute::listFirstNativeType(sdbType nativeDataBase) {
    QmdTrace trace("Attribute::listFirstNativeType(const sdbType nativeDataBase)");
    return DataTypeConversion::listFirstNativeType(nativeDataBase, nativeTypePosition);
}

ZQSTRING Attribute::listNextNativeType(sdbType nativeDataBase) {
    QmdTrace trace("Attribute::listNextNativeType(const sdbType nativeDataBase)");
    return DataTypeConversion::listNextNativeType(nativeDataBase, nativeTypePosition);
}

ZQRC Attribute::setTypeForToken(BusinessView::TOKENS tokenType) {
    QmdTrace trace("Attribute::setTypeForToken(const TOKENS tokenType)");
    const auto value = static_cast<std::uint32_t>(tokenType);  // a negative value is out of range too
    if (value >= std::size(kTokenTypes))
        return qmd::failure(qmd::kNotStored, kAttrModule, "Attribute::setTypeForToken");
    const TokenType& t = kTokenTypes[value];
    row.nativeDataType = t.type;
    row.ODBCDataType = t.type;
    row.precDigits = t.length;
    row.colLength = t.length;
    row.isText = t.isText;
    row.scale = 0;
    row.isNull = 1;
    return ZQRC();
}

int Attribute::isCompatible(const ZQSTRING& ODBCsrc, const ZQSTRING& ODBCcompare) {
    QmdTrace trace("Attribute::isCompatible(const ZQSTRING & ODBCsrc, const ZQSTRING & ODBCcompare)");
    return ODBCCompatible::isCompatible(ODBCsrc, ODBCcompare);
}

ZQRC Attribute::validate(const Attribute*) {
    QmdTrace trace("Attribute::validate(const Attribute* attr)");
    return ZQRC();
}

ZQRC Attribute::getErrorMessage(const ZQSTRING& colName) {
    QmdTrace trace("Attribute::getErrorMessage(const ZQSTRING & colName)");
    return qmd::failure(qmd::kNoOdbcType, kAttrModule, "Attribute::getErrorMessage", {colName});
}
