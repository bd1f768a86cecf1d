// kvtimg's own reading of a backup image: every medium's header, every
// buffer and piece, the order of the sections, the tail and the pieces'
// coverage of their objects, over the layout of kvtimage.h and nothing of
// the utility library, so that the library's writers and readers are
// checked against an independent reader.
//
// The problems found are of two kinds: what the reading of a medium meets
// (a medium without a media header -2068, a header it cannot read -2570, a
// damaged buffer or object -2054, a medium that ends inside a buffer
// -2538), and what the whole image then lacks (no tail or a media count
// other than the media given -2538, a missing section or a piece coverage
// with gaps or overlaps -2054). The image's code is the first problem of
// the first kind, else the first of the second, else 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvtimg {

// One medium as given: its name and its bytes.
struct Medium {
    std::string name;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct Problem {
    size_t medium = 0;   // index of the medium (as given)
    uint64_t offset = 0; // where on it
    int code = 0;
    bool reading = true; // found while reading a medium (else: the image lacks something)
    std::string text;
};

struct Piece {
    size_t medium = 0;
    uint64_t offset = 0;     // of its slot on the medium
    uint8_t type = 0;
    std::string name;
    uint16_t number = 0;
    uint32_t pool = 0;
    uint32_t position = 0;
    uint32_t length = 0;     // as stored
    uint32_t objectSize = 0;
    uint16_t flags = 0;
    uint32_t extra = 0;
    const uint8_t* data = nullptr;  // its stored bytes
};

struct Header {
    bool read = false;       // the header was read
    std::string alias, timestamp, instance, database, aliasName;
    int sequence = 0, node = 0, catalogNode = 0;
    uint32_t length = 0, transferSize = 0, sessions = 0, identity = 0, backupTime = 0;
    uint16_t level = 0, dbFlags = 0, wholeDatabase = 0, identityFlag = 0;
    uint8_t imageFlags = 0, compressed = 0, incremental = 0, imageKind = 0;
    int32_t platform = 0;
};

struct Report {
    std::vector<Header> headers;  // per medium, as given
    std::vector<Piece> pieces;    // in the order read, medium by medium
    std::vector<Problem> problems;
    int tails = 0;
    uint32_t mediaCount = 0;
    int code = 0;
};

// Reads and checks an image given as its media, in any order.
Report verifyImage(const std::vector<Medium>& media);

// The dump's lines: each medium's header field by field, then one line per
// piece; with `canonical`, lines that do not depend on how the buffers
// were spread over the media: the image's identity and each object with
// its size and a hash of its bytes in position order.
std::vector<std::string> dumpLines(const std::vector<Medium>& media, const Report& report, bool canonical);

}  // namespace kvtimg
