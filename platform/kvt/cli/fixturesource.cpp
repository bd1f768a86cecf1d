#include "fixturesource.h"

#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "datasource.h"
#include "diagnostics.h"
#include "kvtsqlcli.h"
#include "types.h"

namespace kvt::cli {

struct FixtureCursor {
    struct Binding {
        SQLSMALLINT cType;
        SQLPOINTER value;
        SQLLEN bufferLength;
        SQLLEN* indicator;
    };
    std::shared_ptr<const Fixture> fixture;
    const FixtureEntry* entry = nullptr;  // the prepared statement
    bool open = false;
    size_t next = 0;        // the next row to deliver
    long current = -1;      // the rowset's first row, for SQLGetData
    std::map<SQLUSMALLINT, Binding> bindings;
    std::map<SQLUSMALLINT, size_t> pieces;  // SQLGetData's offsets in the current row
    SQLULEN arraySize = 1;
    SQLUSMALLINT* status = nullptr;
    SQLULEN* fetched = nullptr;
};

namespace {

FixtureCursor& cursorOf(StatementRecord& statement) { return *statement.fixture(); }

SQLRETURN answer(HandleRecord& record, const std::vector<FixtureDiagnostic>& chain) {
    bool failure = false;
    std::vector<Diagnostic> records;
    for (const FixtureDiagnostic& d : chain) {
        records.push_back({d.sqlstate, d.native, d.message});
        failure = failure || d.sqlstate.compare(0, 2, "01") != 0;
    }
    record.keepOwn(std::move(records));
    if (chain.empty()) return SQL_SUCCESS;
    return failure ? SQL_ERROR : SQL_SUCCESS_WITH_INFO;
}

SQLRETURN ok(HandleRecord& record) {
    record.keepOwn({});
    return SQL_SUCCESS;
}

bool isCharacter(SQLSMALLINT cType) { return cType == SQL_C_CHAR || cType == SQL_C_BINARY; }

// UTF-8 text as the host's UTF-16 (a byte that begins no character is
// taken as itself).
std::u16string utf16(std::string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t code = c;
        size_t n = 1;
        if (c >= 0xF0 && i + 3 < text.size()) code = (c & 0x07u) << 18, n = 4;
        else if (c >= 0xE0 && i + 2 < text.size()) code = (c & 0x0Fu) << 12, n = 3;
        else if (c >= 0xC0 && i + 1 < text.size()) code = (c & 0x1Fu) << 6, n = 2;
        for (size_t k = 1; k < n; ++k) code |= (static_cast<unsigned char>(text[i + k]) & 0x3Fu) << (6 * (n - 1 - k));
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += n;
    }
    return out;
}

template <class T>
bool parsed(const std::string& text, T* out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

// One value into a caller's buffer of `room` bytes from byte `offset` of
// the value: 0 done, 1 cut (01004), -1 not convertible (22018).
int convert(const FixtureValue& value, SQLSMALLINT cType, void* out, SQLLEN room, SQLLEN* indicator, size_t offset) {
    if (value.null) {
        if (indicator) *indicator = SQL_NULL_DATA;
        return 0;
    }
    auto fixed = [&](const auto& number) {
        if (out) std::memcpy(out, &number, sizeof number);
        if (indicator) *indicator = sizeof number;
        return 0;
    };
    switch (cType) {
    case SQL_C_CHAR: case SQL_C_BINARY: {
        const bool text = cType == SQL_C_CHAR;
        const size_t left = offset < value.text.size() ? value.text.size() - offset : 0;
        const size_t roomLeft = room > 0 ? static_cast<size_t>(room) - (text ? 1 : 0) : 0;
        const size_t n = std::min(left, roomLeft);
        if (out && room > 0) {
            std::memcpy(out, value.text.data() + offset, n);
            if (text) static_cast<char*>(out)[n] = '\0';
        }
        if (indicator) *indicator = static_cast<SQLLEN>(left);
        return n < left ? 1 : 0;
    }
    case SQL_C_WCHAR: {
        const std::u16string wide = utf16(value.text);
        const size_t bytes = wide.size() * 2;
        const size_t left = offset < bytes ? bytes - offset : 0;
        const size_t roomLeft = room >= 2 ? (static_cast<size_t>(room) - 2) / 2 * 2 : 0;
        const size_t n = std::min(left, roomLeft);
        if (out && room >= 2) {
            std::memcpy(out, reinterpret_cast<const char*>(wide.data()) + offset, n);
            std::memset(static_cast<char*>(out) + n, 0, 2);
        }
        if (indicator) *indicator = static_cast<SQLLEN>(left);
        return n < left ? 1 : 0;
    }
    case SQL_C_SHORT: case SQL_C_SSHORT: {
        int16_t n = 0;
        return parsed(value.text, &n) ? fixed(n) : -1;
    }
    case SQL_C_LONG: case SQL_C_SLONG: {
        int32_t n = 0;
        return parsed(value.text, &n) ? fixed(n) : -1;
    }
    case SQL_C_SBIGINT: {
        int64_t n = 0;
        return parsed(value.text, &n) ? fixed(n) : -1;
    }
    case SQL_C_DOUBLE: case SQL_C_FLOAT: {
        double d = 0;
        if (!parsed(value.text, &d)) return -1;
        return cType == SQL_C_DOUBLE ? fixed(d) : fixed(static_cast<float>(d));
    }
    default: return -1;
    }
}

SQLRETURN notConvertible(StatementRecord& statement, size_t row, SQLUSMALLINT column) {
    return statement.fail("22018", 0,
                          "fixture row " + std::to_string(row + 1) + " column " + std::to_string(column) +
                              ": the value does not convert to the bound type");
}

}  // namespace

std::string fixtureFileOf(std::string_view dataSource) { return dataSourceAttribute(dataSource, "KvtFixture"); }

std::shared_ptr<const Fixture> loadFixture(const std::string& file, std::string* why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *why = "the fixture file " + file + " cannot be read";
        return nullptr;
    }
    std::string text;
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        text.append(block, static_cast<size_t>(in.gcount()));
        if (text.size() > kFixtureMaxFile) break;
    }
    std::string reason;
    std::optional<Fixture> fixture = parseFixture(text, &reason);
    if (!fixture) {
        *why = "the fixture file " + file + " is refused: " + reason;
        return nullptr;
    }
    return std::make_shared<const Fixture>(std::move(*fixture));
}

