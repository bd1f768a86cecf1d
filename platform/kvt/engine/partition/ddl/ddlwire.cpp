/*
 * Packs DDL records and forwarded statements into length-prefixed bytes and reads them back from a
 * peer. The writers append through put and putText and test no limit; the readers take the fields
 * in the same order through a Reader that never steps past the bytes it has left. A record's ids
 * travel as plain text, which idsText and readIds convert apart from the record itself.
 */
#include "ddlwire.h"

#include <cstring>

namespace kvt::part {

namespace {

// Low byte first whatever the host's order: 258 in two bytes goes out as 02 01. The value has to
// fit the width.
void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void putText(std::vector<uint8_t>& out, std::string_view text, int lengthBytes) {
    put(out, text.size(), lengthBytes);
    out.insert(out.end(), text.begin(), text.end());
}

// A reader over bytes from a peer: each take checks what is left first.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_left(bytes ? length : 0) {}
    bool number(uint64_t& value, int bytes) {
        if (m_left < size_t(bytes)) return false;
        value = 0;
        for (int i = 0; i < bytes; ++i) value |= uint64_t(m_bytes[i]) << (8 * i);
        advance(size_t(bytes));
        return true;
    }
    // The length is held against the limit and the bytes left before the string is assigned, so a
    // false length costs no allocation. After a refusal the reader may already stand past the
    // length, so the caller has to stop there.
    bool text(std::string& out, int lengthBytes, size_t limit) {
        uint64_t length = 0;
        if (!number(length, lengthBytes) || length > limit || length > m_left) return false;
        out.assign(reinterpret_cast<const char*>(m_bytes), size_t(length));
        advance(size_t(length));
        return true;
    }
    bool done() const { return m_left == 0; }

private:
    void advance(size_t n) {
        m_bytes += n;
        m_left -= n;
    }
    const uint8_t* m_bytes;
    size_t m_left;
};

}  // namespace

void appendRecord(std::vector<uint8_t>& out, const DdlRecord& record) {
    put(out, uint64_t(record.sequence), 8);
    putText(out, record.authid, 2);
    putText(out, record.statement, 4);
    putText(out, record.ids, 2);
}

namespace {

bool readAll(Reader& r, std::vector<DdlRecord>& records) {
    while (!r.done()) {
        DdlRecord record;
        uint64_t sequence = 0;
        // Above INT64_MAX the cast below would turn the sequence negative and upset the order
        // test.
        if (!r.number(sequence, 8) || sequence == 0 || sequence > uint64_t(INT64_MAX) ||
            !r.text(record.authid, 2, kMaxDdlAuthid) || !r.text(record.statement, 4, kMaxDdlStatement) ||
            !r.text(record.ids, 2, kMaxDdlIds))
            return false;
        record.sequence = int64_t(sequence);
        // The records come in sequence order, each once.
        if (!records.empty() && record.sequence <= records.back().sequence) return false;
        records.push_back(std::move(record));
    }
    return true;
}

}  // namespace

bool readRecords(const uint8_t* bytes, size_t length, std::vector<DdlRecord>& records) {
    records.clear();
    Reader r(bytes, length);
    if (readAll(r, records)) return true;
    records.clear();  // refused whole: no record of a lying answer is used
    return false;
}

std::vector<uint8_t> forwardBytes(const DdlForward& forward) {
    std::vector<uint8_t> out;
    putText(out, forward.authid, 2);
    putText(out, forward.statement, 4);
    return out;
}

// done() comes last so that trailing bytes are refused too. On false, forward may hold the fields
// read before the failure.
bool readForward(const uint8_t* bytes, size_t length, DdlForward& forward) {
    Reader r(bytes, length);
    return r.text(forward.authid, 2, kMaxDdlAuthid) && r.text(forward.statement, 4, kMaxDdlStatement) && r.done();
}

std::string idsText(const std::vector<int64_t>& ids) {
    std::string text;
    for (int64_t id : ids) {
        if (!text.empty()) text += ' ';
        text += std::to_string(id);
    }
    return text;
}

bool readIds(std::string_view text, std::vector<int64_t>& ids) {
    ids.clear();
    size_t at = 0;
    while (at < text.size()) {
        if (!ids.empty()) {
            if (text[at] != ' ') return false;
            ++at;
        }
        int64_t value = 0;
        size_t digits = 0;
        // Written as the catalog node writes them: no leading zero.
        if (text[at] == '0' && at + 1 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '9') return false;
        // Six digits are enough to exceed 65535 and keep value far from overflow: 1234567 stops at
        // 123456, which the range test refuses.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 6) {
            value = value * 10 + (text[at++] - '0');
            ++digits;
        }
        // Tested before the push, so a 64th id is taken and a 65th refused. On false, ids keeps
        // the numbers read so far.
        if (digits == 0 || value > 65535 || ids.size() == kMaxDdlIdCount) return false;
        ids.push_back(value);
    }
    return true;
}

}  // namespace kvt::part
