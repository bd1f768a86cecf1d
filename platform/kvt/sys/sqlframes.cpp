/*
 * Turns the typed requests and answers of an SQL channel into flat message bodies and back. A
 * write function puts its fields through a Writer in a fixed order, and the read function of the
 * same type takes them back in that order, so the two must change together. A Reader carries the
 * position and the failure state through shared helpers such as readDescriptions and readFetch.
 * The public readers end with done, which refuses leftover bytes. After a false answer the output
 * may be partly filled and must not be used.
 */
#include "sqlframes.h"

#include <sqlext.h>

#include "kvtchannel.h"
#include "kvtnumbers.h"

namespace kvt::sqlframe {

namespace {

// Empties the vector on construction and then appends to it. A body therefore has one Writer,
// handed to the helpers by reference: a second one on the same vector would erase what is already
// there.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) { out_.clear(); }
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) { number(v, 2); }
    void u32(uint32_t v) { number(v, 4); }
    void u64(uint64_t v) { number(v, 8); }
    void bytes(const std::string& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void text16(const std::string& t) {
        u16(static_cast<uint16_t>(t.size()));
        bytes(t);
    }
    void text32(const std::string& t) {
        u32(static_cast<uint32_t>(t.size()));
        bytes(t);
    }
    // The fixed buffer makes the sqlca take KVT_SQLCA_SIZE bytes in the body, whatever padding the
    // struct has in memory.
    void ca(const sqlca& c) {
        unsigned char b[KVT_SQLCA_SIZE];
        kvtSqlcaToBytes(&c, b);
        out_.insert(out_.end(), b, b + sizeof b);
    }

private:
    void number(uint64_t v, int width) {
        for (int i = 0; i < width; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t>& out_;
};

// Reads field after field; a field past the end makes every later read
// fail, and nothing is taken before its length was checked.
class Reader {
public:
    // A null body with a length starts out failed; a null body of length 0 is an empty one that
    // done accepts.
    Reader(const uint8_t* body, std::size_t length) : p_(body), n_(body ? length : 0), ok_(body != nullptr || length == 0) {}
    bool u8(uint8_t& v) { return number(v, 1); }
    bool u16(uint16_t& v) { return number(v, 2); }
    bool i16(int16_t& v) {
        uint16_t u = 0;
        if (!number(u, 2)) return false;
        v = static_cast<int16_t>(u);
        return true;
    }
    bool u32(uint32_t& v) { return number(v, 4); }
    bool u64(uint64_t& v) { return number(v, 8); }
    bool i64(int64_t& v) {
        uint64_t u = 0;
        if (!number(u, 8)) return false;
        v = static_cast<int64_t>(u);
        return true;
    }
    // The count is compared with what is left, not added to at_, where a huge count could wrap
    // round. On failure b keeps its old content.
    bool bytes(std::string& b, std::size_t count) {
        if (!ok_ || count > n_ - at_) return ok_ = false;
        b.assign(reinterpret_cast<const char*>(p_ + at_), count);
        at_ += count;
        return true;
    }
    bool text16(std::string& t) {
        uint16_t n = 0;
        return u16(n) && bytes(t, n);
    }
    bool text32(std::string& t) {
        uint32_t n = 0;
        return u32(n) && bytes(t, n);
    }
    bool ca(sqlca& c) {
        if (!ok_ || n_ - at_ < KVT_SQLCA_SIZE) return ok_ = false;
        kvtSqlcaFromBytes(p_ + at_, &c);
        at_ += KVT_SQLCA_SIZE;
        return true;
    }
    // Whether `count` items of at least `each` bytes can still be there.
    bool room(std::size_t count, std::size_t each) const { return ok_ && count <= (n_ - at_) / each; }
    bool done() const { return ok_ && at_ == n_; }

private:
    // The width equals the size of T at each call, so the cast loses nothing. A short body leaves
    // v as it was: with 3 bytes left, a u32 fails and takes none of them.
    template <typename T>
    bool number(T& v, int width) {
        if (!ok_ || n_ - at_ < std::size_t(width)) return ok_ = false;
        uint64_t x = 0;
        for (int i = 0; i < width; ++i) x |= uint64_t(p_[at_ + i]) << (8 * i);
        v = static_cast<T>(x);
        at_ += width;
        return true;
    }
    const uint8_t* p_;
    std::size_t n_;
    // Never passes n_, so n_ - at_ cannot wrap below zero.
    std::size_t at_ = 0;
    bool ok_;
};

// The smallest size of an item, with its strings empty: 2+4+2+1+2 = 11, 2+1+4 = 7 and 1+4 = 5. The
// readers pass these to room, so a count the body cannot hold is refused before memory is taken
// for it.
constexpr std::size_t kDescriptionBytes = 11;  // type, length, scale, nullable, name length
constexpr std::size_t kParameterBytes = 7;     // type, state, length
constexpr std::size_t kCellBytes = 5;          // state, length

void writeDescriptions(Writer& w, const std::vector<Description>& list) {
    w.u16(static_cast<uint16_t>(list.size()));
    for (const Description& d : list) {
        w.u16(d.type);
        w.u32(d.length);
        w.u16(static_cast<uint16_t>(d.scale));
        w.u8(d.nullable);
        w.text16(d.name);
    }
}

bool readDescriptions(Reader& r, std::vector<Description>& list) {
    uint16_t count = 0;
    // A count of 100 needs at least 1100 bytes still unread.
    if (!r.u16(count) || !r.room(count, kDescriptionBytes)) return false;
    list.assign(count, Description{});
    for (Description& d : list)
        if (!r.u16(d.type) || !r.u32(d.length) || !r.i16(d.scale) || !r.u8(d.nullable) || !r.text16(d.name) ||
            d.nullable > 1)
            return false;
    return true;
}

void writeCell(Writer& w, const Cell& c) {
    w.u8(c.state);
    w.text32(c.bytes);
    // Only a long value has these 12 further bytes, so the state has to come first for readCell to
    // know where the next cell starts.
    if (c.state == kLong) {
        w.u64(c.total);
        w.u32(c.locator);
    }
}

bool readCell(Reader& r, Cell& c) {
    if (!r.u8(c.state) || c.state > kLong || !r.text32(c.bytes)) return false;
    // A null still carries its length field, which must be 0.
    if (c.state == kNull) return c.bytes.empty();
    if (c.state != kLong) return true;
    // A long value's piece is its first bytes, never the whole of it.
    return r.u64(c.total) && r.u32(c.locator) && c.total > c.bytes.size();
}

}  // namespace

// Statement 7 with the text "ab" gives 07 00 00 00, then 02 00 00 00, then 61 62: ten bytes.
void write(const PrepareRequest& r, std::vector<uint8_t>& out) {
    Writer w(out);
    w.u32(r.statement);
    w.text32(r.text);
}

void write(const PrepareAnswer& r, std::vector<uint8_t>& out) {
    Writer w(out);
    w.ca(r.ca);
    writeDescriptions(w, r.parameters);
    writeDescriptions(w, r.columns);
}

void write(const ExecuteRequest& r, std::vector<uint8_t>& out) {
    Writer w(out);
    w.u32(r.statement);
    w.u16(r.flags);
    w.u16(static_cast<uint16_t>(r.parameters.size()));
    for (const Parameter& p : r.parameters) {
        w.u16(p.type);
        w.u8(p.state);
        w.text32(p.bytes);
    }
}

namespace {

// No row carries a cell count of its own, so each must hold exactly r.columns cells, or the reader
// loses its place.
void writeFetch(Writer& w, const FetchAnswer& r) {
    w.ca(r.ca);
    w.u16(r.columns);
    w.u32(static_cast<uint32_t>(r.rows.size()));
    for (const auto& row : r.rows)
        for (const Cell& c : row) writeCell(w, c);
    w.u8(r.end);
}

// Leaves the check for leftover bytes to its callers, because the rows may be just the tail of an
// ExecuteAnswer.
bool readFetch(Reader& in, FetchAnswer& r) {
    uint32_t count = 0;
    if (!in.ca(r.ca) || !in.u16(r.columns) || !in.u32(count)) return false;
    // A row of no columns takes no bytes: only a bounded count of them is taken.
    if (r.columns == 0 ? count > KVT_CHANNEL_MAX_BODY : !in.room(std::size_t(count) * r.columns, kCellBytes))
        return false;
    r.rows.assign(count, {});
    for (auto& row : r.rows) {
        row.assign(r.columns, Cell{});
        for (Cell& c : row)
            if (!readCell(in, c)) return false;
    }
    return in.u8(r.end) && r.end <= 1;
}

}  // namespace

// With hasFirst set the body holds two sqlca records, the answer's own and the one that opens the
// fetch part; otherwise it ends after the flag.
void write(const ExecuteAnswer& r, std::vector<uint8_t>& out) {
    Writer w(out);
    w.ca(r.ca);
    w.u64(static_cast<uint64_t>(r.rows));
    w.u16(r.columns);
    w.u8(r.hasFirst);
    if (r.hasFirst) writeFetch(w, r.first);
}

void write(const FetchRequest& r, std::vector<uint8_t>& out) {
    Writer w(out);
    w.u32(r.statement);
    w.u32(r.rows);
}

void write(const FetchAnswer& r, std::vector<uint8_t>& out) {
    Writer w(out);
    writeFetch(w, r);
}

void write(const GetDataRequest& r, std::vector<uint8_t>& out) {
    Writer w(out);
    w.u32(r.statement);
    w.u32(r.locator);
    w.u64(r.offset);
    w.u32(r.length);
}

void write(const GetDataAnswer& r, std::vector<uint8_t>& out) {
    Writer w(out);
    w.ca(r.ca);
    w.text32(r.bytes);
}

void write(const PutDataRequest& r, std::vector<uint8_t>& out) {
    Writer w(out);
    w.u32(r.statement);
    w.u16(r.parameter);
    w.text32(r.bytes);
    w.u8(r.last);
}

void write(const CloseRequest& r, std::vector<uint8_t>& out) {
    Writer w(out);
    w.u32(r.statement);
    w.u16(r.mode);
}

void write(const CatalogRequest& r, std::vector<uint8_t>& out) {
    Writer w(out);
    w.u32(r.statement);
    w.u16(r.kind);
    // The number of patterns is not written: four are expected, an empty one being just a length
    // of 0.
    for (const std::string& p : r.patterns) w.text16(p);
}

void writeEndTran(uint16_t action, std::vector<uint8_t>& out) {
    Writer w(out);
    w.u16(action);
}

void writeSqlca(const sqlca& ca, std::vector<uint8_t>& out) {
    Writer w(out);
    w.ca(ca);
}

// Must keep step with writeCell; the 12 is the total and the locator. A 3-byte value and a null
// take 8 + 5 = 13 bytes, a long value with a piece of 16384 bytes takes 16401. What surrounds the
// rows in the answer is not counted.
std::size_t rowBytes(const std::vector<Cell>& row) {
    std::size_t n = 0;
    for (const Cell& c : row) n += kCellBytes + c.bytes.size() + (c.state == kLong ? 12 : 0);
    return n;
}

// The && chain reads from left to right and stops at the first failure, so the order of its
// operands is the layout of the body.
bool read(const uint8_t* body, std::size_t length, PrepareRequest& r) {
    Reader in(body, length);
    return in.u32(r.statement) && in.text32(r.text) && in.done();
}

bool read(const uint8_t* body, std::size_t length, PrepareAnswer& r) {
    Reader in(body, length);
    return in.ca(r.ca) && readDescriptions(in, r.parameters) && readDescriptions(in, r.columns) && in.done();
}

bool read(const uint8_t* body, std::size_t length, ExecuteRequest& r) {
    Reader in(body, length);
    uint16_t count = 0;
    if (!in.u32(r.statement) || !in.u16(r.flags) || !in.u16(count) || !in.room(count, kParameterBytes)) return false;
    r.parameters.assign(count, Parameter{});
    // Only a kValue parameter may bring bytes; a null or a kPutData one must have length 0.
    for (Parameter& p : r.parameters)
        if (!in.u16(p.type) || !in.u8(p.state) || p.state > kPutData || !in.text32(p.bytes) ||
            (p.state != kValue && !p.bytes.empty()))
            return false;
    return in.done();
}

bool read(const uint8_t* body, std::size_t length, ExecuteAnswer& r) {
    Reader in(body, length);
    if (!in.ca(r.ca) || !in.i64(r.rows) || !in.u16(r.columns) || !in.u8(r.hasFirst) || r.hasFirst > 1) return false;
    // The column count travels twice when rows come along, and the two must agree.
    if (r.hasFirst && (!readFetch(in, r.first) || r.first.columns != r.columns)) return false;
    return in.done();
}

bool read(const uint8_t* body, std::size_t length, FetchRequest& r) {
    Reader in(body, length);
    return in.u32(r.statement) && in.u32(r.rows) && in.done();
}

bool read(const uint8_t* body, std::size_t length, FetchAnswer& r) {
    Reader in(body, length);
    return readFetch(in, r) && in.done();
}

bool read(const uint8_t* body, std::size_t length, GetDataRequest& r) {
    Reader in(body, length);
    return in.u32(r.statement) && in.u32(r.locator) && in.u64(r.offset) && in.u32(r.length) && in.done();
}

bool read(const uint8_t* body, std::size_t length, GetDataAnswer& r) {
    Reader in(body, length);
    return in.ca(r.ca) && in.text32(r.bytes) && in.done();
}

bool read(const uint8_t* body, std::size_t length, PutDataRequest& r) {
    Reader in(body, length);
    return in.u32(r.statement) && in.u16(r.parameter) && in.text32(r.bytes) && in.u8(r.last) && r.last <= 1 &&
           r.parameter > 0 && in.done();
}

// The check takes kCloseStatement as the highest mode, so a new mode above it would be refused
// until this bound is raised.
bool read(const uint8_t* body, std::size_t length, CloseRequest& r) {
    Reader in(body, length);
    return in.u32(r.statement) && in.u16(r.mode) && r.mode <= kCloseStatement && in.done();
}

bool read(const uint8_t* body, std::size_t length, CatalogRequest& r) {
    Reader in(body, length);
    if (!in.u32(r.statement) || !in.u16(r.kind) || r.kind > kCatalogPrimaryKeys) return false;
    for (std::string& p : r.patterns)
        if (!in.text16(p)) return false;
    return in.done();
}

bool readEndTran(const uint8_t* body, std::size_t length, uint16_t& action) {
    Reader in(body, length);
    return in.u16(action) && action <= kRollback && in.done();
}

bool readSqlca(const uint8_t* body, std::size_t length, sqlca& ca) {
    Reader in(body, length);
    return in.ca(ca) && in.done();
}

// Not reversible: CLOB and LONG_VARCHAR, for example, share one answer. The graphic types become
// ODBC's wide-character types, and an unknown type is described as SQL_VARCHAR rather than
// reported as an error.
int16_t odbcTypeOf(uint16_t type) {
    switch (type) {
    case SQLV_TYPE_SMALLINT: return SQL_SMALLINT;
    case SQLV_TYPE_INTEGER: return SQL_INTEGER;
    case SQLV_TYPE_BIGINT: return SQL_BIGINT;
    case SQLV_TYPE_DOUBLE: return SQL_DOUBLE;
    case SQLV_TYPE_REAL: return SQL_REAL;
    case SQLV_TYPE_DECIMAL: return SQL_DECIMAL;
    case SQLV_TYPE_CHAR: return SQL_CHAR;
    case SQLV_TYPE_VARCHAR: return SQL_VARCHAR;
    case SQLV_TYPE_LONG_VARCHAR:
    case SQLV_TYPE_CLOB: return SQL_LONGVARCHAR;
    case SQLV_TYPE_DATE: return SQL_TYPE_DATE;
    case SQLV_TYPE_TIME: return SQL_TYPE_TIME;
    case SQLV_TYPE_TIMESTAMP: return SQL_TYPE_TIMESTAMP;
    case SQLV_TYPE_BLOB: return SQL_LONGVARBINARY;
    case SQLV_TYPE_GRAPHIC: return SQL_WCHAR;
    case SQLV_TYPE_VARGRAPHIC: return SQL_WVARCHAR;
    case SQLV_TYPE_DBCLOB:
    case SQLV_TYPE_LONG_VARGRAPHIC: return SQL_WLONGVARCHAR;
    default: return SQL_VARCHAR;
    }
}

}  // namespace kvt::sqlframe
