#include "hostvariables.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "kvtsqlcli.h"

namespace kvt::app::staticsql {

namespace {

constexpr uint16_t kNullable = 1;
// A text's column size for the driver: at least 1, as a size of 0 is none.
SQLULEN columnSize(size_t length) { return std::max<SQLULEN>(length, 1); }

bool isText(uint16_t type) {
    return type == SQLA_TYPE_CHAR || type == SQLA_TYPE_CSTRING || type == SQLA_TYPE_VARCHAR || type == SQLA_TYPE_CLOB;
}

bool isKnownType(uint16_t code) {
    const uint16_t type = code & ~kNullable;
    return isText(type) || type == SQLA_TYPE_INTEGER || type == SQLA_TYPE_SMALLINT;
}

Outcome badVariable(size_t index, uint16_t type) {
    return Outcome(SQLA_BAD_CALL, {"host variable " + std::to_string(index + 1) + " of type " + std::to_string(type)});
}

SQLRETURN bindOne(SQLHSTMT stmt, size_t index, const sqla_host_var& v, SQLLEN& length) {
    const auto number = static_cast<SQLUSMALLINT>(index + 1);
    auto* bytes = static_cast<char*>(v.data);
    auto text = [&](SQLSMALLINT sqlType, char* at, size_t n) {
        length = static_cast<SQLLEN>(n);
        return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType, columnSize(n), 0, at, length, &length);
    };
    if ((v.sqltype & kNullable) && v.indicator && *v.indicator < 0) {
        length = SQL_NULL_DATA;
        return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, bytes, 0, &length);
    }
    switch (v.sqltype & ~kNullable) {
        case SQLA_TYPE_CHAR: return text(SQL_CHAR, bytes, v.length);
        case SQLA_TYPE_CSTRING: return text(SQL_VARCHAR, bytes, strnlen(bytes, v.length));
        case SQLA_TYPE_VARCHAR: {
            uint16_t n = 0;
            std::memcpy(&n, bytes, sizeof n);
            return text(SQL_VARCHAR, bytes + sizeof n, std::min<size_t>(n, v.length));
        }
        case SQLA_TYPE_CLOB: {
            uint32_t n = 0;
            std::memcpy(&n, bytes, sizeof n);
            return text(SQL_LONGVARCHAR, bytes + sizeof n, std::min<size_t>(n, v.length));
        }
        case SQLA_TYPE_INTEGER:
            length = 0;
            return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, bytes, 0, &length);
        case SQLA_TYPE_SMALLINT:
            length = 0;
            return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, bytes, 0, &length);
        default: return SQL_ERROR;  // not reached: the type was checked
    }
}

// A column's text, at most `limit` bytes of it in `out`, and its whole
// length in `total`; false for NULL.
class TextReader {
public:
    bool read(SQLHSTMT stmt, SQLUSMALLINT column, size_t limit, SQLRETURN& rc, size_t& total) {
        m_buffer.resize(limit + 1);
        SQLLEN got = 0;
        rc = SQLGetData(stmt, column, SQL_C_CHAR, m_buffer.data(), static_cast<SQLLEN>(m_buffer.size()), &got);
        if (rc == SQL_NO_DATA) {
            rc = SQL_SUCCESS;
            got = 0;
        }
        if (!SQL_SUCCEEDED(rc) || got == SQL_NULL_DATA) return false;
        if (rc == SQL_SUCCESS) {
            m_size = static_cast<size_t>(got);
            total = m_size;
            return true;
        }
        // Cut: the whole length as the driver knows it, else counted.
        m_size = limit;
        total = got == SQL_NO_TOTAL ? limit + rest(stmt, column) : static_cast<size_t>(got);
        rc = SQL_SUCCESS;
        return true;
    }
    const char* data() const { return m_buffer.data(); }
    size_t size() const { return m_size; }

private:
    static size_t rest(SQLHSTMT stmt, SQLUSMALLINT column) {
        char chunk[4096];
        size_t n = 0;
        for (;;) {
            SQLLEN got = 0;
            const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, chunk, sizeof chunk, &got);
            if (!SQL_SUCCEEDED(rc)) return n;
            if (rc == SQL_SUCCESS) return n + static_cast<size_t>(std::max<SQLLEN>(got, 0));
            n += sizeof chunk - 1;
        }
    }

    std::vector<char> m_buffer;
    size_t m_size = 0;
};

void setIndicator(const sqla_host_var& v, size_t value) {
    if (v.indicator) *v.indicator = static_cast<int16_t>(std::min<size_t>(value, std::numeric_limits<int16_t>::max()));
}

