/*
 * Keeps one statistics row per step, through ODBC statements built from a single column list.
 * kColumns pairs each column name with a pointer to a Row member, and the statement builders, the
 * binding and the reading of NULLs walk it in the same order, so marker or result column n belongs
 * to entry n - 1. The writing operations open a unit of work, run their statements on the control
 * connection and commit only when these succeeded. The member row carries the data between the
 * steps: a select fills it, addRun changes it, and an insert or update writes it out.
 * ResetStatAttrs has to run before a select or an insert, because neither clears what an earlier
 * operation left there.
 */
#include "ZQLogStatistics.h"

#include <sqlext.h>

#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "ControlWork.h"
#include "ZQOdbcCursor.h"
#include "masking.h"
#include "textbinding.h"
#include "trace.h"
#include "utf8.h"

namespace {

using Row = ZQLogStatistics::Row;
using Field = std::variant<ZQSTRING Row::*, TimeStamp Row::*, std::uint32_t Row::*, std::int32_t Row::*,
                           std::int64_t Row::*>;

// The type of the member pointer decides how a column is bound and read: std::visit picks the
// branch at run time, and each branch is compiled for its own member type.
struct Column {
    const char* name;
    Field field;
    // It limits the text on the way in and sizes the buffer on the way out, so a text entry has to
    // give one; number and time entries leave it 0 and it is not read for them.
    std::size_t width = 0;  // a text column's width in bytes
};

constexpr std::size_t kNameWidth = 80;  // the step's and the process's names
constexpr std::size_t kKindWidth = 32;  // the resources' kinds and names

// The columns in the order of every statement.
const Column kColumns[] = {
    {.name = "BVName", .field = &Row::BVName, .width = kNameWidth},
    {.name = "BVSourceDBType", .field = &Row::BVSourceDBType, .width = kKindWidth},
    {.name = "BVSourceDBName", .field = &Row::BVSourceDBName, .width = kKindWidth},
    {.name = "BVTargetDBType", .field = &Row::BVTargetDBType, .width = kKindWidth},
    {.name = "BVTargetDBName", .field = &Row::BVTargetDBName, .width = kKindWidth},
    {.name = "FirstPullTS", .field = &Row::FirstPullTS},
    {.name = "TotalGoodPulls", .field = &Row::TotalGoodPulls},
    {.name = "TotalFailedPulls", .field = &Row::TotalFailedPulls},
    {.name = "TotalExecTime", .field = &Row::TotalExecTime},
    {.name = "LastExecTS", .field = &Row::LastExecTS},
    {.name = "LastExecElapsed", .field = &Row::LastExecElapsed},
    {.name = "MaxExecTS", .field = &Row::MaxExecTS},
    {.name = "MaxExecElapsed", .field = &Row::MaxExecElapsed},
    {.name = "MinExecTS", .field = &Row::MinExecTS},
    {.name = "MinExecElapsed", .field = &Row::MinExecElapsed},
    {.name = "MaxSizeTS", .field = &Row::MaxSizeTS},
    {.name = "MinSizeTS", .field = &Row::MinSizeTS},
    {.name = "StepGroupType", .field = &Row::StepGroupType},
    {.name = "ProcessName", .field = &Row::ProcessName, .width = kNameWidth},
    {.name = "TotalRowCountB", .field = &Row::TotalRowCountB},
    {.name = "TotalByteCountB", .field = &Row::TotalByteCountB},
    {.name = "LastExecRowsB", .field = &Row::LastExecRowsB},
    {.name = "LastExecBytesB", .field = &Row::LastExecBytesB},
    {.name = "MaxExecRowsB", .field = &Row::MaxExecRowsB},
    {.name = "MaxExecBytesB", .field = &Row::MaxExecBytesB},
    {.name = "MinExecRowsB", .field = &Row::MinExecRowsB},
    {.name = "MinExecBytesB", .field = &Row::MinExecBytesB},
    {.name = "MaxSizeRowsB", .field = &Row::MaxSizeRowsB},
    {.name = "MaxSizeBytesB", .field = &Row::MaxSizeBytesB},
    {.name = "MinSizeRowsB", .field = &Row::MinSizeRowsB},
    {.name = "MinSizeBytesB", .field = &Row::MinSizeBytesB},
};
// Taken from the list itself, it sizes the buffers of Parameters and ResultColumns and also places
// the key's marker in the update, which is number 32 after 31 columns.
constexpr std::size_t kColumnCount = std::size(kColumns);
// The first of the BIGINT columns, whose failed binds are traced.
constexpr std::size_t kFirstCountColumn = 19;

// "BVName<suffix>, BVSourceDBType<suffix>, ..."
ZQSTRING columnList(const char* suffix) {
    ZQSTRING list;
    for (const Column& c : kColumns) {
        // The separator goes in front of every name but the first, so none trails. With the suffix
        // " = ?" the result is the SET list "BVName = ?, BVSourceDBType = ?, ...".
        if (!list.empty()) list += u", ";
        list += ZQSTRING(c.name) + suffix;
    }
    return list;
}

// The table's name is joined into the text because a marker can stand only for a value, not for an
// identifier. The markers are counted from kColumns, so they match the names.
ZQSTRING BuildInsertStmt(const ZQSTRING& table) {
    ZQSTRING markers;
    for (std::size_t i = 0; i < kColumnCount; ++i) markers += i == 0 ? u"?" : u",?";
    return "INSERT INTO " + table + "(" + columnList("") + ") VALUES (" + markers + ")";
}

// The columns are named rather than selected with a star: bindColumn relies on result positions
// that follow kColumns, whatever order the table itself has.
ZQSTRING BuildSelectStmt(const ZQSTRING& table) {
    return "SELECT " + columnList("") + " FROM " + table + " WHERE BVName = ?";
}

// The step name is the parameter after the 31 columns.
ZQSTRING BuildUpdateStmt(const ZQSTRING& table) {
    return "UPDATE " + table + " SET " + columnList(" = ?") + " WHERE BVName = ?";
}

ZQSTRING BuildDeleteStmt(const ZQSTRING& table) { return "DELETE FROM " + table + " WHERE BVName = ?"; }

// What an insert or update binds besides the row's numbers: the texts cut
// to their columns' widths and the times in the ODBC form, held in place
// until the statement has run.
struct Parameters {
    std::array<WideParameter, kColumnCount> texts;
    // One slot for every column although only the time columns use theirs, so that the column's
    // index finds its buffer without a second mapping.
    std::array<TIMESTAMP_STRUCT, kColumnCount> stamps{};
};

// What a select reads besides the row's numbers, and every column's indicator.
struct ResultColumns {
    // Optional because the buffer's width is known only when bindColumn creates it; the entries of
    // number and time columns stay empty.
    std::array<std::optional<WideColumn>, kColumnCount> texts;
    std::array<TIMESTAMP_STRUCT, kColumnCount> stamps{};
    // The fetch fills these for number and time columns. A text column is bound without one, so
    // its entry stays 0 and says nothing about NULL.
    std::array<SQLLEN, kColumnCount> indicators{};
};

// The C and SQL type of a number member.
template <class Value>
constexpr std::pair<int, int> numberTypes() {
    // The first type describes the member in memory, the second the column. Both 32-bit members go
    // to INTEGER columns and differ only in the sign of the C type; what is left is the 64-bit
    // member.
    if constexpr (std::is_same_v<Value, std::uint32_t>) return {SQL_C_ULONG, SQL_INTEGER};
    if constexpr (std::is_same_v<Value, std::int32_t>) return {SQL_C_SLONG, SQL_INTEGER};
    return {SQL_C_SBIGINT, SQL_BIGINT};
}

// ODBC reads a bound parameter when the statement executes, not when it is bound. The buffers
// therefore have to outlive this call: texts and times lie in p, while a number is bound to the
// member of row itself, so row must not change between the bind and the execute.
ZQRC bindParameter(ZQOdbcCursor& cursor, Row& row, Parameters& p, std::size_t i) {
    const Column& c = kColumns[i];
    // ODBC counts parameters from 1 and the list from 0: TotalRowCountB at index 19 is parameter
    // 20.
    const auto number = static_cast<unsigned>(i + 1);
    return std::visit(
        [&](auto member) -> ZQRC {
            using Value = std::remove_reference_t<decltype(row.*member)>;
            if constexpr (std::is_same_v<Value, ZQSTRING>) {
                // The cut counts UTF-8 bytes, not characters: a name of 50 two-byte characters
                // needs 100 bytes, so a width of 80 keeps 40 of them. The value is stored in its
                // slot before the bind, because binding the temporary would leave a dangling
                // address.
                p.texts[i] = WideParameter(std::u16string(rw::prefixWithinUtf8Bytes(row.*member, c.width)));
                return p.texts[i].bind(cursor, number, SQL_VARCHAR, c.width);
            } else if constexpr (std::is_same_v<Value, TimeStamp>) {
                (row.*member).toOdbc(p.stamps[i]);
                // 19 is the length of yyyy-mm-dd hh:mm:ss, the ODBC column size of a timestamp
                // without fraction digits, and goes with the 0 decimal digits that follow.
                return cursor.bindParameter(number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19,
                                            0, &p.stamps[i], 0, nullptr);
            } else {
                const auto [cType, sqlType] = numberTypes<Value>();
                // Without an indicator pointer ODBC takes the value as not NULL. A row that is
                // written back thus holds 0 where a NULL number was read.
                return cursor.bindParameter(number, SQL_PARAM_INPUT, cType, sqlType, 0, 0, &(row.*member), 0,
                                            nullptr);
            }
        },
        c.field);
}

// The fetch writes numbers straight into row, while texts and times land in r and reach row only
// through takeColumn.
ZQRC bindColumn(ZQOdbcCursor& cursor, Row& row, ResultColumns& r, std::size_t i) {
    const Column& c = kColumns[i];
    const auto number = static_cast<unsigned>(i + 1);
    return std::visit(
        [&](auto member) -> ZQRC {
            using Value = std::remove_reference_t<decltype(row.*member)>;
            if constexpr (std::is_same_v<Value, ZQSTRING>) {
                return r.texts[i].emplace(c.width).bind(cursor, number);
            } else if constexpr (std::is_same_v<Value, TimeStamp>) {
                return cursor.bindCol(number, SQL_C_TYPE_TIMESTAMP, &r.stamps[i], sizeof r.stamps[i],
                                      &r.indicators[i]);
            } else {
                return cursor.bindCol(number, numberTypes<Value>().first, &(row.*member), 0, &r.indicators[i]);
            }
        },
        c.field);
}

// The fetched row into the members: a NULL number reads as 0, a NULL time
// keeps the time of the reset.
void takeColumn(Row& row, const ResultColumns& r, std::size_t i) {
    const bool null = r.indicators[i] == SQL_NULL_DATA;
    std::visit(
        [&](auto member) {
            using Value = std::remove_reference_t<decltype(row.*member)>;
            if constexpr (std::is_same_v<Value, ZQSTRING>) {
                // The optional holds a value here because bindColumn created it for the same index
                // before the fetch.
                row.*member = r.texts[i]->value();
            } else if constexpr (std::is_same_v<Value, TimeStamp>) {
                // A NULL leaves the member alone, which gives a defined time only because the
                // callers of selectRow reset the row first.
                if (!null) (row.*member).fromOdbc(r.stamps[i]);
            } else if (null) {
                // ODBC reports a NULL through the indicator alone, so the bound member needs its 0
                // set here.
                row.*member = 0;
            }
        },
        kColumns[i].field);
}

// Diagnostic lines of UpdateBVStats, written whatever the trace level.
constexpr std::string_view kDiagnosticTs = "ZQTrace: ts=";
// It differs from kDiagnosticTs by the space before the equals sign: a search of the trace for one
// form does not find the other.
constexpr std::string_view kCallDiagnosticTs = "ZQTrace: ts =";

// The number tells where the update stopped: 1 before the unit of work had started, 5 while
// binding the select, 8 for a missing row, 11 while binding the update.
void diagnostic(int number, const ZQSTRING& stepName) {
    traceDetail(kDiagnosticTs, std::to_string(number) + ": No Stats updated for ", stepName.toAscii());
}

// A failed call: the text names it ("4: cursor.prepare: ").
void callDiagnostic(const char* text, const ZQSTRING& stepName, const ZQRC& rc) {
    traceDetail(kCallDiagnosticTs, text + stepName.toAscii() + ".  System Message = " +
                                       maskConnectString(rc.GetSystemMessage()).toAscii());
}

ZQRC BindStatAttrs(ZQOdbcCursor& cursor, Row& row, Parameters& p) {
    for (std::size_t i = 0; i < kColumnCount; ++i) {
        const ZQRC rc = bindParameter(cursor, row, p, i);
        if (rc == 0) continue;
        // A failure in one of the first 19 columns leaves no line here. In an update, updateRow
        // adds its number 11 in both cases.
        if (i >= kFirstCountColumn)
            traceDetail(kCallDiagnosticTs, std::string("1: BinStatAttr for ") + kColumns[i].name +
                                               " failed.  System Message = " + rc.GetSystemMessage().toAscii());
        return rc;
    }
    return ZQRC();
}

// The columns are bound by address and filled by the fetch, so row and r have to stay where they
// are until then.
ZQRC bindResultColumns(ZQOdbcCursor& cursor, Row& row, ResultColumns& r) {
    for (std::size_t i = 0; i < kColumnCount; ++i)
        if (ZQRC rc = bindColumn(cursor, row, r, i); rc != 0) return rc;
    return ZQRC();
}

// Runs statements (given the table's name) in one unit of work.
template <class Statements>
ZQRC inUnitOfWork(Statements&& statements) {
    ZQSTRING table;
    ControlWork work;
    ZQRC rc = ControlWork::table("statistics", table);
    if (rc == 0) rc = work.start();
    if (rc == 0) rc = statements(table);
    // A failure at any step skips the commit and returns that step's code, and work goes out of
    // scope uncommitted.
    return rc != 0 ? rc : work.commit();
}

// A cursor of its own on the control connection.
struct Statement : ZQOdbcCursor {
    // Sets the inherited connection to the one ControlWork uses, so that the statement belongs to
    // the unit of work open there.
    Statement() { connection = &ControlWork::connection(); }
};

}  // namespace

