// The locator calls: the length of a locator's value, a piece of it, and
// where a text stands in it. Positions and lengths count bytes, from 1.
#include <algorithm>
#include <cstring>
#include <string>

#include "callframe.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"
#include "sqltext.h"

namespace kvt::cli {

namespace {

// The value a locator names; null (and the failure recorded) when the type
// is not the locator type or the locator is unknown or freed.
std::shared_ptr<const std::string> locatorValue(StatementRecord& statement, SQLSMALLINT type, SQLINTEGER locator) {
    if (type != KVTCLI_C_CLOB_LOCATOR) {
        statement.fail("HY003", 0, "the locator type must be the CLOB locator's");
        return nullptr;
    }
    std::shared_ptr<const std::string> value = statement.connection().locators().find(static_cast<uint32_t>(locator));
    if (!value) statement.fail("0F001", KVTCLI_LOCATOR_NOT_VALID, "the locator is not valid");
    return value;
}

SQLRETURN positionOutOfRange(StatementRecord& statement) {
    return statement.fail("22011", 0, "the position lies outside the value");
}

SQLRETURN subString(StatementRecord& statement, const std::string& value, SQLUINTEGER position, SQLUINTEGER count,
                    SQLSMALLINT targetType, SQLPOINTER buffer, SQLINTEGER size, SQLINTEGER* length) {
    if (targetType != SQL_C_CHAR) return statement.fail("HY003", 0, "a piece is read as character data");
    if (position < 1 || position > value.size() + 1) return positionOutOfRange(statement);
    const std::string_view piece = std::string_view(value).substr(position - 1, count);
    if (length) *length = static_cast<SQLINTEGER>(piece.size());
    if (!buffer || size < 1) return SQL_SUCCESS;
    const size_t copied = std::min(piece.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, piece.data(), copied);
    static_cast<char*>(buffer)[copied] = '\0';
    return copied < piece.size() ? statement.warn("01004", "the piece was cut to the buffer") : SQL_SUCCESS;
}

}  // namespace

}  // namespace kvt::cli

using namespace kvt::cli;

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLGetLength(SQLHSTMT stmt, SQLSMALLINT locatorType, SQLINTEGER locator,
                                                    SQLINTEGER* length, SQLINTEGER* indicator) {
    return framed(Call::GetLength, HandleTable::instance().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        statement.keepOwn({});
        const std::shared_ptr<const std::string> value = locatorValue(statement, locatorType, locator);
        if (!value) return SQL_ERROR;
        if (length) *length = static_cast<SQLINTEGER>(value->size());
        if (indicator) *indicator = 0;
        return SQL_SUCCESS;
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLGetSubString(SQLHSTMT stmt, SQLSMALLINT locatorType, SQLINTEGER locator,
                                                       SQLUINTEGER position, SQLUINTEGER count,
                                                       SQLSMALLINT targetType, SQLPOINTER value, SQLINTEGER size,
                                                       SQLINTEGER* length, SQLINTEGER* indicator) {
    return framed(Call::GetSubString, HandleTable::instance().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        statement.keepOwn({});
        const std::shared_ptr<const std::string> text = locatorValue(statement, locatorType, locator);
        if (!text) return SQL_ERROR;
        const SQLRETURN rc = subString(statement, *text, position, count, targetType, value, size, length);
        if (SQL_SUCCEEDED(rc) && indicator) *indicator = 0;
        return rc;
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLGetPosition(SQLHSTMT stmt, SQLSMALLINT locatorType, SQLINTEGER locator,
                                                      SQLCHAR* search, SQLINTEGER searchLength, SQLUINTEGER start,
                                                      SQLUINTEGER* position, SQLINTEGER* indicator) {
    return framed(Call::GetPosition, HandleTable::instance().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        statement.keepOwn({});
        const std::shared_ptr<const std::string> text = locatorValue(statement, locatorType, locator);
        if (!text) return SQL_ERROR;
        if (start < 1) return positionOutOfRange(statement);
        const size_t at = start > text->size() ? std::string::npos : text->find(sqlText(search, searchLength), start - 1);
        if (position) *position = at == std::string::npos ? 0 : static_cast<SQLUINTEGER>(at + 1);
        if (indicator) *indicator = 0;
        return SQL_SUCCESS;
    });
}
