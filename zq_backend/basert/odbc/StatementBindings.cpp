/*
 * Remembers which parameters and columns a statement handle has bound, so that its next user can
 * skip binds the driver already holds. handOver() leaves the bindings in place but unclaimed; the
 * next user claims each with holds(), or binds anew and reports it with record(). settle() then
 * removes what is left pointing at the former user's memory. Where a column's buffer changes
 * between users, driverSide() offers a buffer kept here, and fillColumns() copies its value to the
 * current user's buffer after a fetch.
 */
#include "StatementBindings.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>

#include "ctypebytes.h"

namespace {

// A column of a C type that cTypeBytes does not size is not mirrored.
constexpr std::size_t kNotMirrored = kUnsizedCType;

unsigned terminatorBytes(SQLSMALLINT cType) {
    switch (cType) {
        case SQL_C_CHAR: return 1;
        case SQL_C_WCHAR: return sizeof(SQLWCHAR);
        default: return 0;
    }
}

}  // namespace

// True means that the driver holds exactly this binding, addresses included, so the bind call can
// be left out. Slot n - 1 stands for number n.
template <class Binding>
bool StatementBindings::claim(std::vector<Slot<Binding>>& slots, unsigned number,
                              const Binding& b) {
    if (number == 0 || number > slots.size()) return false;
    Slot<Binding>& s = slots[number - 1];
    if (!s.held || !(s.binding == b)) return false;
    s.mine = true;
    return true;
}

template <class Binding>
void StatementBindings::put(std::vector<Slot<Binding>>& slots, unsigned number, const Binding& b) {
    if (number == 0) return lose();  // a bookmark buffer must not outlive its user
    if (number > slots.size()) slots.resize(number);
    // A fresh binding is both held by the driver and claimed by the current user, so stale()
    // passes over it.
    slots[number - 1] = {true, true, b};
}

template <class Binding>
bool StatementBindings::stale(const std::vector<Slot<Binding>>& slots) {
    for (const Slot<Binding>& s : slots)
        if (s.held && !s.mine) return true;
    return false;
}

// While unknown_ is set no claim succeeds, which makes the caller bind again.
bool StatementBindings::holds(unsigned number, const Parameter& p) {
    return !unknown_ && claim(parameters_, number, p);
}

bool StatementBindings::holds(unsigned number, const Column& c) {
    if (unknown_) return false;
    if (claim(columns_, number, c)) return true;
    if (number == 0 || number > mirrors_.size() || !mirrors_[number - 1].store) return false;
    Slot<Column>& s = columns_[number - 1];
    // Bound to the record's buffer: held for any buffer of the same shape.
    const Column& d = s.binding;
    // The buffer's address is left out of the comparison on purpose. Whether there is an indicator
    // must agree, because the driver reports a length only where one was bound.
    if (!s.held || d.cType != c.cType || d.bufferLength != c.bufferLength ||
        (d.lengthOrIndicator == nullptr) != (c.lengthOrIndicator == nullptr))
        return false;
    // Only the copy's destination changes; the driver goes on writing to the same store.
    mirrors_[number - 1].target = c;
    s.mine = true;
    return true;
}

// Call it before the bind, bind what it returns, then pass that to record(). The first user gets c
// back and is bound directly; a store is made only when a later user rebinds a column that is
// still held.
StatementBindings::Column StatementBindings::driverSide(unsigned number, const Column& c) {
    pending_.reset();
    if (!handedOver_ || unknown_ || number == 0 || number > columns_.size() || !columns_[number - 1].held)
        return c;
    const std::size_t fixed = cTypeBytes(c.cType);
    if (fixed == kNotMirrored || (fixed == 0 && c.bufferLength <= 0)) return c;
    // With an 8-byte SQLLEN, a text buffer of 21 bytes takes 1 + (21 + 7) / 8 = 4 words: one for
    // the indicator and 24 bytes for the value.
    const std::size_t bytes = fixed ? fixed : static_cast<std::size_t>(c.bufferLength);
    // The indicator in the first word, the value after it.
    pending_ = std::make_unique<SQLLEN[]>(1 + (bytes + sizeof(SQLLEN) - 1) / sizeof(SQLLEN));
    SQLLEN* const store = pending_.get();
    return {c.cType, store + 1, c.bufferLength, c.lengthOrIndicator ? store : nullptr};
}

// Call it only after the bind succeeded: replacing the mirror frees the old store, which the
// driver must no longer point to.
void StatementBindings::record(unsigned number, const Column& c, const Column& driver) {
    put(columns_, number, driver);
    if (number == 0) return;
    if (driver == c && number > mirrors_.size()) return;  // bound to the user's buffer, as always
    if (number > mirrors_.size()) mirrors_.resize(number);
    // The buffer bound before is no longer the driver's: it may go.
    Mirror& m = mirrors_[number - 1];
    if (driver == c) {
        m = {};
        return;
    }
    // Moving pending_ hands over ownership without moving the memory, so the address just bound
    // stays valid.
    m = {std::move(pending_), c, cTypeBytes(c.cType), terminatorBytes(c.cType)};
    filling_ = true;
}

