/*
 * Lays out an SQLDA in m_area whose entries point into the Param records of m_params, and reads
 * back from those records what a call wrote. Setters size the buffer first and then let param
 * publish its address. The map keeps each record in place, so the indicator and length pointers
 * stay valid as others are added.
 */
#include "PromoteSqlda.h"

#include <algorithm>
#include <cstring>

#include "sqla.h"

namespace satpromotetest {

PromoteSqlda::PromoteSqlda(int count) : m_count(count), m_area(SQLDA_SIZE(count)) {
    sqlda* d = da();
    memcpy(d->sqldaid, SQLDA_EYECATCHER, 8);
    d->sqldabc = static_cast<int32_t>(m_area.size());
    d->sqln = static_cast<int16_t>(count);
    d->sqld = static_cast<int16_t>(count);
    // Gives each entry valid data and indicator pointers before any setter runs.
    for (int n = 1; n <= count; ++n) null(n);
}

// Parameters count from 1. One beyond m_count is stored but gets no entry, so the call does not
// see it. Call this after resizing p.data, since resizing can move the bytes.
PromoteSqlda::Param& PromoteSqlda::param(int n, uint16_t type, uint16_t length) {
    Param& p = m_params[n];
    if (n > m_count) return p;
    sqlvar& v = da()->sqlvar[n - 1].var;
    v.sqltype = type;
    v.sqllen = length;
    v.sqldata = p.data.data();
    v.sqlind = &p.indicator;
    return p;
}

PromoteSqlda& PromoteSqlda::withOutputs(uint32_t script1, uint32_t others) {
    lob(18, script1).lob(19, others).lob(20, others).lob(21, others);
    // The result starts at -1, so a call that never writes it is not taken for a 0.
    return room(23, 4001).fixed(24, 8).integer(25, -1);
}

PromoteSqlda& PromoteSqlda::text(int n, const std::string& value, uint16_t room) {
    Param& p = m_params[n];
    const auto length = static_cast<uint16_t>(value.size());
    // "ABC" with room 10 takes 12 bytes: a length of 3, then 10 bytes of room, and sqllen is 10.
    p.data.assign(2 + std::max<size_t>(length, room), '\0');
    memcpy(p.data.data(), &length, 2);
    memcpy(p.data.data() + 2, value.data(), length);
    p.indicator = 0;
    // The odd type number, base plus one, marks a nullable parameter, whose indicator is then
    // read.
    param(n, SQLA_TYPE_VARCHAR + 1, static_cast<uint16_t>(p.data.size() - 2));
    return *this;
}

PromoteSqlda& PromoteSqlda::overlong(int n, uint16_t said, uint16_t room) {
    text(n, std::string(room, 'A'));
    // Only the length prefix changes: said 500 with room 10 leaves 10 bytes behind a length of
    // 500.
    memcpy(m_params[n].data.data(), &said, 2);
    return *this;
}

PromoteSqlda& PromoteSqlda::integer(int n, int32_t value) {
    Param& p = m_params[n];
    p.data.assign(4, '\0');
    memcpy(p.data.data(), &value, 4);
    p.indicator = 0;
    param(n, SQLA_TYPE_INTEGER + 1, 4);
    return *this;
}

PromoteSqlda& PromoteSqlda::null(int n) {
    Param& p = m_params[n];
    p.data.assign(2, '\0');
    p.indicator = -1;
    param(n, SQLA_TYPE_VARCHAR + 1, 0);
    return *this;
}

PromoteSqlda& PromoteSqlda::lob(int n, uint32_t capacity) {
    Param& p = m_params[n];
    p.data.assign(capacity, '\x5A');  // what the caller's area held before
    p.indicator = 0;
    param(n, SQLA_TYPE_CLOB + 1, 0);
    if (n <= m_count) {
        sqlvar_lob& lob = *sqlda_extension(da(), n - 1);
        // The capacity goes into the extension because sqllen has 16 bits, too few for 100000.
        lob.maxLength = capacity;
        lob.actualLength = &p.actualLength;
    }
    return *this;
}

PromoteSqlda& PromoteSqlda::room(int n, uint16_t size) {
    Param& p = m_params[n];
    // The filler covers the length prefix too: unwritten, it reads 0x5A5A, or 23130, which
    // memberIndex cuts to the room.
    p.data.assign(2 + size, '\x5A');
    p.indicator = 0;
    param(n, SQLA_TYPE_VARCHAR + 1, size);
    return *this;
}

PromoteSqlda& PromoteSqlda::fixed(int n, uint16_t size) {
    Param& p = m_params[n];
    p.data.assign(size, ' ');
    p.indicator = 0;
    param(n, SQLA_TYPE_CHAR + 1, size);
    return *this;
}

std::string PromoteSqlda::lobText(int n) const {
    const Param& p = m_params.at(n);
    // Bounded by the buffer, so an overstated length cannot read past it.
    return std::string(p.data.data(), std::min<size_t>(p.actualLength, p.data.size()));
}

std::string PromoteSqlda::stepCode() const {
    const Param& p = m_params.at(24);
    return std::string(p.data.data(), strnlen(p.data.data(), p.data.size()));
}

// Parameter 25 must have been set by integer or withOutputs; a null one holds only two bytes.
int32_t PromoteSqlda::result() const {
    int32_t value = 0;
    memcpy(&value, m_params.at(25).data.data(), 4);
    return value;
}

std::string PromoteSqlda::memberIndex() const {
    const Param& p = m_params.at(23);
    uint16_t length = 0;
    memcpy(&length, p.data.data(), 2);
    return std::string(p.data.data() + 2, std::min<size_t>(length, p.data.size() - 2));
}

}  // namespace satpromotetest