std::shared_ptr<FixtureCursor> newFixtureCursor(std::shared_ptr<const Fixture> fixture) {
    auto cursor = std::make_shared<FixtureCursor>();
    cursor->fixture = std::move(fixture);
    return cursor;
}

SQLHSTMT fixtureHandle(FixtureCursor& cursor) { return &cursor; }

SQLRETURN fixtureSetStmtAttr(StatementRecord& statement, SQLINTEGER attribute, SQLPOINTER value) {
    FixtureCursor& c = cursorOf(statement);
    const auto number = static_cast<SQLULEN>(reinterpret_cast<uintptr_t>(value));
    switch (attribute) {
    case SQL_ATTR_ROW_ARRAY_SIZE:
        if (number == 0) return statement.fail("HY024", 0, "a row array of no rows");
        c.arraySize = number;
        return ok(statement);
    case SQL_ATTR_ROW_STATUS_PTR: c.status = static_cast<SQLUSMALLINT*>(value); return ok(statement);
    case SQL_ATTR_ROWS_FETCHED_PTR: c.fetched = static_cast<SQLULEN*>(value); return ok(statement);
    case SQL_ATTR_ROW_BIND_TYPE:
        if (number != SQL_BIND_BY_COLUMN) return fixtureUnsupported(statement, "row-wise binding");
        return ok(statement);
    default: return fixtureUnsupported(statement, "this statement attribute");
    }
}