void StatementBindings::fillColumns() const {
    for (std::size_t i = 0; i < columns_.size() && i < mirrors_.size(); ++i) {
        const Mirror& m = mirrors_[i];
        // An unclaimed column still has the former user's buffer as its target, which must not be
        // written.
        if (!m.store || !columns_[i].held || !columns_[i].mine) continue;
        const Column& d = columns_[i].binding;
        const SQLLEN length = d.lengthOrIndicator ? *d.lengthOrIndicator : SQL_NO_TOTAL;
        if (m.target.lengthOrIndicator) *m.target.lengthOrIndicator = length;
        // For NULL only the indicator is passed on; the user's buffer keeps its old content.
        if (length == SQL_NULL_DATA) continue;
        std::size_t bytes = m.valueBytes;
        if (bytes == 0) {  // a text or bytes: as far as the value and its terminator reach
            const std::size_t room = static_cast<std::size_t>(d.bufferLength);
            // With room for 21 bytes and a one-byte terminator, a length of 5 copies 6 bytes, and
            // a value cut off from 40 copies 21. An unknown total is negative and copies the whole
            // room.
            bytes = length < 0 ? room : std::min(room, static_cast<std::size_t>(length) + m.terminator);
        }
        std::memcpy(m.target.buffer, d.buffer, bytes);
    }
}

void StatementBindings::record(unsigned number, const Parameter& p) {
    put(parameters_, number, p);
}

void StatementBindings::record(unsigned number, const Column& c) { record(number, c, c); }

// The same number and size give the same address again, so the next user's binding can match in
// holds(). A reused buffer still has its earlier content, and another size frees the old one, so
// that parameter must then be bound anew.
char* StatementBindings::parameterBuffer(unsigned number, std::size_t size) {
    for (Buffer& b : buffers_)
        if (b.number == number) {
            if (b.size != size) b = {number, size, std::make_unique<char[]>(size)};
            return b.bytes.get();
        }
    buffers_.push_back({number, size, std::make_unique<char[]>(size)});
    return buffers_.back().bytes.get();
}

void StatementBindings::handOver() {
    for (auto& s : parameters_) s.mine = false;
    for (auto& s : columns_) s.mine = false;
    handedOver_ = true;
}

// Run it once the new user's binds are done. Without a handover it does nothing. After a failure
// the record may no longer match the driver, so it is given up with lose().
SQLRETURN StatementBindings::settle(SQLHSTMT statement) {
    if (!handedOver_) return SQL_SUCCESS;
    handedOver_ = false;
    SQLRETURN rc = stale(parameters_) ? rebindParameters(statement) : SQL_SUCCESS;
    // A column left bound to the record's buffer does no harm: only one
    // left bound to the former user's buffer must go.
    bool staleColumn = false;
    for (std::size_t i = 0; i < columns_.size() && !staleColumn; ++i)
        staleColumn = columns_[i].held && !columns_[i].mine && (i >= mirrors_.size() || !mirrors_[i].store);
    if (rc == SQL_SUCCESS && staleColumn) rc = rebindColumns(statement);
    if (rc != SQL_SUCCESS) lose();
    return rc;
}

// The reset drops every parameter at once, so the claimed ones are bound again: of 1, 2 and 3 with
// 2 unclaimed, 1 and 3 return.
SQLRETURN StatementBindings::rebindParameters(SQLHSTMT statement) {
    SQLRETURN rc = SQLFreeStmt(statement, SQL_RESET_PARAMS);
    for (unsigned n = 1; n <= parameters_.size() && rc == SQL_SUCCESS; ++n) {
        Slot<Parameter>& s = parameters_[n - 1];
        s.held = s.held && s.mine;
        if (!s.held) continue;
        const Parameter& p = s.binding;
        rc = SQLBindParameter(statement, static_cast<SQLUSMALLINT>(n), p.parameterType, p.cType,
                              p.sqlType, p.columnSize, p.decimalDigits, p.value, p.bufferLength,
                              p.lengthOrIndicator);
    }
    return rc;
}

// A claimed mirror is bound to its store again, since the slot holds the driver's side. An
// unclaimed one loses its store here, after SQL_UNBIND has made the driver let go of it.
SQLRETURN StatementBindings::rebindColumns(SQLHSTMT statement) {
    SQLRETURN rc = SQLFreeStmt(statement, SQL_UNBIND);
    for (unsigned n = 1; n <= columns_.size() && rc == SQL_SUCCESS; ++n) {
        Slot<Column>& s = columns_[n - 1];
        s.held = s.held && s.mine;
        if (!s.held) {
            if (n <= mirrors_.size()) mirrors_[n - 1] = {};
            continue;
        }
        const Column& c = s.binding;
        rc = SQLBindCol(statement, static_cast<SQLUSMALLINT>(n), c.cType, c.buffer,
                        c.bufferLength, c.lengthOrIndicator);
    }
    return rc;
}
