// What the generators of a step's SQL share (bvsql*.cpp, bvtokens.cpp):
// their failures, the checked names they paste, the literal default of an
// unmapped target column and the walk over the input columns of the step's
// Attribute maps. Inside the steps family only.
#pragma once

#include <vector>

#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Map.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "failure.h"

inline constexpr const char* kBVSqlModule = "QMDPBUSS";
inline constexpr const char* kBVTokenModule = "QMDPTOK";

namespace bvsql {

// A failure of the step's SQL: domain WhsQMD, source QMDPBUSS.
ZQRC failure(int code, const char* method, const FailureTokens& tokens = {});
// 3754, domain WhsSrv: a map that is neither Token, Literal nor Attribute.
ZQRC unknownMapKind(const char* method);

// name as a generated statement writes it (qmd::generatedName); a
// "schema.table" text has each part checked.
ZQRC name(const ZQSTRING& text, const char* method, ZQSTRING& out);
ZQRC qualified(const ZQSTRING& text, const char* method, ZQSTRING& out);

// Whether an unmapped target column gets a literal in the generated SELECT
// and INSERT: a NOT NULL column that is no ROWID and whose definition in
// the target's CREATE text has neither a default nor an identity clause.
// create is read once, on the first column that needs it.
class LiteralDefaults {
public:
    explicit LiteralDefaults(BusinessView& step) : step_(step) {}
    // literal receives Attribute::getLiteralValue of the column's type.
    ZQRC applies(const Attribute& column, bool& applies, ZQSTRING& literal);

private:
    BusinessView& step_;
    bool read_ = false;
    ZQSTRING create_;
};

// The walk over the input columns of the step's Attribute maps in target
// column order (Attribute::listFirstAttributeTypeInfo), with the
// correlation name that the step gives the current row's table.
class TypeInfoWalk {
public:
    explicit TypeInfoWalk(BusinessView& step) : step_(step) {}
    // Reads the step's source tables, opens the walk and finds the first
    // row's correlation; the end of the walk (3142) is no failure.
    ZQRC open(bool withCorrelations);
    // The next row (and its correlation); the end is no failure.
    ZQRC advance();
    // The current row.
    ZQSTRING colName, irName, tableName, crelName;
    dbaseType dbType = static_cast<dbaseType>(0);
    ZQSTRING correlation;

private:
    ZQRC findCorrelation();
    BusinessView& step_;
    Attribute cursor_;
    bool withCorrelations_ = false;
    std::vector<std::unique_ptr<DataResource>> sources_;
};

// The select-list text of an Attribute map at the walk's current row:
// colName for a flat file, else (correlation, or the map's correlation, or
// the table name) "." colName; then " AS " crelName when aliased names are
// wanted and the map has one.
ZQRC attributeColumn(Map& map, TypeInfoWalk& walk, bool aliased, const char* method, ZQSTRING& out);

}  // namespace bvsql

namespace bvsql {

// The FROM part of the step's SELECT: " FROM " with the unjoined tables, the
// merged joins, WHERE, GROUP BY and HAVING. older: the form of the older
// SELECT generator (local flat files in backquotes, joins and JOIN
// conditions over two columns, only JOIN conditions and row expressions in
// WHERE, only row expressions in HAVING, the stored GROUP BY list).
ZQSTRING fromPart(BusinessView& step, bool older, ZQRC& rc);

}  // namespace bvsql
