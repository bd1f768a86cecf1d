#include "StatementBindings.h"

#include <sqlext.h>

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
    slots[number - 1] = {true, true, b};
}

template <class Binding>
bool StatementBindings::stale(const std::vector<Slot<Binding>>& slots) {
    for (const Slot<Binding>& s : slots)
        if (s.held && !s.mine) return true;
    return false;
}

bool StatementBindings::holds(unsigned number, const Parameter& p) {
    return !unknown_ && claim(parameters_, number, p);
}

bool StatementBindings::holds(unsigned number, const Column& c) {
    return !unknown_ && claim(columns_, number, c);
}

void StatementBindings::record(unsigned number, const Parameter& p) {
    put(parameters_, number, p);
}

void StatementBindings::record(unsigned number, const Column& c) { put(columns_, number, c); }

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

SQLRETURN StatementBindings::settle(SQLHSTMT statement) {
    if (!handedOver_) return SQL_SUCCESS;
    handedOver_ = false;
    SQLRETURN rc = stale(parameters_) ? rebindParameters(statement) : SQL_SUCCESS;
    if (rc == SQL_SUCCESS && stale(columns_)) rc = rebindColumns(statement);
    if (rc != SQL_SUCCESS) lose();
    return rc;
}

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

SQLRETURN StatementBindings::rebindColumns(SQLHSTMT statement) {
    SQLRETURN rc = SQLFreeStmt(statement, SQL_UNBIND);
    for (unsigned n = 1; n <= columns_.size() && rc == SQL_SUCCESS; ++n) {
        Slot<Column>& s = columns_[n - 1];
        s.held = s.held && s.mine;
        if (!s.held) continue;
        const Column& c = s.binding;
        rc = SQLBindCol(statement, static_cast<SQLUSMALLINT>(n), c.cType, c.buffer,
                        c.bufferLength, c.lengthOrIndicator);
    }
    return rc;
}
