#include "DataTypeConversion.h"

#include <algorithm>
#include <span>
#include <string>

#include "enumTable.h"
#include "qmdfailure.h"
#include "trace.h"

DataTypeConversion* DataTypeConversion::Instance = nullptr;

namespace {

// The nine rules of a row in field order: precision required, scale
// required, fixed size, precision is a length, default precision, default
// scale, text applicable, null applicable, reverse only; by code letter.
constexpr std::int32_t kRules[26][9] = {
    {1, 0, 0, 1, 0, 0, 1, 1, 1},      // a
    {1, 0, 0, 1, 0, 0, 0, 1, 0},      // b
    {1, 0, 0, 1, 0, 0, 1, 1, 0},      // c
    {0, 0, 1, 0, 8, 0, 0, 1, 0},      // d
    {0, 0, 1, 0, 0, 0, 0, 1, 0},      // e
    {1, 1, 0, 0, 5, 2, 0, 1, 0},      // f
    {0, 0, 1, 0, 4, 0, 0, 1, 0},      // g
    {0, 0, 1, 0, 6, 0, 0, 1, 0},      // h
    {0, 0, 1, 0, 0, 0, 0, 1, 1},      // i
    {0, 0, 1, 0, 16, 0, 0, 1, 0},     // j
    {0, 0, 1, 0, 2, 0, 0, 1, 0},      // k
    {0, 0, 1, 0, 16350, 0, 0, 1, 0},  // l
    {0, 0, 1, 0, 32700, 0, 1, 1, 0},  // m
    {0, 0, 0, 1, 0, 0, 1, 1, 0},      // n
    {1, 1, 1, 0, 5, 2, 0, 1, 0},      // o
    {0, 0, 1, 0, 0, 0, 1, 1, 0},      // p
    {0, 0, 1, 0, 0, 0, 1, 1, 1},      // q
    {0, 0, 1, 0, 16350, 0, 1, 1, 0},  // r
    {0, 0, 1, 0, 2, 0, 0, 1, 1},      // s
    {0, 0, 0, 0, 0, 0, 1, 1, 0},      // t
    {0, 1, 0, 1, 0, 0, 1, 1, 0},      // u
    {1, 1, 0, 0, 40, 0, 0, 1, 0},     // v
    {1, 1, 0, 0, 19, 0, 0, 1, 1},     // w
    {0, 0, 0, 1, 0, 0, 0, 1, 0},      // x
    {1, 1, 0, 1, 5, 2, 0, 1, 0},      // y
    {0, 0, 0, 0, 0, 0, 0, 1, 0},      // z
};

// One row of a list: the native type, the ODBC type where it differs, the
// code of its rules.
struct RowDef {
    const char* native;
    const char* odbc;
    char code;
};

// KVT Family
const RowDef kT01[] = {
    {"CHAR", nullptr, 'c'}, {"NUMERIC", nullptr, 'f'}, {"DECIMAL", nullptr, 'f'},
    {"INTEGER", nullptr, 'g'}, {"SMALLINT", nullptr, 'k'}, {"REAL", nullptr, 'g'},
    {"FLOAT", nullptr, 'd'}, {"DOUBLE", nullptr, 'd'}, {"BIGINT", nullptr, 'd'},
    {"DATE", nullptr, 'h'}, {"TIME", nullptr, 'h'}, {"TIMESTAMP", nullptr, 'j'},
    {"VARCHAR", nullptr, 'c'}, {"LONG VARCHAR", nullptr, 'm'}, {"GRAPHIC", nullptr, 'b'},
    {"VARGRAPHIC", nullptr, 'b'}, {"LONG VARGRAPHIC", nullptr, 'l'}, {"BLOB", nullptr, 'b'},
    {"CLOB", nullptr, 'b'}, {"DBCLOB", nullptr, 'b'}, {"SMALLINT", "TINYINT", 'i'},
    {"CHAR", "ROWID", 'a'}, {"CHAR", "BINARY", 'a'}, {"VARCHAR", "VARBINARY", 'a'},
    {"CHAR", "WCHAR", 'a'}, {"VARCHAR", "WVARCHAR", 'a'}, {"SMALLINT", "BIT", 'i'},
    {"LONG VARCHAR", "WLONG VARCHAR", 'a'}, {"LONG VARCHAR", "LONG VARBINARY", 'a'},
};

// KVT KWB
const RowDef kT04[] = {
    {"CHAR", nullptr, 'u'}, {"VARCHAR", nullptr, 'c'}, {"DECIMAL", nullptr, 'f'},
    {"NUMERIC", nullptr, 'f'}, {"SMALLINT", nullptr, 'k'}, {"INTEGER", nullptr, 'g'},
    {"DATE", nullptr, 'h'}, {"TIME", nullptr, 'h'}, {"LONG VARCHAR", nullptr, 'm'},
    {"TIMESTAMP", nullptr, 'j'}, {"GRAPHIC", nullptr, 'b'}, {"VARGRAPHIC", nullptr, 'b'},
    {"LONG VARGRAPHIC", nullptr, 'l'}, {"REAL", nullptr, 'g'}, {"DOUBLE", nullptr, 'd'},
    {"FLOAT", nullptr, 'd'}, {"BLOB", nullptr, 'b'}, {"CLOB", nullptr, 'b'},
    {"ROWID", nullptr, 'v'}, {"DBCLOB", nullptr, 'b'}, {"CHAR", "BINARY", 'a'},
    {"VARCHAR", "VARBINARY", 'a'}, {"CHAR", "WCHAR", 'a'}, {"VARCHAR", "WVARCHAR", 'a'},
    {"DECIMAL", "BIGINT", 'w'}, {"LONG VARCHAR", "WLONG VARCHAR", 'a'},
    {"LONG VARCHAR", "LONG VARBINARY", 'a'},
};

// Gundry CISC
const RowDef kT05[] = {
    {"CHAR", nullptr, 'c'}, {"VARCHAR", nullptr, 'c'}, {"LONG VARCHAR", nullptr, 'p'},
    {"GRAPHIC", nullptr, 'b'}, {"VARGRAPHIC", nullptr, 'b'}, {"LONG VARGRAPHIC", nullptr, 'l'},
    {"DECIMAL", nullptr, 'f'}, {"NUMERIC", nullptr, 'f'}, {"SMALLINT", nullptr, 'k'},
    {"INTEGER", nullptr, 'g'}, {"DATE", nullptr, 'h'}, {"TIME", nullptr, 'h'},
    {"TIMESTAMP", nullptr, 'j'}, {"REAL", nullptr, 'g'}, {"FLOAT", nullptr, 'd'},
    {"DOUBLE", nullptr, 'd'}, {"BIGINT", nullptr, 'd'}, {"BLOB", nullptr, 'b'},
    {"CLOB", nullptr, 'b'}, {"DBCLOB", nullptr, 'b'}, {"VARGRAPHIC", "LONG VARGRAPHIC", 'q'},
    {"VARCHAR", "LONG VARCHAR", 'q'}, {"SMALLINT", "TINYINT", 's'}, {"SMALLINT", "BIT", 's'},
    {"VARCHAR", "BLOB", 'a'}, {"CHAR", "ROWID", 'a'}, {"CHAR", "BINARY", 'a'},
    {"VARCHAR", "VARBINARY", 'a'}, {"CHAR", "WCHAR", 'a'}, {"VARCHAR", "WVARCHAR", 'a'},
    {"VARCHAR", "CLOB", 'a'},
};

// KVT YJ
const RowDef kT14[] = {
    {"CHAR", nullptr, 'c'}, {"NUMERIC", nullptr, 'f'}, {"DECIMAL", nullptr, 'f'},
    {"INTEGER", nullptr, 'g'}, {"SMALLINT", nullptr, 'k'}, {"REAL", nullptr, 'g'},
    {"FLOAT", nullptr, 'd'}, {"DOUBLE", nullptr, 'd'}, {"DATE", nullptr, 'h'},
    {"TIME", nullptr, 'h'}, {"TIMESTAMP", nullptr, 'j'}, {"VARCHAR", nullptr, 'c'},
    {"LONG VARCHAR", nullptr, 'm'}, {"GRAPHIC", nullptr, 'b'}, {"VARGRAPHIC", nullptr, 'b'},
    {"LONG VARGRAPHIC", nullptr, 'l'}, {"BLOB", nullptr, 'b'}, {"CLOB", nullptr, 'b'},
    {"DBCLOB", nullptr, 'b'}, {"CHAR", "BINARY", 'a'}, {"VARCHAR", "VARBINARY", 'a'},
    {"CHAR", "WCHAR", 'a'}, {"VARCHAR", "WVARCHAR", 'a'}, {"CHAR", "ROWID", 'a'},
};

// Oracle
const RowDef kT19[] = {
    {"CHAR", nullptr, 'c'}, {"VARCHAR2", "VARCHAR", 'c'}, {"NUMBER", "DECIMAL", 'f'},
    {"DATE", "TIMESTAMP", 'e'}, {"RAW", "VARBINARY", 'c'}, {"NUMBER", "DOUBLE", 'i'},
    {"CHAR", "ROWID", 'a'},
};

// Sybase
const RowDef kT20[] = {
    {"CHAR", nullptr, 'c'}, {"INT", "INTEGER", 'e'}, {"TINYINT", nullptr, 'e'},
    {"SMALLINT", nullptr, 'e'}, {"FLOAT", nullptr, 'e'}, {"DOUBLE", nullptr, 'e'},
    {"DECIMAL", nullptr, 'f'}, {"DATETIME", "TIMESTAMP", 'e'},
    {"SMALLDATETIME", "TIMESTAMP", 'e'}, {"MONEY", "DECIMAL", 'o'},
    {"SMALLMONEY", "DECIMAL", 'o'}, {"VARCHAR", nullptr, 'c'}, {"SYSNAME", "VARCHAR", 'c'},
    {"NUMERIC", nullptr, 'o'}, {"BINARY", nullptr, 'c'}, {"BIT", nullptr, 'x'},
    {"REAL", nullptr, 'e'}, {"TIMESTAMP", "VARBINARY", 'n'}, {"VARBINARY", nullptr, 'n'},
    {"CHAR", "ROWID", 'a'},
};

// Microsoft SQLServer
const RowDef kT21[] = {
    {"CHAR", nullptr, 'c'}, {"VARCHAR", nullptr, 'c'}, {"DECIMAL", nullptr, 'f'},
    {"FLOAT", nullptr, 'e'}, {"DOUBLE", nullptr, 'e'}, {"NUMERIC", nullptr, 'f'},
    {"DATETIME", "TIMESTAMP", 'e'}, {"SMALLDATETIME", "TIMESTAMP", 'e'}, {"INT", "INTEGER", 'e'},
    {"TINYINT", nullptr, 'e'}, {"SMALLINT", nullptr, 'e'}, {"MONEY", "DECIMAL", 'o'},
    {"SMALLMONEY", "DECIMAL", 'o'}, {"SYSNAME", "VARCHAR", 'c'}, {"TEXT", "LONG VARCHAR", 'n'},
    {"BINARY", nullptr, 'n'}, {"BIT", nullptr, 'n'}, {"IMAGE", "LONG VARBINARY", 'n'},
    {"REAL", nullptr, 'n'}, {"TIMESTAMP", "VARBINARY", 'n'}, {"VARBINARY", nullptr, 'n'},
    {"NCHAR", "WCHAR", 'b'}, {"NVARCHAR", "WVARCHAR", 'b'}, {"NTEXT", "WLONG VARCHAR", 'b'},
    {"CHAR", "ROWID", 'a'},
};

// Belcrest
const RowDef kT22[] = {
    {"CHAR", nullptr, 'c'}, {"VARCHAR", nullptr, 'c'}, {"FLOAT", nullptr, 'e'},
    {"FLOAT", "DOUBLE", 'i'}, {"SMALLFLOAT", "REAL", 'e'}, {"DATE", nullptr, 'e'},
    {"INTEGER", nullptr, 'e'}, {"SMALLINT", nullptr, 'e'}, {"SERIAL", "INTEGER", 'e'},
    {"DECIMAL", nullptr, 'o'}, {"MONEY", "DECIMAL", 'o'}, {"TIMESTAMP", nullptr, 'j'},
    {"DATETIME YEAR TO FRACTION(5)", "TIMESTAMP", 'n'}, {"CHAR", "ROWID", 'a'},
};

// User Defined ODBC
const RowDef kT23[] = {
    {"CHAR", nullptr, 'c'}, {"NUMERIC", nullptr, 'f'}, {"DECIMAL", nullptr, 'f'},
    {"INTEGER", nullptr, 'e'}, {"TINYINT", nullptr, 'e'}, {"SMALLINT", nullptr, 'e'},
    {"REAL", nullptr, 'g'}, {"FLOAT", nullptr, 'e'}, {"DOUBLE", nullptr, 'e'},
    {"DATE", nullptr, 'e'}, {"TIME", nullptr, 'e'}, {"TIMESTAMP", nullptr, 'e'},
    {"VARCHAR", nullptr, 'c'}, {"LONG VARCHAR", nullptr, 'p'}, {"GRAPHIC", nullptr, 'b'},
    {"VARGRAPHIC", nullptr, 'b'}, {"LONG VARGRAPHIC", nullptr, 'e'}, {"BLOB", nullptr, 'b'},
    {"CLOB", nullptr, 'b'}, {"DBCLOB", nullptr, 'b'}, {"CHAR", "BINARY", 'a'},
    {"VARCHAR", "VARBINARY", 'a'}, {"CHAR", "WCHAR", 'a'}, {"VARCHAR", "WVARCHAR", 'a'},
    {"CHAR", "ROWID", 'a'},
};

// Flat File LAN Local Command
const RowDef kT24[] = {
    {"VARCHAR", nullptr, 'c'}, {"NUMERIC", nullptr, 'f'},
};

// QORB
const RowDef kT27[] = {
    {"CHAR", nullptr, 'c'}, {"VARCHAR", nullptr, 'c'}, {"NUMERIC", nullptr, 'f'},
    {"DECIMAL", nullptr, 'f'}, {"SMALLINT", nullptr, 'e'}, {"INTEGER", nullptr, 'e'},
    {"DATE", nullptr, 'e'}, {"TIME", nullptr, 'e'}, {"LONG VARCHAR", nullptr, 'p'},
    {"TIMESTAMP", nullptr, 'e'}, {"DOUBLE", nullptr, 'e'}, {"FLOAT", nullptr, 'e'},
    {"BINARY", "GRAPHIC", 'c'}, {"VARBINARY", "VARGRAPHIC", 'c'},
    {"LONG VARBINARY", "LONG VARGRAPHIC", 'r'}, {"GRAPHIC", nullptr, 'c'},
    {"VARGRAPHIC", nullptr, 'c'}, {"LONG VARGRAPHIC", nullptr, 'r'}, {"FLOAT", "REAL", 'i'},
};

// SAP
const RowDef kT29[] = {
    {"CHAR", nullptr, 't'}, {"NUMC", "CHAR", 't'}, {"DEC", "DECIMAL", 'y'},
    {"INT4", "INTEGER", 'e'}, {"INT2", "SMALLINT", 'e'}, {"INT1", "SMALLINT", 'e'},
    {"FLTP", "DOUBLE", 'e'}, {"DATS", "DATE", 'e'}, {"TIMS", "TIME", 'e'}, {"RAW", "BLOB", 'z'},
};

// A built-in table: a list under a database type text, with up to two pairs
// of rows exchanged and up to two rows under another code (rows from 1).
struct Exchange {
    int first = 0, second = 0;
};
struct Recode {
    int row = 0;
    char code = 0;
};
struct TableDef {
    const char* databaseType;
    std::span<const RowDef> rows;
    Exchange exchanges[2] = {};
    Recode recodes[2] = {};
};

const TableDef kTables[] = {
    {"KVT Family", kT01},
    {"Strandmoor", kT01},
    {"KVT/2", kT01, {{21, 22}}},
    {"KVT KWB", kT04},
    {"Gundry CISC", kT05},
    {"Gundry RISC", kT05, {}, {{23, 'i'}, {24, 'i'}}},
    {"KVT/TRUX", kT01},
    {"KVT HP", kT01, {{6, 7}}},
    {"KVT SUN", kT01},
    {"KVT NT", kT01},
    {"KVT WKX", kT01},
    {"KVT LINUX", kT01},
    {"KVT Bramzy", kT01},
    {"KVT YJ", kT14},
    {"KVT SINIX", kT01},
    {"KVT SCO", kT01},
    {"KVT WXB", kT14},
    {"KVT JXK", kT01, {{6, 7}, {21, 22}}},
    {"Oracle", kT19},
    {"Sybase", kT20},
    {"Microsoft SQLServer", kT21},
    {"Belcrest", kT22},
    {"User Defined ODBC", kT23},
    {"Flat File LAN Local Command", kT24},
    {"Flat File LAN FTP Copy", kT24},
    {"Flat File LAN OLAP Cube", kT24},
    {"QORB", kT27},
    {"YKW", kT27},
    {"SAP", kT29},
};

// Which length promotions convertToNative applies for a subtype.
enum class LengthRules { None, Family, Midrange };

// What a subtype value means beyond its text.
struct Subtype {
    int value;
    unsigned range;       // rows a listing looks at from the first row of the kind
    LengthRules lengths;
    bool decimalRule;     // getPrecisionScale takes the caller's precision and scale
};

const Subtype kSubtypes[] = {
    {1, 29, LengthRules::Family, true},     {2, 29, LengthRules::None, false},
    {3, 27, LengthRules::None, true},       {4, 31, LengthRules::Midrange, false},
    {5, 31, LengthRules::Midrange, true},   {6, 29, LengthRules::Family, true},
    {7, 29, LengthRules::None, false},      {8, 29, LengthRules::Family, true},
    {9, 29, LengthRules::Family, true},     {11, 29, LengthRules::Family, true},
    {12, 24, LengthRules::None, true},      {13, 29, LengthRules::Family, true},
    {14, 29, LengthRules::Family, true},    {15, 24, LengthRules::Family, true},
    {16, 29, LengthRules::Family, true},    {17, 29, LengthRules::Family, true},
    {18, 29, LengthRules::Family, true},    {19, 29, LengthRules::Family, true},
    {20, 7, LengthRules::None, false},      {30, 20, LengthRules::None, false},
    {31, 20, LengthRules::None, false},     {40, 25, LengthRules::None, false},
    {50, 14, LengthRules::None, false},     {60, 25, LengthRules::None, false},
    {70, 2, LengthRules::None, false},      {71, 2, LengthRules::None, false},
    {72, 2, LengthRules::None, false},      {80, 19, LengthRules::None, false},
    {90, 19, LengthRules::None, false},     {100, 29, LengthRules::Family, true},
    {101, 29, LengthRules::Family, true},   {110, 10, LengthRules::None, false},
    {120, 0, LengthRules::None, false},     {130, 29, LengthRules::Family, true},
};

// Any other value: no range and neither rule.
Subtype subtype(int value) {
    for (const Subtype& s : kSubtypes)
        if (s.value == value) return s;
    return {value, 0, LengthRules::None, false};
}

// The database type text of a subtype: its plain text in the enumeration table.
ZQSTRING kindText(int nativeDataBase) {
    return enumTable::enumToString(zqenum::sdbType, nativeDataBase, 0);
}

// Rows of the kind that the test accepts as well. A kind without text has no rows.
template <class Test>
auto ofKind(const ZQSTRING& kind, Test test) {
    return [&kind, test](const conversionElement& e) {
        return !kind.empty() && e.getDatabaseType() == kind && test(e);
    };
}

// The row of a native type that is not reverse only.
std::size_t nativeRow(const std::vector<conversionElement>& rows, const ZQSTRING& kind,
                      const ZQSTRING& native) {
    return qmd::findRow(rows, ofKind(kind, [&](const conversionElement& e) {
                            return e.getNativeDataType() == native && e.isReverseOnly() == 0;
                        }));
}

bool notReverseOnly(const conversionElement& e) { return e.isReverseOnly() == 0; }

bool is(const ZQSTRING& text, const char* value) { return text == ZQSTRING(value); }

// The product family's promotions by length and text flag; N when none applies.
ZQSTRING familyPromotion(const ZQSTRING& n, std::int32_t length, int isText) {
    const char* large = isText == 1 ? "CLOB" : isText == 0 ? "BLOB" : nullptr;
    if (is(n, "CHAR")) {
        if (length >= 255 && length <= 4000) return "VARCHAR";
        if (length >= 4001 && length <= 32700) return "LONG VARCHAR";
        if (length >= 32701 && large) return large;
    } else if (is(n, "VARCHAR")) {
        if (length >= 4001 && length <= 32700) return "LONG VARCHAR";
        if (length >= 32701 && large) return large;
    } else if (is(n, "LONG VARCHAR")) {
        if (length >= 32701 && large) return large;
    } else if (is(n, "GRAPHIC")) {
        if (length >= 128 && length <= 2000) return "VARGRAPHIC";
        if (length >= 2001 && length <= 16350) return "LONG VARGRAPHIC";
    } else if (is(n, "VARGRAPHIC")) {
        if (length >= 2001 && length <= 16350) return "LONG VARGRAPHIC";
    }
    return n;
}

// The midrange kinds take no character column above their limits.
ZQSTRING midrangeLimit(const ZQSTRING& n, std::int32_t length) {
    if ((is(n, "CHAR") && length > 32766) || (is(n, "VARCHAR") && length > 32740))
        return ZQSTRING();
    return n;
}

constexpr std::int32_t kDecimalLimit = 31;

ZQRC notFound(const char* method) {
    return qmd::failure(qmd::kNotFound, qmd::kConversionModule, method);
}

}  // namespace

