#include "locators.h"

#include <sqlext.h>

#include <cctype>
#include <cstring>
#include <string>

#include "diagnostics.h"
#include "kvtsqlcli.h"

namespace kvt::cli {

namespace {

// The size of the pieces in which a value is read.
constexpr SQLLEN kPiece = 32768;

// Reads the column's value in pieces; false (and the driver's answer in rc)
// when a piece fails, true with null set for an SQL NULL.
bool readWhole(SQLHSTMT stmt, SQLUSMALLINT column, std::string& value, bool& null, SQLRETURN& rc) {
    std::string piece(static_cast<size_t>(kPiece), '\0');
    for (;;) {
        SQLLEN length = 0;
        rc = SQLGetData(stmt, column, SQL_C_CHAR, piece.data(), kPiece, &length);
        if (rc == SQL_NO_DATA) return true;  // the last piece was read already
        if (!SQL_SUCCEEDED(rc)) return false;
        if (length == SQL_NULL_DATA) {
            null = true;
            return true;
        }
        // A cut piece fills the buffer but for its terminator.
        const bool cut = length == SQL_NO_TOTAL || length >= kPiece;
        value.append(piece.data(), cut ? static_cast<size_t>(kPiece - 1) : static_cast<size_t>(length));
        if (rc == SQL_SUCCESS || !cut) return true;
    }
}

std::string normalisedText(std::string_view sql) {
    std::string text;
    for (char c : sql) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!text.empty() && text.back() != ' ') text += ' ';
        } else {
            text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

SQLRETURN readIntoLocator(StatementRecord& statement, SQLUSMALLINT column, SQLPOINTER value, SQLLEN* indicator) {
    std::string text;
    bool null = false;
    SQLRETURN rc = SQL_SUCCESS;
    if (!readWhole(statement.handle(), column, text, null, rc)) return rc;
    if (null) {
        if (indicator) *indicator = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    const std::optional<uint32_t> locator = statement.connection().locators().add(std::move(text));
    if (!locator)
        return statement.fail("54000", KVTCLI_TOO_MANY_LOCATORS, "the connection holds as many locators as it may");
    const auto number = static_cast<SQLINTEGER>(*locator);
    if (value) std::memcpy(value, &number, sizeof number);
    if (indicator) *indicator = sizeof number;
    return SQL_SUCCESS;
}

SQLRETURN readLocatorColumns(StatementRecord& statement, SQLRETURN fetched) {
    const std::vector<LocatorBinding> columns = statement.locatorColumns();
    if (!SQL_SUCCEEDED(fetched) || columns.empty()) return fetched;
    SQLULEN rows = 1;
    SQLGetStmtAttr(statement.handle(), SQL_ATTR_ROW_ARRAY_SIZE, &rows, 0, nullptr);
    if (rows > 1)
        return statement.fail("HYC00", 0, "locator columns are fetched one row at a time");
    // The reads replace the fetch's diagnostics: keep them.
    std::vector<Diagnostic> kept;
    if (fetched == SQL_SUCCESS_WITH_INFO) kept = driverRecords(SQL_HANDLE_STMT, statement.handle());
    for (const LocatorBinding& column : columns) {
        const SQLRETURN rc = readIntoLocator(statement, column.number, column.value, column.indicator);
        if (!SQL_SUCCEEDED(rc)) return rc;
    }
    statement.keepOwn(std::move(kept));
    return fetched;
}

bool isFreeLocator(std::string_view sql) { return normalisedText(sql) == "FREE LOCATOR ?"; }

SQLRETURN freeBoundLocator(StatementRecord& statement) {
    const std::optional<LocatorBinding> bound = statement.locatorParameter(1);
    if (!bound) return statement.fail("07002", 0, "FREE LOCATOR needs its locator bound as parameter 1");
    SQLINTEGER locator = 0;
    std::memcpy(&locator, bound->value, sizeof locator);
    if ((bound->indicator && *bound->indicator == SQL_NULL_DATA) ||
        !statement.connection().locators().free(static_cast<uint32_t>(locator)))
        return statement.fail("0F001", KVTCLI_LOCATOR_NOT_VALID, "the locator is not valid");
    statement.keepOwn({});
    return SQL_SUCCESS;
}

}  // namespace kvt::cli
