// The two counted lists of kvtSatCatalogDatabases and the directory records
// built from their entries.
//
// A list is a run of counted fields: a decimal length (read as "%ld" reads
// it, commas in front skipped), a comma, then exactly that many characters.
// A list is at most 203 characters (its working text holds 204 bytes); a
// field whose value would run past the list's end is malformed, as is a
// missing or unreadable length or one outside the field's bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace satpromote {

constexpr std::size_t kListRoom = 204;  // the working text: 203 characters and the terminator

class CountedFields {
public:
    // Takes the list's characters; false when it does not fit the working text.
    bool start(const char* text, std::size_t length);
    bool atEnd() const { return m_text[m_at] == 0; }
    // One text field of `min` to `max` characters.
    bool text(std::size_t min, std::size_t max, std::string_view& value);
    // One numeric field of `min` to `max` characters, read as "%d" reads it;
    // an empty optional field is 0.
    bool number(std::size_t min, std::size_t max, std::int64_t& value);
    // The position behind the last field read (for the checks).
    std::size_t position() const { return m_at; }
    std::size_t length() const { return m_length; }

private:
    char m_text[kListRoom] = {};
    std::size_t m_length = 0;
    std::size_t m_at = 0;
};

constexpr std::size_t kNodeRecordSize = 46;
constexpr std::size_t kProtocolRecordRoom = 271;  // the largest protocol record (TCP/IP)
constexpr std::size_t kDcsRecordSize = 588;

// A node entry: the node record and its protocol's record, zero-filled and
// written field by field.
struct NodeEntry {
    alignas(8) std::uint8_t node[kNodeRecordSize];
    alignas(8) std::uint8_t protocol[kProtocolRecordRoom];
    std::size_t protocolSize;  // the record size of the entry's protocol
};

// Reads one node entry into `entry`; false when it is malformed or names a
// refused protocol code (6, or above 8, of its low eight bits).
bool readNodeEntry(CountedFields& list, NodeEntry& entry);

// A database entry: alias and node name for the database call, the DCS
// record that also holds the database name at its place.
struct DatabaseEntry {
    char alias[9];
    char node[9];
    std::uint16_t authentication;
    alignas(8) std::uint8_t dcs[kDcsRecordSize];
    const char* databaseName() const { return reinterpret_cast<const char*>(dcs + 37); }
};

bool readDatabaseEntry(CountedFields& list, DatabaseEntry& entry);

// Authentication types that have a DCS entry too: DCS and DCS_ENCRYPT.
inline bool wantsDcsEntry(std::uint16_t authentication) { return authentication == 2 || authentication == 5; }

}  // namespace satpromote
