/*
 * Moves values between the caller's host variables and a CLI statement. Inputs are bound in place:
 * the driver reads the caller's memory when the statement runs, so that memory and the length
 * words must last until then. Outputs take a detour through buffers owned by OutputColumns: bind
 * sets them up, a fetch by the caller fills them, and read converts them into the variables. read
 * relies on the types and lengths of the last bind, so bind must come first whenever the list may
 * have changed.
 */
#include "hostvariables.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "kvtsqlcli.h"

namespace kvt::app::staticsql {

namespace {

// The lowest bit of a type code tells that the variable has an indicator to be read; the code
// without it is the type itself. Types are therefore compared with this bit masked off.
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

// Counts variables from 1, as parameters and columns are, and reports the type code as given, with
// its nullable bit.
Outcome badVariable(size_t index, uint16_t type) {
    return Outcome(SQLA_BAD_CALL, {"host variable " + std::to_string(index + 1) + " of type " + std::to_string(type)});
}

// Binds one input by address. `length` must be the element of the caller's vector and not a copy,
// because the driver reads it again at execution.
SQLRETURN bindOne(SQLHSTMT stmt, size_t index, const sqla_host_var& v, SQLLEN& length) {
    const auto number = static_cast<SQLUSMALLINT>(index + 1);
    auto* bytes = static_cast<char*>(v.data);
    auto text = [&](SQLSMALLINT sqlType, char* at, size_t n) {
        length = static_cast<SQLLEN>(n);
        return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType, columnSize(n), 0, at, length, &length);
    };
    // An indicator counts only with an odd type code. NULL is bound as a VARCHAR of size 1
    // whatever the variable's type, since no value is read.
    if ((v.sqltype & kNullable) && v.indicator && *v.indicator < 0) {
        length = SQL_NULL_DATA;
        return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, bytes, 0, &length);
    }
    switch (v.sqltype & ~kNullable) {
        case SQLA_TYPE_CHAR: return text(SQL_CHAR, bytes, v.length);
        // The text ends at its NUL or, when there is none, at the declared length, so nothing past
        // the variable is read.
        case SQLA_TYPE_CSTRING: return text(SQL_VARCHAR, bytes, strnlen(bytes, v.length));
        case SQLA_TYPE_VARCHAR: {
            uint16_t n = 0;
            // Copied with memcpy because the length word may lie at an address not aligned for its
            // type.
            std::memcpy(&n, bytes, sizeof n);
            // The length word comes from the program and is held to the declared length: a word of
            // 50 in a variable of 20 binds 20 bytes.
            return text(SQL_VARCHAR, bytes + sizeof n, std::min<size_t>(n, v.length));
        }
        case SQLA_TYPE_CLOB: {
            uint32_t n = 0;
            std::memcpy(&n, bytes, sizeof n);
            return text(SQL_LONGVARCHAR, bytes + sizeof n, std::min<size_t>(n, v.length));
        }
        case SQLA_TYPE_INTEGER:
            // For a number of fixed size the driver needs no length; the word only has to differ
            // from SQL_NULL_DATA.
            length = 0;
            return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, bytes, 0, &length);
        case SQLA_TYPE_SMALLINT:
            length = 0;
            return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, bytes, 0, &length);
        default: return SQL_ERROR;  // not reached: the type was checked
    }
}

void setIndicator(const sqla_host_var& v, size_t value) {
    // The indicator has 16 bits, so a full length of 40,000 is told as 32,767 instead of turning
    // negative, which would read as NULL.
    if (v.indicator) *v.indicator = static_cast<int16_t>(std::min<size_t>(value, std::numeric_limits<int16_t>::max()));
}

// The bytes a text variable holds: its declared length, less the NUL of a
// 460/461 text; a VARCHAR's length word counts to 65,535.
size_t roomOf(const sqla_host_var& v) {
    switch (v.sqltype & ~kNullable) {
        // Needs a length of at least 1, or the subtraction wraps around; OutputColumns::bind
        // refuses 0 before it asks for the room.
        case SQLA_TYPE_CSTRING: return v.length - 1;
        case SQLA_TYPE_VARCHAR: return std::min<size_t>(v.length, std::numeric_limits<uint16_t>::max());
        default: return v.length;
    }
}

Outcome writeNumber(SQLUSMALLINT column, const sqla_host_var& v, SQLBIGINT value) {
    const bool small = (v.sqltype & ~kNullable) == SQLA_TYPE_SMALLINT;
    const SQLBIGINT low = small ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int32_t>::min();
    const SQLBIGINT high = small ? std::numeric_limits<int16_t>::max() : std::numeric_limits<int32_t>::max();
    // The range is checked before anything is written, so a value too big, such as 40,000 for a
    // SMALLINT, leaves the variable and its indicator as they were.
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

// A text into its variable in the type's form: `n` bytes of `text`, which
// is `total` bytes long (cut when that is more).
void writeText(const sqla_host_var& v, const char* text, size_t n, size_t total, bool& cut) {
    // `n` must not exceed roomOf(v): the blank padding computes v.length - n, and the NUL of a
    // CSTRING goes to bytes[n].
    auto* bytes = static_cast<char*>(v.data);
    switch (v.sqltype & ~kNullable) {
        case SQLA_TYPE_CHAR:
            std::memcpy(bytes, text, n);
            std::memset(bytes + n, ' ', v.length - n);
            break;
        case SQLA_TYPE_CSTRING:
            std::memcpy(bytes, text, n);
            bytes[n] = '\0';
            break;
        case SQLA_TYPE_VARCHAR: {
            const auto length = static_cast<uint16_t>(n);
            std::memcpy(bytes, &length, sizeof length);
            std::memcpy(bytes + sizeof length, text, n);
            break;
        }
        default: {  // CLOB
            const auto length = static_cast<uint32_t>(n);
            std::memcpy(bytes, &length, sizeof length);
            std::memcpy(bytes + sizeof length, text, n);
        }
    }
    // Only ever turned on here, so one cut column marks the whole row; read clears it at the
    // start.
    cut = cut || total > n;
    setIndicator(v, total > n ? total : 0);
}

}  // namespace