ZQRC ZQLogStatistics::AddBVInfo(const ZQSTRING& stepName, const ZQSTRING& sourceKind, const ZQSTRING& sourceName,
                                const ZQSTRING& targetKind, const ZQSTRING& targetName, int stepGroupType,
                                const ZQSTRING& processName) {
    BasertTrace trace("ZQLogStatistics::AddBVInfo()");
    // The former row and the new one in one unit: a failed insert keeps the former.
    return inUnitOfWork([&](const ZQSTRING& table) {
        // Deleting first lets a step be promoted again without a second row; on a first promotion
        // there is nothing to delete and deleteRow still succeeds.
        ZQRC rc = deleteRow(table, stepName);
        if (rc != 0) return rc;
        // The reset comes before the assignments because it sets StepGroupType back to 0; only the
        // texts would survive it.
        ResetStatAttrs();
        row.BVName = stepName;
        row.BVSourceDBType = sourceKind;
        row.BVSourceDBName = sourceName;
        row.BVTargetDBType = targetKind;
        row.BVTargetDBName = targetName;
        row.StepGroupType = stepGroupType;
        row.ProcessName = processName;
        return insertRow(table);
    });
}

ZQRC ZQLogStatistics::DeleteBVInfo(const ZQSTRING& stepName) {
    BasertTrace trace("ZQLogStatistics::DeleteBVInfo()");
    return inUnitOfWork([&](const ZQSTRING& table) { return deleteRow(table, stepName); });
}