SQLRETURN fixturePrepare(StatementRecord& statement, std::string_view sql) {
    FixtureCursor& c = cursorOf(statement);
    c.open = false;
    c.entry = c.fixture->find(sql);
    if (!c.entry) return statement.fail("42S02", -204, "the fixture data source holds no statement " + std::string(sql));
    const SQLRETURN rc = answer(statement, c.entry->prepareErrors);
    if (rc == SQL_ERROR) c.entry = nullptr;
    return rc;
}

SQLRETURN fixtureExecute(StatementRecord& statement) {
    FixtureCursor& c = cursorOf(statement);
    if (!c.entry) return statement.fail("HY010", 0, "no statement is prepared");
    const SQLRETURN rc = answer(statement, c.entry->executeErrors);
    if (rc == SQL_ERROR) return rc;
    c.open = !c.entry->columns.empty();
    c.next = 0;
    c.current = -1;
    c.pieces.clear();
    return rc;
}

SQLRETURN fixtureNumResultCols(StatementRecord& statement, SQLSMALLINT* count) {
    FixtureCursor& c = cursorOf(statement);
    if (!c.entry) return statement.fail("HY010", 0, "no statement is prepared");
    if (count) *count = static_cast<SQLSMALLINT>(c.entry->columns.size());
    return ok(statement);
}

SQLRETURN fixtureDescribeCol(StatementRecord& statement, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT nameSize,
                             SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                             SQLSMALLINT* nullable) {
    FixtureCursor& c = cursorOf(statement);
    if (!c.entry) return statement.fail("HY010", 0, "no statement is prepared");
    if (column < 1 || column > c.entry->columns.size()) return statement.fail("07009", 0, "no such column");
    const FixtureColumn& d = c.entry->columns[column - 1u];
    if (type) *type = describedType(d.type);
    if (size) *size = d.size;
    if (digits) *digits = d.digits;
    if (nullable) *nullable = d.nullable;
    if (nameLength) *nameLength = static_cast<SQLSMALLINT>(std::min<size_t>(d.name.size(), 32767));
    if (copyText(d.name, name, nameSize)) return statement.warn("01004", "the column name is cut");
    return ok(statement);
}

SQLRETURN fixtureBindCol(StatementRecord& statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                         SQLLEN bufferLength, SQLLEN* indicator) {
    FixtureCursor& c = cursorOf(statement);
    if (column < 1) return statement.fail("07009", 0, "no such column");
    if (!value) {
        c.bindings.erase(column);
        return ok(statement);
    }
    c.bindings[column] = {driverCType(cType), value, bufferLength, indicator};
    return ok(statement);
}

SQLRETURN fixtureFetch(StatementRecord& statement) {
    FixtureCursor& c = cursorOf(statement);
    if (!c.open) return statement.fail("24000", 0, "no cursor is open");
    const auto& rows = c.entry->rows;
    if (c.fetched) *c.fetched = 0;
    if (c.next >= rows.size()) {
        c.current = -1;
        if (!c.entry->fetchErrors.empty()) return answer(statement, c.entry->fetchErrors);
        statement.keepOwn({});
        return SQL_NO_DATA;
    }
    const size_t count = std::min<size_t>(c.arraySize, rows.size() - c.next);
    bool cut = false;
    for (size_t i = 0; i < count; ++i) {
        const std::vector<FixtureValue>& row = rows[c.next + i];
        for (const auto& [number, b] : c.bindings) {
            if (number > row.size()) return statement.fail("07009", 0, "a bound column the statement has not");
            const bool text = isCharacter(b.cType) || b.cType == SQL_C_WCHAR;
            const SQLLEN width = text ? b.bufferLength : 0;
            void* out = static_cast<char*>(b.value) + (text ? static_cast<size_t>(width) * i : 0);
            SQLLEN* indicator = b.indicator ? b.indicator + i : nullptr;
            if (!text) {
                // A fixed-size C type: its own size is the element's.
                static constexpr struct { SQLSMALLINT type; size_t size; } kSizes[] = {
                    {SQL_C_SHORT, 2}, {SQL_C_SSHORT, 2}, {SQL_C_LONG, 4}, {SQL_C_SLONG, 4},
                    {SQL_C_SBIGINT, 8}, {SQL_C_DOUBLE, 8}, {SQL_C_FLOAT, 4}};
                size_t size = 0;
                for (const auto& s : kSizes)
                    if (s.type == b.cType) size = s.size;
                if (size == 0) return fixtureUnsupported(statement, "this C type");
                out = static_cast<char*>(b.value) + size * i;
            }
            const int converted = convert(row[number - 1u], b.cType, out, b.bufferLength, indicator, 0);
            if (converted < 0) return notConvertible(statement, c.next + i, number);
            cut = cut || converted > 0;
        }
    }
    if (c.status)
        for (size_t i = 0; i < c.arraySize; ++i) c.status[i] = i < count ? SQL_ROW_SUCCESS : SQL_ROW_NOROW;
    if (c.fetched) *c.fetched = count;
    c.current = static_cast<long>(c.next);
    c.next += count;
    c.pieces.clear();
    if (cut) return statement.warn("01004", "a value is cut to its buffer");
    return ok(statement);
}

