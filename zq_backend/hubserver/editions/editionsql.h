// One statement of the server on the edition tables: a fixed text around
// the qualified table ("prefix.edition", "prefix.editionrel") and its
// parameters, each bound as a value, in the order added. It runs on the
// server's control-database connection inside the caller's ControlWork,
// which owns the unit of work (and commits it).
//
//     EditionSql sql("DELETE FROM ", "edition", " WHERE editionnumber = ?");
//     sql.number(n);
//     ZQRC rc = sql.execute();
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <variant>
#include <vector>

#include "TimeStamp.h"
#include "ZQBusinessEdition.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

class ZQOdbcCursor;

class EditionSql {
public:
    EditionSql(const ZQSTRING& head, const char* table, const ZQSTRING& tail);

    // A text (VARCHAR), a 32-bit number (INTEGER), a number narrowed to
    // SMALLINT, a time as the local time (TIMESTAMP).
    EditionSql& text(const ZQSTRING& value);
    EditionSql& number(std::int32_t value);
    EditionSql& smallNumber(std::int32_t value);
    EditionSql& stamp(const TimeStamp& value);

    // Runs a statement that writes. An UPDATE or DELETE that touches no row
    // is 2011 with secondary code 100, or success when noRowIsSuccess.
    ZQRC execute(bool noRowIsSuccess = false);
    // Runs a select of the 22 columns (ZQBusinessEdition::kSelectList) and
    // appends at most `most` editions, in the order fetched.
    ZQRC select(ZQLIST<ZQBusinessEdition>& editions,
                std::size_t most = std::numeric_limits<std::size_t>::max());
    // Runs a select of one INTEGER column: its value into *value when the
    // first row holds one, else *value unchanged; found tells whether a row came.
    ZQRC selectNumber(std::int32_t* value, bool& found);

private:
    using Value = std::variant<WideParameter, SQLINTEGER, SQLSMALLINT, TIMESTAMP_STRUCT>;

    // Prepares the statement and binds every value, in order.
    ZQRC prepare(ZQOdbcCursor& cursor);

    ZQSTRING head_, tail_;
    const char* table_;
    std::vector<Value> values_;  // bound in place: not changed once prepare ran
};
