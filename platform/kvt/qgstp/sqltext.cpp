// The SQL text of a remote operation and its host-variable markers: ":H",
// the value's number and one blank, outside single-quoted strings.
#include <algorithm>
#include <cstring>

#include "qgtrace.h"
#include "sqlomem.h"
#include "sqlqgclasses.h"
#include "sqltextscan.h"

using kvt::qg::raise;

namespace kvt::qg {

// The smallest marker is ":H0 ", so fewer than 4 bytes left cannot hold one. The returned length
// counts the blank: ":H12 " gives 5.
int markerLength(const char* text, int length, int position) {
    if (position < 0 || length - position < 4 || text[position] != ':' || text[position + 1] != 'H') return 0;
    int at = position + 2;
    while (at < length && at - position - 2 < kMaxMarkerDigits && text[at] >= '0' && text[at] <= '9') ++at;
    // The digit loop stops after nine digits, so a tenth stands where the blank is expected and
    // the whole is no marker. Digits that run to the end of the text are no marker either.
    if (at == position + 2 || at >= length || text[at] != ' ') return 0;
    return at + 1 - position;
}

int markerNumber(const char* text, int length, int position) {
    if (markerLength(text, length, position) == 0) return -1;
    int n = 0;
    // The loop has no bound of its own: markerLength has already proved that a blank follows the
    // digits. Nine digits give at most 999999999, which a 32-bit int holds.
    for (int at = position + 2; text[at] != ' '; ++at) n = n * 10 + (text[at] - '0');
    return n;
}

int nextMarker(const char* text, int length, int from) {
    bool quoted = false;
    // The scan starts at 0 even when `from` is larger, because whether `from` lies in a string
    // depends on all quotes before it.
    for (int at = 0; at < length; ++at) {
        // A doubled quote leaves and re-enters the string: it stays inside.
        if (text[at] == '\'') quoted = !quoted;
        else if (!quoted && at >= from && markerLength(text, length, at) > 0) return at;
    }
    return -1;
}

// Counts the quotes before `position` alone, so an opening quote itself counts as outside. The
// caller must keep `position` within the text.
bool outsideQuotes(const char* text, int position) {
    bool quoted = false;
    for (int at = 0; at < position; ++at)
        if (text[at] == '\'') quoted = !quoted;
    return !quoted;
}

}  // namespace kvt::qg

Remote_Operation::Remote_Operation(Remote_Connection* connection, Runtime_Operation* op, int* rc)
    : m_connection(connection), m_runtime(op) {
    sqlri_rquery* query = op ? op->get_query() : nullptr;
    if (query && query->statement) {
        // `rc` is written on failure only, so the caller must set it to 0 beforehand.
        const int copied = copy_SQL_statement(query->statement);
        if (rc && copied != 0) *rc = copied;
    }
}

Remote_Operation::~Remote_Operation() {
    if (m_text) sqlofmblkEx(m_text);
}

int Remote_Operation::report_eof() { return 0; }

FencedServer* Remote_Operation::get_server() const { return m_connection ? m_connection->get_server() : nullptr; }