ZQRC ZQLogStatistics::UpdateBVStats(const ZQSTRING& stepName, int success, std::uint32_t elapsedSeconds,
                                    std::uint32_t rows, std::uint32_t bytes) {
    BasertTrace trace("ZQLogStatistics::UpdateBVStats()");
    ZQSTRING table;
    // The read, the change and the write in one unit: a run that ends at the
    // same time as another of the step is counted too.
    ControlWork work;
    ZQRC rc = ControlWork::table("statistics", table);
    if (rc == 0) rc = work.start();
    if (rc != 0) {
        diagnostic(1, stepName);
        return rc;
    }
    ResetStatAttrs();
    const int found = selectRow(table, stepName, rc);
    // rc is looked at before found, since selectRow returns 0 both for a missing row and for a
    // failure. It has already written the diagnostic for the failure.
    if (rc != 0) return rc;
    if (!found) {
        // A step that was never promoted has no row; its run is not counted.
        diagnostic(8, stepName);
        return work.commit();
    }
    addRun(success, elapsedSeconds, rows, bytes);
    if ((rc = updateRow(table, stepName)) != 0) return rc;
    if ((rc = work.commit()) != 0) callDiagnostic("13: cursor.commit: No stats updated for ", stepName, rc);
    return rc;
}

void ZQLogStatistics::ResetStatAttrs() {
    Row fresh;
    // One instant serves all six times, so a fresh row shows them equal rather than a few ticks
    // apart.
    const TimeStamp now;
    fresh.FirstPullTS = fresh.LastExecTS = fresh.MaxExecTS = fresh.MinExecTS = fresh.MaxSizeTS = fresh.MinSizeTS =
        now;
    // A default Row brings the zeros, and the texts are carried over by this list. A text member
    // added to Row is emptied by the reset unless it is named here too.
    for (ZQSTRING Row::*text : {&Row::BVName, &Row::BVSourceDBType, &Row::BVSourceDBName, &Row::BVTargetDBType,
                                &Row::BVTargetDBName, &Row::ProcessName})
        fresh.*text = row.*text;
    row = fresh;
}

