// The counted-field reader and the node, protocol and DCS records of the
// satellite's cataloging procedure.
#include "satlists.h"

#include <cctype>
#include <cstring>

namespace satpromote {

bool CountedFields::start(const char* text, std::size_t length) {
    std::memset(m_text, 0, sizeof m_text);
    m_at = 0;
    m_length = 0;
    if (length >= kListRoom) return false;
    if (length) std::memcpy(m_text, text, length);  // an empty list may come without its text
    // The list ends at its first zero byte, as a copied text would.
    m_length = strnlen(m_text, length);
    return true;
}

bool CountedFields::text(std::size_t min, std::size_t max, std::string_view& value) {
    std::size_t at = m_at;
    while (at < m_length && m_text[at] == ',') ++at;
    if (at >= m_length) return false;  // no length remains
    // "%ld": blanks, a sign, digits; what follows up to the comma is ignored.
    std::size_t p = at;
    while (p < m_length && std::isspace(static_cast<unsigned char>(m_text[p]))) ++p;
    bool negative = false;
    if (p < m_length && (m_text[p] == '+' || m_text[p] == '-')) negative = m_text[p++] == '-';
    const std::size_t digits = p;
    std::size_t count = 0;
    while (p < m_length && std::isdigit(static_cast<unsigned char>(m_text[p]))) {
        if (count <= kListRoom) count = count * 10 + static_cast<std::size_t>(m_text[p] - '0');
        ++p;
    }
    if (p == digits) return false;  // the length holds no number
    if (negative && count != 0) return false;
    if (count < min || count > max) return false;
    const char* comma = static_cast<const char*>(std::memchr(m_text + p, ',', m_length - p));
    if (!comma) return false;
    const std::size_t start = static_cast<std::size_t>(comma - m_text) + 1;
    if (count > m_length - start) return false;  // the value would run past the list
    value = std::string_view(m_text + start, count);
    m_at = start + count;
    return true;
}

bool CountedFields::number(std::size_t min, std::size_t max, std::int64_t& value) {
    std::string_view digits;
    if (!text(min, max, digits)) return false;
    value = 0;
    if (digits.empty()) return true;
    std::size_t p = 0;
    while (p < digits.size() && std::isspace(static_cast<unsigned char>(digits[p]))) ++p;
    bool negative = false;
    if (p < digits.size() && (digits[p] == '+' || digits[p] == '-')) negative = digits[p++] == '-';
    const std::size_t first = p;
    std::int64_t n = 0;
    while (p < digits.size() && std::isdigit(static_cast<unsigned char>(digits[p])))
        n = n * 10 + (digits[p++] - '0');  // at most 10 digits: no overflow
    if (p == first) return false;  // a numeric value holds no number
    value = negative ? -n : n;
    return true;
}

namespace {

void putText(std::uint8_t* record, std::size_t offset, std::string_view value) {
    std::memcpy(record + offset, value.data(), value.size());
}

void put16(std::uint8_t* record, std::size_t offset, std::uint16_t value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// Reads a text field into a record field of width max + 1.
bool textInto(CountedFields& list, std::size_t min, std::size_t max, std::uint8_t* record, std::size_t offset) {
    std::string_view value;
    if (!list.text(min, max, value)) return false;
    putText(record, offset, value);
    return true;
}

bool numberInto(CountedFields& list, std::size_t min, std::size_t max, std::uint8_t* record, std::size_t offset) {
    std::int64_t value = 0;
    if (!list.number(min, max, value)) return false;
    put16(record, offset, static_cast<std::uint16_t>(value));
    return true;
}

// The protocol's own fields, in list order, into its record.
bool readProtocol(CountedFields& list, std::uint8_t code, NodeEntry& entry) {
    std::uint8_t* r = entry.protocol;
    switch (code) {
        case 0:  // APPC by LU names
            entry.protocolSize = 27;
            return textInto(list, 0, 8, r, 0) && textInto(list, 1, 8, r, 9) && textInto(list, 0, 8, r, 18);
        case 1:  // NetBIOS: the server's name, then the adapter number at the record's front
            entry.protocolSize = 12;
            return textInto(list, 1, 8, r, 2) && numberInto(list, 1, 10, r, 0);
        case 2:  // APPN: the mode stands in front of the transaction program in the record
            entry.protocolSize = 126;
            return textInto(list, 0, 8, r, 0) && textInto(list, 1, 8, r, 9) && textInto(list, 0, 8, r, 18) &&
                   textInto(list, 0, 64, r, 45) && textInto(list, 0, 8, r, 27) && textInto(list, 0, 12, r, 110) &&
                   numberInto(list, 0, 10, r, 124);
        case 3:  // TCP/IP
        case 8:  // TCP/IP through SOCKS
            entry.protocolSize = 271;
            return textInto(list, 1, 255, r, 0) && textInto(list, 1, 14, r, 256);
        case 4:  // APPC by symbolic destination
            entry.protocolSize = 12;
            return textInto(list, 1, 8, r, 0) && numberInto(list, 0, 10, r, 10);
        case 5:  // IPX/SPX
            entry.protocolSize = 98;
            return textInto(list, 1, 48, r, 0) && textInto(list, 1, 48, r, 49);
        case 7:  // named pipe
            entry.protocolSize = 25;
            return textInto(list, 1, 15, r, 0) && textInto(list, 1, 8, r, 16);
        default: return false;  // 6 and above 8 are refused
    }
}

}  // namespace

bool readNodeEntry(CountedFields& list, NodeEntry& entry) {
    std::memset(entry.node, 0, sizeof entry.node);
    std::memset(entry.protocol, 0, sizeof entry.protocol);
    entry.protocolSize = 0;
    put16(entry.node, 0, 0x0200);
    std::int64_t code = 0;
    if (!textInto(list, 1, 8, entry.node, 35) || !list.number(1, 10, code)) return false;
    const auto low = static_cast<std::uint8_t>(code & 0xFF);
    entry.node[44] = low;
    return readProtocol(list, low, entry);
}

bool readDatabaseEntry(CountedFields& list, DatabaseEntry& entry) {
    std::memset(entry.alias, 0, sizeof entry.alias);
    std::memset(entry.node, 0, sizeof entry.node);
    std::memset(entry.dcs, 0, sizeof entry.dcs);
    entry.authentication = 0;
    put16(entry.dcs, 0, 0x0100);
    std::string_view alias, node;
    std::int64_t authentication = 0;
    if (!list.text(1, 8, alias) || !textInto(list, 1, 8, entry.dcs, 37) || !list.text(1, 8, node) ||
        !list.number(1, 10, authentication) || !textInto(list, 0, 18, entry.dcs, 46) ||
        !textInto(list, 0, 8, entry.dcs, 65) || !textInto(list, 0, 512, entry.dcs, 74))
        return false;
    std::memcpy(entry.alias, alias.data(), alias.size());
    std::memcpy(entry.node, node.data(), node.size());
    entry.authentication = static_cast<std::uint16_t>(authentication);
    return true;
}

}  // namespace satpromote
