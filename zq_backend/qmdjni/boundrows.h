// The native objects behind QMDDIRInsert and QMDDIRSelect: the library's
// column lists (DIRInsert, DIRSelect), which DIRBase binds by address when
// the statement runs, and the value buffers and length indicators those
// addresses point to. A Java argument lives only for the native call that
// receives it, so each column and parameter owns its buffer here: made
// from the Java value, as long as the list, at a stable address.
//
// A BoundSelect also keeps its statement between SQLSelect and the
// SQLFetch calls that follow (one per select), on the process's control
// connection as it is when SQLSelect runs; it goes with the select.
#pragma once

#include <sql.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DIRBase.h"
#include "DIRInsert.h"
#include "DIRSelect.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmdjni {

// One bound value: a zero-filled buffer that starts with the Java int, of
// cbValueMax bytes within [sizeof(int), kMaxBytes], and its length or
// indicator word, initially pcbValue.
class BoundValue {
public:
    static constexpr SQLLEN kMaxBytes = 32767;

    BoundValue(std::int32_t value, long cbValueMax, long pcbValue);

    void* buffer() { return bytes_.get(); }
    SQLLEN size() const { return size_; }
    SQLLEN* indicator() { return &indicator_; }
    // The first four bytes, as an int (a fetched integer column).
    std::int32_t asInt() const;

private:
    SQLLEN size_;
    std::unique_ptr<unsigned char[]> bytes_;
    SQLLEN indicator_;
};

class BoundInsert {
public:
    explicit BoundInsert(const ZQSTRING& table) : insert(table) {}

    ZQRC add(const ZQSTRING& colName, int fParamType, int fCType, int fSqlType, unsigned cbColDef,
             int ibScale, std::int32_t rgbValue, long cbValueMax, long pcbValue);

    DIRInsert insert;

private:
    std::vector<std::unique_ptr<BoundValue>> values_;
};

class BoundSelect {
public:
    // A table name that is no plain or delimited name, or no schema and
    // name of plain parts, is refused (3122): the select then runs nothing,
    // and every statement of it reports that refusal.
    BoundSelect(const ZQSTRING& table, const ZQSTRING& where);
    BoundSelect(const BoundSelect&) = delete;
    BoundSelect& operator=(const BoundSelect&) = delete;

    ZQRC addCol(const ZQSTRING& colName, int fCType, std::int32_t rgbValue, long cbValueMax, long pcbValue);
    ZQRC addParm(unsigned ipar, int fParamType, int fCType, int fSqlType, unsigned cbColDef, int ibScale,
                 std::int32_t rgbValue, long cbValueMax, long pcbValue);

    // DIRBase::SQLSelect / SQLSelectId on the select's own statement.
    ZQRC select();
    ZQRC selectId(DIRId& id);
    // DIRBase::SQLFetch into object, after a select that succeeded; 0 and
    // the select's failure (or the unconnected statement's 2002) otherwise.
    int fetch(DIRBase& object, ZQRC& rc);

    // Columns that another object adds to the select (a step's row:
    // BusinessView::buildSelect), bound to buffers that owner holds. The
    // select keeps owner for as long as it lives, so that no statement of it
    // writes into a buffer freed before it. A refused select adds none.
    ZQRC addBoundColumns(const std::function<ZQRC(DIRSelect&)>& add, std::shared_ptr<void> owner);
    // A result column's buffer as an int and its indicator, by position from
    // 0 in the order added; 0 for a position that holds none.
    std::int32_t columnValue(int position) const;
    long columnIndicator(int position) const;

private:
    ZQRC prepare();

    std::optional<ZQRC> refused_;  // before select_, which its constructor makes from the check
    std::vector<std::shared_ptr<void>> owners_;  // before select_ and cursor_: goes after them
    DIRSelect select_;
    ZQOdbcCursor cursor_;
    std::optional<ZQRC> selected_;  // the last select's outcome; none before the first
    std::vector<std::unique_ptr<BoundValue>> columns_;
    std::vector<std::unique_ptr<BoundValue>> parameters_;
};

}  // namespace qmdjni