Outcome readNumber(SQLHSTMT stmt, SQLUSMALLINT column, const sqla_host_var& v, bool& isNull) {
    SQLBIGINT value = 0;
    SQLLEN got = 0;
    if (!SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_SBIGINT, &value, 0, &got))) return statementOutcome(stmt);
    isNull = got == SQL_NULL_DATA;
    if (isNull) return Outcome();
    const bool small = (v.sqltype & ~kNullable) == SQLA_TYPE_SMALLINT;
    const SQLBIGINT low = small ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int32_t>::min();
    const SQLBIGINT high = small ? std::numeric_limits<int16_t>::max() : std::numeric_limits<int32_t>::max();
    if (value < low || value > high) return Outcome(SQLA_NUMBER_TOO_BIG, {std::to_string(column), std::to_string(value)});
    if (small) {
        const auto n = static_cast<int16_t>(value);
        std::memcpy(v.data, &n, sizeof n);
    } else {
        const auto n = static_cast<int32_t>(value);
        std::memcpy(v.data, &n, sizeof n);
    }
    setIndicator(v, 0);
    return Outcome();
}

// A text output: its room by type, its bytes written in the type's form.
Outcome readText(SQLHSTMT stmt, SQLUSMALLINT column, const sqla_host_var& v, TextReader& reader, bool& isNull,
                 bool& cut) {
    const uint16_t type = v.sqltype & ~kNullable;
    auto* bytes = static_cast<char*>(v.data);
    size_t room = v.length;
    if (type == SQLA_TYPE_CSTRING) {
        if (v.length == 0) return badVariable(column - 1u, v.sqltype);
        room = v.length - 1;  // the NUL's byte
    }
    if (type == SQLA_TYPE_VARCHAR) room = std::min<size_t>(room, std::numeric_limits<uint16_t>::max());
    SQLRETURN rc = SQL_SUCCESS;
    size_t total = 0;
    isNull = !reader.read(stmt, column, room, rc, total);
    if (!SQL_SUCCEEDED(rc)) return statementOutcome(stmt);
    if (isNull) return Outcome();
    const size_t n = reader.size();
    switch (type) {
        case SQLA_TYPE_CHAR:
            std::memcpy(bytes, reader.data(), n);
            std::memset(bytes + n, ' ', v.length - n);
            break;
        case SQLA_TYPE_CSTRING:
            std::memcpy(bytes, reader.data(), n);
            bytes[n] = '\0';
            break;
        case SQLA_TYPE_VARCHAR: {
            const auto length = static_cast<uint16_t>(n);
            std::memcpy(bytes, &length, sizeof length);
            std::memcpy(bytes + sizeof length, reader.data(), n);
            break;
        }
        default: {  // CLOB
            const auto length = static_cast<uint32_t>(n);
            std::memcpy(bytes, &length, sizeof length);
            std::memcpy(bytes + sizeof length, reader.data(), n);
        }
    }
    cut = cut || total > n;
    setIndicator(v, total > n ? total : 0);
    return Outcome();
}

}  // namespace

Outcome statementOutcome(SQLHSTMT stmt) {
    sqlca ca;
    kvtcliGetSqlca(SQL_NULL_HENV, SQL_NULL_HDBC, stmt, &ca);
    return Outcome::of(ca);
}

Outcome bindInputs(SQLHSTMT stmt, std::span<const sqla_host_var> inputs, std::vector<SQLLEN>& lengths) {
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    lengths.assign(inputs.size(), 0);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].data || !isKnownType(inputs[i].sqltype)) return badVariable(i, inputs[i].sqltype);
        if (!SQL_SUCCEEDED(bindOne(stmt, i, inputs[i], lengths[i]))) return statementOutcome(stmt);
    }
    return Outcome();
}

Outcome readOutputs(SQLHSTMT stmt, std::span<const sqla_host_var> outputs, bool& cut) {
    thread_local TextReader reader;
    cut = false;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const sqla_host_var& v = outputs[i];
        const uint16_t type = v.sqltype & ~kNullable;
        const auto column = static_cast<SQLUSMALLINT>(i + 1);
        if (!v.data || !isKnownType(v.sqltype)) return badVariable(i, v.sqltype);
        bool isNull = false;
        const Outcome o = isText(type) ? readText(stmt, column, v, reader, isNull, cut) : readNumber(stmt, column, v, isNull);
        if (o.failed()) return o;
        if (!isNull) continue;
        if (!v.indicator) return Outcome(SQLA_NULL_NO_INDICATOR, {std::to_string(column)});
        *v.indicator = -1;
    }
    return Outcome();
}

}  // namespace kvt::app::staticsql