conversionElement::conversionElement(const char* databaseType, const char* nativeType,
                                     const char* odbcType, const std::int32_t (&r)[9])
    : databaseType_(databaseType),
      nativeType_(nativeType),
      odbcType_(odbcType),
      precisionRequired_(r[0]),
      scaleRequired_(r[1]),
      fixedSize_(r[2]),
      precisionLength_(r[3]),
      defaultPrecision_(r[4]),
      defaultScale_(r[5]),
      textApplicable_(r[6]),
      nullApplicable_(r[7]),
      reverseOnly_(r[8]) {}

bool conversionElement::operator==(const conversionElement& o) const {
    return databaseType_ == o.databaseType_ &&
           ((nativeType_ == o.nativeType_ && reverseOnly_ == o.reverseOnly_) ||
            odbcType_ == o.odbcType_);
}

DataTypeConversion* DataTypeConversion::getInstance() {
    return qmd::builtInList(Instance, &DataTypeConversion::createKVTTable, [](const ZQRC&) {});
}

ZQRC DataTypeConversion::createKVTTable() {
    for (const TableDef& t : kTables) {
        std::vector<RowDef> rows(t.rows.begin(), t.rows.end());
        for (const Exchange& x : t.exchanges)
            if (x.first != 0) std::swap(rows[x.first - 1], rows[x.second - 1]);
        for (const Recode& r : t.recodes)
            if (r.row != 0) rows[r.row - 1].code = r.code;
        for (const RowDef& r : rows)
            list_.emplace_back(t.databaseType, r.native, r.odbc ? r.odbc : r.native,
                               kRules[r.code - 'a']);
    }
    return ZQRC();
}

