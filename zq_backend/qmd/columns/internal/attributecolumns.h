// The 22 own columns of ATTRIBUTE, described once, in the order the row is
// written and read (insert, update and every select take them in this
// order), each with the field of AttributeRecord that it holds.
// AttributeRecord is the stored part of a column with its defaults; a loaded
// row starts from those defaults, so that a NULL column gives its field the
// value of a new column, never the previous row's.
//
// AKVT2Cols_t is the row buffer of every listing of the class. Besides the
// 22 columns it has slots for the map's sequence number and the five common
// columns, which only the map-order listings select themselves (the other
// selects bind the common columns into their DIRSelect).
#pragma once

#include <sql.h>

#include <cstdint>
#include <span>

#include "AttributeRecord.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"
#include "textbinding.h"


namespace attrcol {

inline constexpr std::size_t kCount = 22;
// The leading slots of the map-order listings: the map's sequence number,
// then rztid, updated_by, update_ts, name, short_description.
inline constexpr std::size_t kMapSeqNo = 0;
inline constexpr std::size_t kCommonFirst = 1;

// The 22 column specs in the row's order.
std::span<const rowcol::Spec> specs();
// The six leading slots.
std::span<const rowcol::Spec> leadingSpecs();
// The record's values in the row's order.
rowcol::Values values(const AttributeRecord& record);
// The captured 22 columns as a record: NULL columns keep the defaults.
AttributeRecord record(const rowcol::Values& values);
// The first text field of the record longer than its column, as the
// column's name; null when every text fits.
const char* overlongColumn(const AttributeRecord& record);

// "schema.table" split at its first "."; without one, or with whole (a
// flat file's name), the schema is empty and the text is the table.
void splitQualified(const ZQSTRING& qualified, bool whole, ZQSTRING& schema, ZQSTRING& table);

// "prefix.Attribute" and "prefix.attribute" with the configured schema prefix.
ZQSTRING table();
ZQSTRING listTable();

}  // namespace attrcol

// The row buffer of the class's selects: the 22 columns, and the leading
// slots that only the map-order listings bind. Bound in place.
struct AKVT2Cols_t {
    rowcol::RowBuffer leading{attrcol::leadingSpecs()};
    rowcol::RowBuffer columns{attrcol::specs()};

    // Adds the 22 columns to a select (column numbers from 6 on).
    ZQRC addColumns(DIRSelect& select) { return columns.addTo(select); }
    // Adds the leading slots, then the columns: the map-order listings' list.
    ZQRC addAll(DIRSelect& select);
};

// The row buffer of the type-information listing: the input column's name,
// source or target, schema and table, the map's sequence number, the source
// or target's kind text, the map's correlation name and the output column's
// sequence number.
struct TypeInfoCols {
    WideColumn largeName{128};
    WideColumn irName{80};
    WideColumn schemaName{128};
    WideColumn tableName{255};
    SQLINTEGER mapSeqNo = 0;
    SQLLEN mapSeqNoInd = 0;
    WideColumn dbType{40};
    WideColumn crelName{128};
    SQLINTEGER outputSeqNo = 0;
    SQLLEN outputSeqNoInd = 0;

    ZQRC bind(ZQOdbcCursor& cursor);
};