// Changes row in memory only; updateRow stores it. For example, a first run of 10 seconds and 100
// rows sets all four extremes. A second of 10 seconds and 40 rows takes over the longest and the
// shortest run, since 10 equals 10, and the smallest size, while the largest stays at 100 rows;
// the totals are then 20 seconds and 140 rows.
void ZQLogStatistics::addRun(int success, std::uint32_t elapsedSeconds, std::uint32_t rows, std::uint32_t bytes) {
    if (success == 0) {
        ++row.TotalFailedPulls;
        return;
    }
    const TimeStamp now;
    // Tested before the count goes up, so the first success replaces the creation time even when
    // failed runs came before it.
    if (row.TotalGoodPulls == 0) row.FirstPullTS = now;
    ++row.TotalGoodPulls;
    row.TotalRowCountB += rows;
    row.TotalByteCountB += bytes;
    row.TotalExecTime += elapsedSeconds;
    row.LastExecTS = now;
    row.LastExecElapsed = elapsedSeconds;
    row.LastExecRowsB = rows;
    row.LastExecBytesB = bytes;
    // Equal values count as a new extreme: the latest of equal runs is kept.
    const bool first = row.TotalGoodPulls == 1;
    if (first || elapsedSeconds >= row.MaxExecElapsed) {
        row.MaxExecTS = now;
        row.MaxExecElapsed = elapsedSeconds;
        row.MaxExecRowsB = rows;
        row.MaxExecBytesB = bytes;
    }
    // The test of first matters most for the minimums: a fresh row holds 0, and a first run of 10
    // seconds would never be less than or equal to that.
    if (first || elapsedSeconds <= row.MinExecElapsed) {
        row.MinExecTS = now;
        row.MinExecElapsed = elapsedSeconds;
        row.MinExecRowsB = rows;
        row.MinExecBytesB = bytes;
    }
    // Rows alone decide the size extremes and the bytes only go along: a run of 100 small rows
    // counts as larger than one of 90 big ones.
    if (first || rows >= row.MaxSizeRowsB) {
        row.MaxSizeTS = now;
        row.MaxSizeRowsB = rows;
        row.MaxSizeBytesB = bytes;
    }
    if (first || rows <= row.MinSizeRowsB) {
        row.MinSizeTS = now;
        row.MinSizeRowsB = rows;
        row.MinSizeBytesB = bytes;
    }
}