// Replaces `replaced` bytes at `at` by `count` bytes, growing the block
// when needed; the text is never cut: past the limit it stays as it was.
int Remote_Operation::set_text(int at, int replaced, const char* bytes, int count) {
    const long newLength = static_cast<long>(m_length) - replaced + count;
    // The largest length let through is one below the limit, which leaves the last byte for the
    // terminator.
    if (newLength >= SQLQG_MAX_SQL_TEXT)
        return raise("Remote_Operation", "SQL statement text too long", kvt::qg::kTooLong);
    // `bytes` may point into the statement's own block. Moving the tail in place could then
    // overwrite the source, so such a call builds a new block even when the old one is large
    // enough.
    const bool aliased = m_text && bytes >= m_text && bytes < m_text + m_capacity;
    if (newLength + 1 > m_capacity || aliased) {
        // Capacity at least doubles, which keeps repeated appends cheap: from 256, a new length of
        // 300 asks for max(301, 512, 256) = 512, unless the limit is lower.
        const long wanted = std::min<long>(SQLQG_MAX_SQL_TEXT, std::max<long>({newLength + 1, 2L * m_capacity, 256}));
        void* block = nullptr;
        if (sqlogmblk(nullptr, static_cast<size_t>(wanted), 0, &block) != 0)
            return raise("Remote_Operation", "no memory for SQL text", kvt::qg::kNoMemory);
        char* fresh = static_cast<char*>(block);
        if (at > 0) std::memcpy(fresh, m_text, static_cast<size_t>(at));
        if (count > 0) std::memcpy(fresh + at, bytes, static_cast<size_t>(count));
        // With "a = :H0 b", `at` 4 and `replaced` 4, the tail is 9 - 4 - 4 = 1 byte; "? " in place
        // of the marker gives "a = ? b".
        const int tail = m_length - at - replaced;
        if (tail > 0) std::memcpy(fresh + at + count, m_text + at + replaced, static_cast<size_t>(tail));
        // The old block is freed after the copies, since head, tail and perhaps `bytes` are read
        // from it.
        if (m_text) sqlofmblkEx(m_text);
        m_text = fresh;
        m_capacity = static_cast<int>(wanted);
    } else {
        // The tail moves first, or a longer replacement would overwrite it; the ranges can
        // overlap, hence memmove.
        std::memmove(m_text + at + count, m_text + at + replaced, static_cast<size_t>(m_length - at - replaced));
        if (count > 0) std::memcpy(m_text + at, bytes, static_cast<size_t>(count));
    }
    m_length = static_cast<int>(newLength);
    m_text[m_length] = '\0';
    return 0;
}

int Remote_Operation::copy_SQL_statement(const char* text) {
    kvt::qg::TraceCall trace(kvt::qg::kFnSqlText);
    if (text == nullptr) return trace.result(raise("copy_SQL_statement", "null SQL statement"));
    // A text at or over the limit yields the limit itself, which set_text refuses instead of
    // storing a cut statement.
    const size_t n = strnlen(text, SQLQG_MAX_SQL_TEXT);
    return trace.result(set_text(0, m_length, text, static_cast<int>(n)));
}

int Remote_Operation::append_SQL_statement(const char* text) {
    kvt::qg::TraceCall trace(kvt::qg::kFnSqlText);
    if (text == nullptr) return trace.result(raise("append_SQL_statement", "null SQL statement"));
    const size_t n = strnlen(text, SQLQG_MAX_SQL_TEXT);
    return trace.result(set_text(m_length, 0, text, static_cast<int>(n)));
}

int Remote_Operation::insert_into_SQL_statement(const char* marker, const char* literal, int length, int position) {
    kvt::qg::TraceCall trace(kvt::qg::kFnInsertIntoSql);
    if (marker == nullptr || literal == nullptr || length < 0 || m_text == nullptr)
        return trace.result(raise("insert_into_SQL_statement", "null marker or literal"));
    const int markerSize = static_cast<int>(strnlen(marker, 64));
    // The range test comes before memcmp and keeps it inside the text; a marker longer than the
    // text makes the right side negative and is refused here.
    if (position < 0 || markerSize == 0 || position > m_length - markerSize ||
        std::memcmp(m_text + position, marker, static_cast<size_t>(markerSize)) != 0 ||
        !kvt::qg::outsideQuotes(m_text, position))
        return trace.result(raise("insert_into_SQL_statement", "no marker at position"));
    return trace.result(set_text(position, markerSize, literal, length));
}

int Remote_Operation::find_host_var(int from) const {
    return m_text ? kvt::qg::nextMarker(m_text, m_length, from) : -1;
}

int Remote_Operation::get_host_var_number(int position) const {
    return m_text ? kvt::qg::markerNumber(m_text, m_length, position) : -1;
}

// Returns where the search for the next marker goes on, or -1. For ":H3 " at 10 that is 14 when
// the marker stays and 12 when "? " replaces it. A replacement shortens the text, so positions
// found earlier beyond it no longer hold.
int Remote_Operation::move_host_var_ptr(int position, bool bound) {
    kvt::qg::TraceCall trace(kvt::qg::kFnMoveHostVar);
    const int size = m_text ? kvt::qg::markerLength(m_text, m_length, position) : 0;
    if (size == 0) return -1;
    if (!bound) return position + size;
    // The bound value becomes the statement's next parameter marker.
    if (set_text(position, size, "? ", 2) != 0) return -1;
    return position + 2;
}
