// Golden backup images for the tests, written from the format's own tables
// with offsets of their own: this builder shares no code with the
// library's readers or with kvtimg, so that each of them is checked against
// bytes that neither made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagefixture {

using Bytes = std::vector<uint8_t>;

// The identity of an image and its media headers.
struct HeaderShape {
    std::string alias = "SAMPLE";
    std::string timestamp = "20261228104500";
    int16_t node = 0;
    std::string instance = "kvtinst1";
    int16_t sequence = 1;
    uint32_t length = 504;       // the header length word
    uint16_t level = 0x0A00;
    std::string database = "SAMPLE";
    uint8_t imageFlags = 0;
    uint8_t compressed = 0;
    uint16_t dbFlags = 0;
    uint8_t incremental = 0;
    uint8_t imageKind = 0;
    uint32_t transferSize = 32768;
    uint32_t sessions = 3;
    int32_t platform = 5;
    std::string aliasName = "SAMPLE";
    int16_t catalogNode = 0;
    uint16_t identityFlag = 1;
    uint32_t identity = 0x5EED0001;
    uint32_t backupTime = 1798454700;
};

// The 512 bytes of a media header of the current layout (the first
// `length` of them as written; the rest zero).
Bytes mediaHeader(const HeaderShape& shape);

// A media header of an older level: 464, 468, 472 or 476 bytes, with
// marker bytes in every old field so that the upgrade's moves show.
Bytes oldMediaHeader(uint16_t level, uint32_t length);

struct ImageShape {
    HeaderShape header;
    int media = 3;
    bool compressed = false;
    uint32_t tableDataPages = 24;  // pages of the first table's data object
    int spread = 0;                // how buffers go to media: buffer i to (i * (1 + spread) + spread) % media
};

// A whole database image: every special object, table data spread over
// the media, the tail on one medium. One byte string per medium, in
// sequence order.
std::vector<Bytes> databaseImage(const ImageShape& shape);

// Where things lie in an image the builder made.
struct Landmarks {
    int tailMedium = -1;            // index of the medium with the tail
    size_t firstObjectHeader = 0;   // offset of the first piece's slot on medium 0
};
Landmarks landmarksOf(const std::vector<Bytes>& media);

// Writes each medium as a file "<stem>.001", ".002", ...; answers the paths.
std::vector<std::string> writeMedia(const std::string& stem, const std::vector<Bytes>& media);

// One piece of an object as a restore reads it: its header fields and
// the bytes stored after its slot.
struct Piece {
    uint8_t type = 0;
    std::string name;
    uint16_t number = 0;
    uint32_t pool = 0;
    uint32_t size = 0;      // the whole object's size in its unit
    uint32_t position = 0;  // the piece's position in that unit
    Bytes data;             // the stored bytes
    uint16_t flags = 0;     // 0x10: compressed
    uint32_t extra = 0;     // the uncompressed length, or a gap's size
    uint32_t check = 0;     // the piece's check value
};

// Transfer buffers of `transferSize` bytes holding the pieces in order (a
// piece that does not fit goes to the next buffer), then the tail record
// when `tail` is set.
std::vector<Bytes> pieceBuffers(uint32_t transferSize, const std::vector<Piece>& pieces, bool tail = true);

}  // namespace imagefixture