// The result stays in row for getRow. When the step has no row, the counters are 0, the times are
// now and the texts are those of an earlier operation on this object, so the return value has to
// be checked first.
int ZQLogStatistics::RetrieveBVInfo(const ZQSTRING& stepName, ZQRC& rc) {
    BasertTrace trace("ZQLogStatistics::RetrieveBVInfo()");
    ZQSTRING table;
    ControlWork work(ControlWork::LockOnly);
    if ((rc = ControlWork::table("statistics", table)) != 0 || (rc = work.start()) != 0) return 0;
    ResetStatAttrs();
    return selectRow(table, stepName, rc);
}

ZQRC ZQLogStatistics::deleteRow(const ZQSTRING& table, const ZQSTRING& stepName) {
    Statement cursor;
    WideParameter name(stepName);
    ZQRC rc = cursor.prepare(BuildDeleteStmt(table));
    if (rc == 0) rc = name.bind(cursor, 1, SQL_VARCHAR);
    if (rc == 0) rc = cursor.executeIgnoreNDF();  // a step without a row is no failure
    return rc;
}

ZQRC ZQLogStatistics::insertRow(const ZQSTRING& table) {
    Statement cursor;
    Parameters parameters;
    ZQRC rc = cursor.prepare(BuildInsertStmt(table));
    if (rc == 0) rc = BindStatAttrs(cursor, row, parameters);
    if (rc == 0) rc = cursor.execute();
    return rc;
}