ZQSTRING DataTypeConversion::convertToODBC(const ZQSTRING& inputNativeType, int nativeDataBase) {
    const std::vector<conversionElement>& rows = getInstance()->list_;
    const std::size_t p = nativeRow(rows, kindText(nativeDataBase), inputNativeType);
    return p == qmd::kNoRow ? ZQSTRING() : rows[p].getODBCEquivalent();
}

ZQSTRING DataTypeConversion::convertToNative(const ZQSTRING& inputODBCType, int nativeDataBase,
                                             std::int32_t inputODBCLen, int inputODBCisText) {
    const std::vector<conversionElement>& rows = getInstance()->list_;
    // Reverse-only rows count here: they exist for this direction.
    const ZQSTRING kind = kindText(nativeDataBase);
    const std::size_t p = qmd::findRow(rows, ofKind(kind, [&](const conversionElement& e) {
                                           return e.getODBCEquivalent() == inputODBCType;
                                       }));
    if (p == qmd::kNoRow) return ZQSTRING();
    const ZQSTRING n = rows[p].getNativeDataType();
    switch (subtype(nativeDataBase).lengths) {
        case LengthRules::Family: return familyPromotion(n, inputODBCLen, inputODBCisText);
        case LengthRules::Midrange: return midrangeLimit(n, inputODBCLen);
        case LengthRules::None: break;
    }
    return n;
}

