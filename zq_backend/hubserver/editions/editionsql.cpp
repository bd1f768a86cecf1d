/*
 * Turns a statement's text and collected values into a prepared, bound ODBC cursor, then runs it
 * as a write, an edition select or a single-number select. Values queue up in values_ in the order
 * of the question marks, and prepare binds them by address, so the object must stay alive and
 * unchanged until the statement has run. Each run uses a cursor of its own.
 */
#include "editionsql.h"

#include "ControlWork.h"
#include "ZQOdbcCursor.h"

namespace {

// Binds one value as input parameter `number`.
ZQRC bindValue(ZQOdbcCursor& cursor, unsigned number, WideParameter& text) {
    return text.bind(cursor, number, SQL_VARCHAR);
}

ZQRC bindValue(ZQOdbcCursor& cursor, unsigned number, SQLINTEGER& value) {
    return cursor.bindParameter(number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0, nullptr);
}

ZQRC bindValue(ZQOdbcCursor& cursor, unsigned number, SQLSMALLINT& value) {
    return cursor.bindParameter(number, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &value, 0, nullptr);
}

ZQRC bindValue(ZQOdbcCursor& cursor, unsigned number, TIMESTAMP_STRUCT& value) {
    // 19 is the length of "yyyy-mm-dd hh:mm:ss"; with 0 decimal digits the parameter is declared
    // in whole seconds.
    return cursor.bindParameter(number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &value,
                                0, nullptr);
}

}  // namespace

EditionSql::EditionSql(const ZQSTRING& head, const char* table, const ZQSTRING& tail)
    : head_(head), tail_(tail), table_(table) {}

EditionSql& EditionSql::text(const ZQSTRING& value) {
    values_.emplace_back(WideParameter(value));
    return *this;
}

EditionSql& EditionSql::number(std::int32_t value) {
    values_.emplace_back(static_cast<SQLINTEGER>(value));
    return *this;
}

EditionSql& EditionSql::smallNumber(std::int32_t value) {
    // Nothing checks the range: 70000 would be bound as 4464.
    values_.emplace_back(static_cast<SQLSMALLINT>(value));
    return *this;
}

EditionSql& EditionSql::stamp(const TimeStamp& value) {
    TIMESTAMP_STRUCT odbc{};
    value.toOdbc(odbc);
    values_.emplace_back(odbc);
    return *this;
}

ZQRC EditionSql::prepare(ZQOdbcCursor& cursor) {
    ZQSTRING table;
    ZQRC rc = ControlWork::table(table_, table);
    cursor.connection = &ControlWork::connection();
    if (rc == 0) rc = cursor.prepare(head_ + table + tail_);
    unsigned number = 0;
    for (Value& value : values_) {
        if (rc != 0) break;
        ++number;
        // The reference matters: a copy would be gone by the time the cursor reads the bound
        // address.
        rc = std::visit([&](auto& v) { return bindValue(cursor, number, v); }, value);
    }
    return rc;
}

ZQRC EditionSql::execute(bool noRowIsSuccess) {
    ZQOdbcCursor cursor;
    ZQRC rc = prepare(cursor);
    if (rc == 0) rc = noRowIsSuccess ? cursor.executeIgnoreNDF() : cursor.execute();
    return rc;
}

// Every fetch refills the one buffer, so each row is populated before the next fetch. A failure
// midway keeps the editions already appended.
ZQRC EditionSql::select(ZQLIST<ZQBusinessEdition>& editions, std::size_t most) {
    ZQOdbcCursor cursor;
    EditionBuffer buffer;
    ZQRC rc = prepare(cursor);
    if (rc == 0) rc = ZQBusinessEdition::BindForPopulate(cursor, buffer);
    for (std::size_t taken = 0; rc == 0 && taken < most; ++taken) {
        if (cursor.fetch(rc) != 1) break;
        ZQBusinessEdition edition;
        (void)edition.Populate(buffer);
        editions.append(std::move(edition));
    }
    return rc;
}

ZQRC EditionSql::selectNumber(std::int32_t* value, bool& found) {
    ZQOdbcCursor cursor;
    SQLINTEGER column = 0;
    SQLLEN indicator = SQL_NULL_DATA;
    ZQRC rc = prepare(cursor);
    if (rc == 0) rc = cursor.bindCol(1, SQL_C_SLONG, &column, 0, &indicator);
    found = rc == 0 && cursor.fetch(rc) == 1;
    // MAX over an empty table yields one row holding NULL: found is true and *value keeps what the
    // caller put there.
    if (found && indicator != SQL_NULL_DATA) *value = column;
    return rc;
}