SQLRETURN fixtureGetData(StatementRecord& statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                         SQLLEN bufferLength, SQLLEN* indicator) {
    FixtureCursor& c = cursorOf(statement);
    if (!c.open || c.current < 0) return statement.fail("24000", 0, "no row is fetched");
    const std::vector<FixtureValue>& row = c.entry->rows[static_cast<size_t>(c.current)];
    if (column < 1 || column > row.size()) return statement.fail("07009", 0, "no such column");
    const FixtureValue& v = row[column - 1u];
    const SQLSMALLINT type = driverCType(cType);
    const bool pieces = isCharacter(type) || type == SQL_C_WCHAR;
    auto at = c.pieces.find(column);
    if (at != c.pieces.end() && (!pieces || v.null)) {
        statement.keepOwn({});
        return SQL_NO_DATA;
    }
    const size_t offset = at == c.pieces.end() ? 0 : at->second;
    const size_t length = type == SQL_C_WCHAR ? utf16(v.text).size() * 2 : v.text.size();
    if (pieces && at != c.pieces.end() && offset >= length) {
        statement.keepOwn({});
        return SQL_NO_DATA;
    }
    const int converted = convert(v, type, value, bufferLength, indicator, offset);
    if (converted < 0) return notConvertible(statement, static_cast<size_t>(c.current), column);
    const size_t unit = type == SQL_C_WCHAR ? 2 : 1;
    const size_t terminator = type == SQL_C_CHAR ? 1 : type == SQL_C_WCHAR ? 2 : 0;
    const size_t taken = bufferLength > 0 && static_cast<size_t>(bufferLength) > terminator
                             ? (static_cast<size_t>(bufferLength) - terminator) / unit * unit
                             : 0;
    c.pieces[column] = pieces ? offset + std::min(taken, length - std::min(offset, length)) : 1;
    if (converted > 0) return statement.warn("01004", "the value continues");
    return ok(statement);
}

SQLRETURN fixtureRowCount(StatementRecord& statement, SQLLEN* count) {
    FixtureCursor& c = cursorOf(statement);
    if (!c.entry) return statement.fail("HY010", 0, "no statement is prepared");
    if (count) *count = c.entry->count ? static_cast<SQLLEN>(*c.entry->count) : -1;
    return ok(statement);
}

SQLRETURN fixtureCloseCursor(StatementRecord& statement, bool quiet) {
    FixtureCursor& c = cursorOf(statement);
    const bool wasOpen = c.open;
    c.open = false;
    c.current = -1;
    c.pieces.clear();
    if (!wasOpen && !quiet) return statement.fail("24000", 0, "no cursor is open");
    return ok(statement);
}

void fixtureUnbind(StatementRecord& statement) { cursorOf(statement).bindings.clear(); }

SQLRETURN fixtureUnsupported(HandleRecord& record, const char* call) {
    return record.fail("HYC00", 0, std::string("the fixture data source does not serve ") + call);
}

}  // namespace kvt::cli