ZQSTRING DataTypeConversion::listFirstNativeType(int nativeDataBase, convrIterator& index) {
    const ZQSTRING kind = kindText(nativeDataBase);
    // The kind's first row, reverse only or not, starts the range.
    const auto anyRow = [](const conversionElement&) { return true; };
    const conversionElement* e = qmd::listFirstRow(getInstance()->list_, ofKind(kind, anyRow),
                                                   subtype(nativeDataBase).range, index);
    return e ? e->getNativeDataType() : ZQSTRING();
}

ZQSTRING DataTypeConversion::listNextNativeType(int nativeDataBase, convrIterator& index) {
    const ZQSTRING kind = kindText(nativeDataBase);
    const conversionElement* e =
        qmd::listNextRow(getInstance()->list_, ofKind(kind, notReverseOnly), index);
    return e ? e->getNativeDataType() : ZQSTRING();
}

conversionElement DataTypeConversion::getNativeTypeSpecs(const ZQSTRING& searchNativeType,
                                                         int nativeDataBase, ZQRC& rc) {
    const std::vector<conversionElement>& rows = getInstance()->list_;
    const std::size_t p = nativeRow(rows, kindText(nativeDataBase), searchNativeType);
    if (p != qmd::kNoRow) return rows[p];
    rc = notFound("DataTypeConversion::getNativeTypeSpecs");
    return conversionElement();
}

