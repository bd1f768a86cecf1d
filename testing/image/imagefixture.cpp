// The golden image builder: media headers, pieces, special objects and the
// tail at the offsets of the format's tables, written byte by byte here.
#include "imagefixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace imagefixture {

namespace {

// Low byte first, whatever the host's byte order: 0x1234 becomes 34 12. The caller keeps at + 2
// within the buffer.
void put16(uint8_t* p, size_t at, uint16_t v) {
    p[at] = uint8_t(v);
    p[at + 1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = uint8_t(v >> (8 * i));
}
// Writes no terminator and cuts nothing: the zero after a text comes from a buffer zeroed
// beforehand, and a text longer than its field runs into the next one.
void putText(uint8_t* p, size_t at, const std::string& text) { std::memcpy(p + at, text.data(), text.size()); }

// Bytes that depend only on a seed, so that two builds are equal.
Bytes pattern(uint32_t seed, size_t length) {
    Bytes out(length);
    // An xorshift generator, one low byte per step. The same seed with a greater length begins
    // with the same bytes, so sections differ by their seeds.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return out;
}

// Filled by position in brace lists, so the order of the fields matters. The size goes into the
// slot as given and is not compared with the data: table data counts units of 4096 or 1024 bytes,
// other sections count bytes.
struct Object {
    uint8_t type = 0;
    std::string name;
    uint16_t number = 0;
    uint32_t pool = 0;
    uint32_t size = 0;
    uint16_t flags = 0;
};

// Lays 512-byte slots, each followed by its data if it has any, into a zeroed buffer of the
// transfer size, and hands the buffer on when the next piece does not fit. used_ must not exceed
// size_, or the unsigned subtractions below would wrap.
class Builder {
public:
    explicit Builder(uint32_t transferSize) : size_(transferSize), current_(transferSize, 0) {}

    // One piece: its slot and data, in the current buffer or a fresh one.
    void piece(const Object& o, uint32_t position, const uint8_t* data, uint32_t stored, uint16_t flags = 0,
               uint32_t extra = 0, uint32_t check = 0) {
        // Handing on comes first, so the throw below means that even an empty buffer is too small.
        // Nothing is split here; object() does the cutting.
        if (size_ - used_ < 512 + stored) handOn();
        if (size_ < 512 + stored) throw std::logic_error("piece larger than a buffer");
        uint8_t* s = current_.data() + used_;
        putText(s, 0, "SQLUBROBJHEAD ");
        put32(s, 16, 312);
        put32(s, 20, stored);
        put32(s, 24, o.size);
        put16(s, 28, o.number);
        s[30] = o.type;
        putText(s, 34, o.name);
        put16(s, 292, uint16_t(o.flags | flags));
        put32(s, 296, position);
        put32(s, 300, o.pool);
        put32(s, 304, extra);
        put32(s, 308, check);
        // Slots without data pass a null pointer, which memcpy must not be given.
        if (stored) std::memcpy(s + 512, data, stored);
        used_ += 512 + stored;
    }

    // An object cut into pieces of whole granules of the room left; the
    // position counts units of `unit` bytes. `block` keeps pieces within
    // blocks of that many bytes (0: none).
    void object(const Object& o, const Bytes& data, uint32_t granule = 1, uint32_t unit = 1, uint32_t block = 0,
                bool compress = false) {
        // An empty object still leaves one slot, at position 0.
        if (data.empty()) return piece(o, 0, nullptr, 0);
        size_t offset = 0;
        while (offset < data.size()) {
            uint32_t room = size_ - used_ > 512 ? size_ - used_ - 512 : 0;
            if (compress) room *= 2;  // a compressed piece stores half its bytes
            // Rounds the room down to whole granules: 10000 bytes of room with a granule of 4096
            // let 8192 bytes through, or 16384 when compressed (20000 rounded down), which are
            // then stored as 8192.
            size_t take = std::min<size_t>(data.size() - offset, room / granule * granule);
            if (block) take = std::min<size_t>(take, block - offset % block);
            // Less than a granule of room is left, so the object goes on in a fresh buffer. A
            // buffer must hold a slot plus one granule (half of one when compressed), since the
            // loop advances only by taking data.
            if (take == 0) {
                handOn();
                continue;
            }
            // Counted in the uncompressed data: offset 8192 with a unit of 4096 is position 2,
            // even if only 4096 bytes were stored so far.
            const uint32_t position = uint32_t(offset / unit);
            // Nothing is really compressed: the first half of the piece's bytes is stored and
            // `extra` carries the full length, so two pages give 4096 stored and 8192 in `extra`.
            if (compress)
                piece(o, position, data.data() + offset, uint32_t(take / 2), 0x10, uint32_t(take));
            else
                piece(o, position, data.data() + offset, uint32_t(take));
            offset += take;
        }
    }

    // For sections that stay in one piece: one too large for an empty buffer throws instead of
    // being cut.
    void whole(const Object& o, const Bytes& data) { piece(o, 0, data.data(), uint32_t(data.size())); }

    void tail(uint32_t mediaCount) {
        if (size_ - used_ < 512) handOn();
        uint8_t* s = current_.data() + used_;
        putText(s, 0, "SQLUBRCKTAIL  ");
        put32(s, 16, 24);
        put32(s, 20, mediaCount);
        used_ += 512;
        // Taken before handOn() resets used_; databaseImage trims the last buffer by it.
        tailUsed_ = used_;
        handOn();
    }

    void handOn() {
        // An empty buffer is not handed on, so a second call in a row adds nothing.
        if (used_ == 0) return;
        buffers_.push_back(current_);
        current_.assign(size_, 0);
        used_ = 0;
    }

    std::vector<Bytes>& buffers() { return buffers_; }
    uint32_t tailUsed() const { return tailUsed_; }

private:
    uint32_t size_;
    Bytes current_;
    uint32_t used_ = 0, tailUsed_ = 0;
    std::vector<Bytes> buffers_;
};

Bytes poolList() {
    Bytes out(2 * 48, 0);
    const char* names[] = {"SYSCATSPACE", "USERSPACE1"};
    // These are the pools that the objects in tableData name: 0 for SYSIBM.SYSTABLES, 2 for
    // KVTUSER.ORDERS.
    const uint16_t ids[] = {0, 2};
    for (int i = 0; i < 2; ++i) {
        uint8_t* e = out.data() + 48 * i;
        putText(e, 0, names[i]);
        put16(e, 20, ids[i]);
        put32(e, 24, 1);
        put32(e, 28, 0);
        put32(e, 32, 0x100 + i);
        put16(e, 36, 7);
        put32(e, 40, 100 + i);
        put32(e, 44, 9);
    }
    return out;
}

Bytes poolTable() {
    Bytes out = pattern(11, 3 * 65536);
    for (uint16_t id = 0; id < 3; ++id) put16(out.data(), 65536u * id + 8, id);
    return out;
}

Bytes dlControl(const std::string& timestamp) {
    Bytes out = pattern(20, 336 + 4096);
    // Cleared before the texts go in, so that zeros follow them; the first 8 bytes keep the
    // pattern.
    std::fill(out.begin() + 8, out.begin() + 336, 0);
    putText(out.data(), 8, timestamp);
    putText(out.data(), 72, "imagehost.example");
    put32(out.data(), 336, 0);  // the block's chain word
    return out;
}

void initialSections(Builder& b, const ImageShape& shape) {
    b.whole({19, "BACKUP.START.RECORD.MARKER", 0, 0, 12}, pattern(19, 12));
    if (shape.compressed) {
        Bytes library = pattern(27, 3000);
        b.object({27, "libkvtcompr.so", 0, 0, uint32_t(library.size())}, library);
        // A 16-byte head and 40 saved bytes; the word at 12 holds the length of the latter.
        Bytes user(16 + 40, 0);
        put32(user.data(), 0, 12);
        put32(user.data(), 12, 40);
        Bytes saved = pattern(28, 40);
        std::copy(saved.begin(), saved.end(), user.begin() + 16);
        b.object({28, "COMPRESSION.USER.DATA", 0, 0, uint32_t(user.size())}, user);
    }
    Bytes pools = poolList();
    b.object({9, "LIST.OF.DATA.POOLS", 0, 0, uint32_t(pools.size())}, pools);
    Bytes history = pattern(10, 5000);
    b.object({10, "kvtrhist.asc", 0, 0, uint32_t(history.size())}, history);
    Bytes table = poolTable();
    // Positions are in bytes, and no piece crosses a 65536-byte block: from offset 49152 at most
    // 16384 bytes are taken. The granule needs a transfer size of at least 16896 (512 + 16384).
    b.object({11, "DATA.POOL.TABLE", 0, 0, uint32_t(table.size())}, table, 16384, 1, 65536);
    Bytes config = pattern(7, 4096);
    b.object({7, "CONFIGURATION", 0, 0, 4096}, config);
    Bytes bufferPool = pattern(18, 200);
    b.object({18, "BUFFER.POOL.FILE", 0, 0, 200}, bufferPool);
    b.whole({25, "MIRRORLOG.FILE.HEADER", 0, 0, 4096}, pattern(25, 4096));
    Bytes datalink = pattern(5, 100);
    b.object({5, "datalink.cfg", 0, 0, 100}, datalink);
    Bytes paths = pattern(22, 50);
    b.object({22, "kvtpath.cfg", 0, 0, 50}, paths);
    b.piece({22, "KVTTSCHG.HIS", 0, 0, 0, 6}, 0, nullptr, 0);
    b.piece({31, "END.OF.INITIAL.DATA", 0, 0, 0}, 0, nullptr, 0);
    b.handOn();  // the initial sections' last buffer goes on even when not full
}

// The first three objects count size and position in 4096-byte pages and follow shape.compressed;
// the type 16 object counts 1024-byte units and is stored plain in either case.
void tableData(Builder& b, const ImageShape& shape) {
    const bool c = shape.compressed;
    b.object({0, "SYSIBM.SYSTABLES", 1, 0, 6}, pattern(100, 6 * 4096), 4096, 4096, 0, c);
    b.object({0, "KVTUSER.ORDERS", 4, 2, shape.tableDataPages}, pattern(101, shape.tableDataPages * 4096u), 4096, 4096,
             0, c);
    b.object({1, "KVTUSER.ORDERS", 4, 2, 5}, pattern(102, 5 * 4096), 4096, 4096, 0, c);
    b.object({16, "KVTUSER.ORDERS", 4, 2, 14}, pattern(103, 10 * 1024), 1024, 1024);
    // Ten of the 14 units are stored above. This slot without data stands at position 10, and its
    // 4096 equals the four units left (4 * 1024).
    b.piece({23, "KVTUSER.ORDERS", 4, 2, 14}, 10, nullptr, 0, 0, 4096);
}

void endData(Builder& b, const ImageShape& shape) {
    b.whole({8, "LOG.FILE.HEADER", 0, 0, 12288}, pattern(8, 12288));
    Bytes dl = dlControl(shape.header.timestamp);
    // Cut by hand, because the pieces carry positions 0 and 1 instead of byte offsets 0 and 336.
    // Both name the full size, 4432.
    const Object dlo{20, "DL.CONTROL.INFO", 0, 0, uint32_t(dl.size())};
    b.piece(dlo, 0, dl.data(), 336);
    b.piece(dlo, 1, dl.data() + 336, 4096);
    Bytes dlm = pattern(21, 700);
    b.object({21, "SQLODLM.0", 0, 0, 700}, dlm);
    b.tail(uint32_t(shape.media));
}

}  // namespace

// Returns 512 bytes whatever s.length says; that value is only written at offset 56.
Bytes mediaHeader(const HeaderShape& s) {
    Bytes h(512, 0);
    uint8_t* p = h.data();
    putText(p, 0, "SQLUBRMEDHEAD ");
    putText(p, 16, s.alias);
    putText(p, 25, s.timestamp);
    put16(p, 40, uint16_t(s.node));
    putText(p, 42, s.instance);
    put16(p, 52, uint16_t(s.sequence));
    put32(p, 56, s.length);
    put16(p, 60, s.level);
    putText(p, 62, s.database);
    put32(p, 72, 1002);
    p[144] = s.imageFlags;
    p[145] = s.compressed;
    put16(p, 146, s.dbFlags);
    p[148] = s.incremental;
    p[149] = s.imageKind;
    putText(p, 150, "UTF-8");
    put32(p, 468, s.transferSize);
    put32(p, 472, s.sessions);
    put32(p, 476, uint32_t(s.platform));
    put16(p, 480, s.imageKind == 0 ? 1 : 0);
    putText(p, 482, s.aliasName);
    put16(p, 492, uint16_t(s.catalogNode));
    put16(p, 494, s.identityFlag);
    put32(p, 496, s.identity);
    put32(p, 500, s.backupTime);
    return h;
}

Bytes oldMediaHeader(uint16_t level, uint32_t length) {
    Bytes h(512, 0);
    uint8_t* p = h.data();
    // The marks run from 0x40 to 0x7C and are never zero, so the zero after a text has to be
    // written explicitly. The length may be at most 512.
    for (uint32_t i = 0; i < length; ++i) p[i] = uint8_t(0x40 + i % 61);  // every old byte marked
    putText(p, 0, "SQLUBRMEDHEAD ");
    p[14] = p[15] = 0;
    putText(p, 16, "OLDDB");
    p[21] = 0;
    putText(p, 25, "19990101120000");
    p[39] = 0;
    put16(p, 52, 1);
    put32(p, 56, length);
    put16(p, 60, uint16_t(level | 0x01));
    putText(p, 150, "IBM-850ABCDEF");  // 13 characters: the upgrade keeps 10
    // Overwrites the last three characters of the text at 150, so the bytes there read IBM-850ABC
    // directly followed by TERRIT.
    putText(p, 160, "TERRIT");
    p[166] = 0;
    return h;
}

// Builds one stream of buffers, then deals it out over the media. The tail must come last, as only
// the final buffer is trimmed, and shape.media must be at least 1.
std::vector<Bytes> databaseImage(const ImageShape& shape) {
    const uint32_t t = shape.header.transferSize;
    Builder b(t);
    initialSections(b, shape);
    tableData(b, shape);
    endData(b, shape);
    std::vector<Bytes> media(size_t(shape.media));
    for (int m = 0; m < shape.media; ++m) {
        HeaderShape h = shape.header;
        h.sequence = int16_t(m + 1);
        // Replaces the value in shape.header, so that the header agrees with the pieces.
        h.compressed = shape.compressed ? 1 : 0;
        Bytes header = mediaHeader(h);
        media[size_t(m)].assign(4096, 0);
        // Only h.length bytes (at most 512) are copied; the rest of the 4096-byte page stays zero.
        std::copy(header.begin(), header.begin() + h.length, media[size_t(m)].begin());
    }
    auto& buffers = b.buffers();
    for (size_t i = 0; i < buffers.size(); ++i) {
        // With 3 media and a spread of 0 the buffers go to media 0, 1, 2, 0; with a spread of 1 to
        // 1, 0, 2, 1. If 1 + spread shares a factor with the number of media, some get a header
        // only: 2 media with a spread of 1 put every buffer on the second.
        Bytes& medium = media[(i * size_t(1 + shape.spread) + size_t(shape.spread)) % media.size()];
        // A tail ending at 9000 gives 12288 bytes, and one ending exactly at 8192 gives 12288 too;
        // the minimum below caps this at the transfer size.
        const bool last = i + 1 == buffers.size();
        // The tail's buffer goes out up to the page after its last used byte.
        const size_t length = last ? (b.tailUsed() / 4096) * 4096 + 4096 : t;
        medium.insert(medium.end(), buffers[i].begin(), buffers[i].begin() + std::min<size_t>(length, t));
    }
    return media;
}

Landmarks landmarksOf(const std::vector<Bytes>& media) {
    Landmarks marks;
    marks.firstObjectHeader = 4096;
    for (size_t m = 0; m < media.size(); ++m) {
        const Bytes& medium = media[m];
        // Tries every byte offset, since pieces of odd lengths leave slots unaligned. The last
        // match wins; without one tailMedium keeps its default.
        for (size_t at = 4096; at + 24 <= medium.size(); ++at)
            if (std::memcmp(medium.data() + at, "SQLUBRCKTAIL ", 13) == 0) marks.tailMedium = int(m);
    }
    return marks;
}

std::vector<std::string> writeMedia(const std::string& stem, const std::vector<Bytes>& media) {
    std::vector<std::string> paths;
    for (size_t m = 0; m < media.size(); ++m) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%03zu", m + 1);
        const std::string path = stem + suffix;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("cannot write " + path);
        // The result is judged only after the close, so the descriptor is released before a throw.
        // Media already written stay on disk.
        const ssize_t n = ::write(fd, media[m].data(), media[m].size());
        ::close(fd);
        if (n != ssize_t(media[m].size())) throw std::runtime_error("short write " + path);
        paths.push_back(path);
    }
    return paths;
}

// Lays the pieces out exactly as given, without comparing position, size or check with the data.
// No pieces and no tail give an empty list.
std::vector<Bytes> pieceBuffers(uint32_t transferSize, const std::vector<Piece>& pieces, bool tail) {
    Builder b(transferSize);
    for (const Piece& p : pieces) {
        const Object o{p.type, p.name, p.number, p.pool, p.size, 0};
        b.piece(o, p.position, p.data.data(), uint32_t(p.data.size()), p.flags, p.extra, p.check);
    }
    if (tail) b.tail(1);
    // Hands on the last, partly filled buffer; after a tail this does nothing.
    b.handOn();
    return b.buffers();
}

}  // namespace imagefixture