int ZQLogStatistics::selectRow(const ZQSTRING& table, const ZQSTRING& stepName, ZQRC& rc) {
    Statement cursor;
    WideParameter name(stepName);
    ResultColumns columns;
    if ((rc = cursor.prepare(BuildSelectStmt(table))) != 0) {
        callDiagnostic("4: cursor.prepare: No stats updated for ", stepName, rc);
        return 0;
    }
    rc = name.bind(cursor, 1, SQL_VARCHAR);
    if (rc == 0) rc = bindResultColumns(cursor, row, columns);
    if (rc != 0) {
        diagnostic(5, stepName);
        return 0;
    }
    if ((rc = cursor.execute()) != 0) {
        callDiagnostic("6: cursor.execute: No stats updated for ", stepName, rc);
        return 0;
    }
    if (cursor.fetch(rc) != 1) {
        // A fetch without a row leaves rc at 0 and is not logged here: UpdateBVStats writes its
        // own number 8 for it, and RetrieveBVInfo stays silent.
        if (rc != 0) callDiagnostic("7: cursor.fetch: No stats updated for ", stepName, rc);
        return 0;
    }
    // Runs only after a successful fetch, when the indicators and buffers hold this row's values.
    for (std::size_t i = 0; i < kColumnCount; ++i) takeColumn(row, columns, i);
    return 1;
}

// Writes all 31 columns, not just the changed ones, so row has to hold what selectRow read;
// otherwise reset values would replace the stored texts and totals.
ZQRC ZQLogStatistics::updateRow(const ZQSTRING& table, const ZQSTRING& stepName) {
    Statement cursor;
    Parameters parameters;
    WideParameter name(stepName);
    ZQRC rc = cursor.prepare(BuildUpdateStmt(table));
    if (rc != 0) {
        callDiagnostic("10: cursor.prepare: No stats updated for ", stepName, rc);
        return rc;
    }
    rc = BindStatAttrs(cursor, row, parameters);
    if (rc == 0) rc = name.bind(cursor, static_cast<unsigned>(kColumnCount + 1), SQL_VARCHAR);
    if (rc != 0) {
        diagnostic(11, stepName);
        return rc;
    }
    if ((rc = cursor.execute()) != 0) callDiagnostic("12: cursor.execute: No stats updated for ", stepName, rc);
    return rc;
}