conversionElement DataTypeConversion::getPrecisionScale(const ZQSTRING& text1,
                                                        const ZQSTRING& text2,
                                                        std::int32_t precision,
                                                        std::int32_t scale,
                                                        const ZQSTRING& nativeType,
                                                        int nativeDataBase, ZQRC& rc) {
    const std::vector<conversionElement>& rows = getInstance()->list_;
    const ZQSTRING kind = kindText(nativeDataBase);
    traceWrite("DBTYPE:" + std::string(kind.toAscii().c_str()));  // whatever the trace level
    const std::size_t p = nativeRow(rows, kind, nativeType);
    if (p == qmd::kNoRow) {
        rc = notFound("DataTypeConversion::getPrecisionScale");
        return conversionElement();
    }
    conversionElement e = rows[p];
    if (!subtype(nativeDataBase).decimalRule) return e;
    if (!is(nativeType, "DECIMAL")) {
        e.setDefaultPrecision(precision);
        e.setDefaultScale(scale);
        return e;
    }
    if (precision > kDecimalLimit) {
        // Digits beyond the limit are taken from the scale first.
        e.setDefaultPrecision(kDecimalLimit);
        e.setDefaultScale(std::max(0, scale - (precision - kDecimalLimit)));
    } else if (scale <= kDecimalLimit) {
        e.setDefaultPrecision(precision);
        e.setDefaultScale(scale);
    }
    if (precision > kDecimalLimit || scale > kDecimalLimit) {
        const bool cut = precision > kDecimalLimit;
        rc = qmd::failure(qmd::kOverLimit, qmd::kConversionModule,
                          "DataTypeConversion::getPrecisionScale",
                          {text1, ZQSTRING::number(precision), ZQSTRING::number(scale), nativeType,
                           cut ? ZQSTRING::number(e.getDefaultPrecision()) : ZQSTRING("0"),
                           cut ? ZQSTRING::number(e.getDefaultScale()) : ZQSTRING("0"), text2});
    }
    return e;
}
