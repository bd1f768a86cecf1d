/*
 * Reads the same bytes as a node list and then as a database list, each time with a fresh
 * CountedFields over one buffer. Accepted entries go to checkNode or checkDatabase, which return
 * an empty string when the record is in order and otherwise name what is wrong. The first failure
 * ends both passes.
 */
#include "satcataloglistscheck.h"

#include <cstring>
#include <vector>

#include "satlists.h"

using namespace satpromote;

namespace {

// A text field ends with a zero byte inside its width.
bool terminated(const std::uint8_t* record, std::size_t offset, std::size_t width) {
    return std::memchr(record + offset, 0, width) != nullptr;
}

// Gives the record size for a protocol code, where 3 and 8 share a layout. A code without a layout
// gives 0, and checkNode refuses it later in its own switch.
std::size_t protocolSizeOf(std::uint8_t code) {
    switch (code) {
        case 0: return 27;
        case 1: return 12;
        case 2: return 126;
        case 3: case 8: return 271;
        case 4: return 12;
        case 5: return 98;
        case 7: return 25;
        default: return 0;
    }
}

std::string checkNode(const NodeEntry& e) {
    std::uint16_t id = 0;
    std::memcpy(&id, e.node, 2);
    if (id != 0x0200) return "node record identifier";
    if (!terminated(e.node, 35, 9)) return "node name without its terminator";
    if (e.node[45] != 0) return "node record's last byte";
    if (e.protocolSize != protocolSizeOf(e.node[44])) return "protocol record size";
    // The rest of the room must be zero, so that nothing stale follows a short record.
    for (std::size_t i = e.protocolSize; i < kProtocolRecordRoom; ++i)
        if (e.protocol[i] != 0) return "a byte past the protocol record";
    struct Field {
        std::size_t offset, width;
    };
    // Offsets and widths of the text fields in the protocol record. For code 0 the last one ends
    // at 18 + 9 = 27, the whole record; for code 2 the bytes from 36 to 44 belong to no field
    // checked here.
    std::vector<Field> fields;
    switch (e.node[44]) {
        case 0: fields = {{0, 9}, {9, 9}, {18, 9}}; break;
        case 1: fields = {{2, 9}}; break;
        case 2: fields = {{0, 9}, {9, 9}, {18, 9}, {27, 9}, {45, 65}, {110, 13}}; break;
        case 3: case 8: fields = {{0, 256}, {256, 15}}; break;
        case 4: fields = {{0, 9}}; break;
        case 5: fields = {{0, 49}, {49, 49}}; break;
        case 7: fields = {{0, 16}, {16, 9}}; break;
        default: return "a refused protocol code was accepted";
    }
    for (const Field& f : fields)
        if (!terminated(e.protocol, f.offset, f.width)) return "protocol field at " + std::to_string(f.offset);
    return "";
}

std::string checkDatabase(const DatabaseEntry& e) {
    std::uint16_t id = 0;
    std::memcpy(&id, e.dcs, 2);
    if (id != 0x0100) return "DCS record identifier";
    if (!std::memchr(e.alias, 0, sizeof e.alias) || !std::memchr(e.node, 0, sizeof e.node)) return "alias or node";
    // The four fields adjoin: 37 + 9 = 46, 46 + 19 = 65, 65 + 9 = 74. A zero missing from one
    // would let its text run into the next.
    if (!terminated(e.dcs, 37, 9) || !terminated(e.dcs, 46, 19) || !terminated(e.dcs, 65, 9) ||
        !terminated(e.dcs, 74, 513))
        return "DCS field without its terminator";
    if (e.alias[0] == 0 || e.node[0] == 0 || e.databaseName()[0] == 0) return "a required field is empty";
    return "";
}

}  // namespace

SatCatalogListsCheck checkSatCatalogLists(const std::uint8_t* data, std::size_t size) {
    SatCatalogListsCheck result;
    // The list in a block of its own length, so that a read past it is seen.
    std::vector<char> list(data, data + size);
    for (int kind = 0; kind < 2 && result.failure.empty(); ++kind) {
        CountedFields fields;
        if (!fields.start(list.data(), list.size())) {
            result.refused = true;
            // A refusal is right only from kListRoom bytes upwards.
            if (size < kListRoom) result.failure = "a list that fits was refused";
            return result;
        }
        if (size >= kListRoom) {
            result.failure = "a list longer than its working text was taken";
            return result;
        }
        while (!fields.atEnd()) {
            std::string why;
            if (kind == 0) {
                NodeEntry e;
                // A malformed entry ends this pass without a failure, and the database pass still
                // follows a broken node list.
                if (!readNodeEntry(fields, e)) break;
                why = checkNode(e);
                ++result.nodeEntries;
            } else {
                DatabaseEntry e;
                if (!readDatabaseEntry(fields, e)) break;
                why = checkDatabase(e);
                ++result.databaseEntries;
            }
            // Standing exactly at the end is allowed. This test comes last, so its message
            // replaces one about the record.
            if (fields.position() > fields.length()) why = "read past the list";
            if (!why.empty()) {
                result.failure = why;
                break;
            }
        }
    }
    return result;
}