Outcome statementOutcome(SQLHSTMT stmt) {
    sqlca ca;
    kvtcliGetSqlca(SQL_NULL_HENV, SQL_NULL_HDBC, stmt, &ca);
    return Outcome::of(ca);
}

Outcome bindInputs(SQLHSTMT stmt, std::span<const sqla_host_var> inputs, std::vector<SQLLEN>& lengths) {
    // Drops the bindings of an earlier run, which may point to variables that are gone.
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    // Sized once before the loop, since the driver keeps the address of each element and growing
    // the vector would move them.
    lengths.assign(inputs.size(), 0);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].data || !isKnownType(inputs[i].sqltype)) return badVariable(i, inputs[i].sqltype);
        if (!SQL_SUCCEEDED(bindOne(stmt, i, inputs[i], lengths[i]))) return statementOutcome(stmt);
    }
    return Outcome();
}

Outcome OutputColumns::bind(SQLHSTMT stmt, std::span<const sqla_host_var> outputs) {
    // The nullable bit and the data addresses are left out of the comparison: the driver writes
    // only to the buffers here, so a list with other variables of the same shape keeps its
    // bindings.
    const bool same = m_columns.size() == outputs.size() &&
                      std::equal(outputs.begin(), outputs.end(), m_columns.begin(), [](const sqla_host_var& v, const Column& c) {
                          return (v.sqltype & ~kNullable) == c.type && v.length == c.length;
                      });
    if (same) return Outcome();
    reset(stmt);
    for (size_t i = 0; i < outputs.size(); ++i) {
        const sqla_host_var& v = outputs[i];
        const uint16_t type = v.sqltype & ~kNullable;
        // The whole list is checked before a column is made, so a bad variable leaves no columns
        // and the next bind starts afresh.
        if (!v.data || !isKnownType(v.sqltype) || (type == SQLA_TYPE_CSTRING && v.length == 0))
            return badVariable(i, v.sqltype);
    }
    // Every column's room first: the bound addresses must not move.
    m_columns.resize(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        Column& c = m_columns[i];
        c.type = outputs[i].sqltype & ~kNullable;
        c.length = outputs[i].length;
        // One byte more than the room, for the NUL the driver adds: a CSTRING of 11 has a room of
        // 10 and a buffer of 11, a VARCHAR of 20 a buffer of 21.
        c.buffer.assign(isText(c.type) ? roomOf(outputs[i]) + 1 : 0, '\0');
    }
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column& c = m_columns[i];
        const auto column = static_cast<SQLUSMALLINT>(i + 1);
        const SQLRETURN rc = isText(c.type)
                                 ? SQLBindCol(stmt, column, SQL_C_CHAR, c.buffer.data(), static_cast<SQLLEN>(c.buffer.size()),
                                              &c.indicator)
                                 : SQLBindCol(stmt, column, SQL_C_SBIGINT, &c.number, 0, &c.indicator);
        if (!SQL_SUCCEEDED(rc)) {
            // Taken before reset, whose call on the same statement would replace the diagnostics.
            Outcome o = statementOutcome(stmt);
            reset(stmt);
            return o;
        }
    }
    return Outcome();
}

void OutputColumns::reset(SQLHSTMT stmt) {
    // Unbinds before the buffers are freed, or a later fetch would write into released memory.
    // Without a handle only the buffers are dropped.
    if (!m_columns.empty() && stmt != SQL_NULL_HSTMT) SQLFreeStmt(stmt, SQL_UNBIND);
    m_columns.clear();
}

Outcome OutputColumns::read(std::span<const sqla_host_var> outputs, bool& cut) const {
    cut = false;
    for (size_t i = 0; i < outputs.size() && i < m_columns.size(); ++i) {
        const sqla_host_var& v = outputs[i];
        const Column& c = m_columns[i];
        const auto column = static_cast<SQLUSMALLINT>(i + 1);
        if (c.indicator == SQL_NULL_DATA) {
            // Columns before this one have already been written when the row fails here or in
            // writeNumber.
            if (!v.indicator) return Outcome(SQLA_NULL_NO_INDICATOR, {std::to_string(column)});
            *v.indicator = -1;
            continue;
        }
        if (!isText(c.type)) {
            if (Outcome o = writeNumber(column, v, c.number); o.failed()) return o;
            continue;
        }
        // The whole length, as the driver tells it; one it cannot tell is
        // more than the room.
        const size_t room = c.buffer.size() - 1;
        // With a room of 10, a value of 25 bytes gives 10 bytes copied, `cut` set and an indicator
        // of 25. SQL_NO_TOTAL becomes the largest size, so it always counts as cut and its
        // indicator is 32,767.
        const size_t total = c.indicator == SQL_NO_TOTAL ? std::numeric_limits<size_t>::max()
                                                         : static_cast<size_t>(std::max<SQLLEN>(c.indicator, 0));
        writeText(v, c.buffer.data(), std::min(total, room), total, cut);
    }
    return Outcome();
}

}  // namespace kvt::app::staticsql
