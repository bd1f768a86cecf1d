// kvtimg's walker: the image read medium by medium, buffer by buffer.
#include "imagewalker.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "kvtimage.h"

namespace kvtimg {

namespace {

// The getter's return code is dropped; because v starts at 0, a field that is not filled in reads
// as 0. The 16-bit and 8-bit forms below work the same way.
uint32_t get32(const uint8_t* record, size_t size, kvtRecordField field) {
    uint32_t v = 0;
    kvtGet32(record, size, field, &v);
    return v;
}

uint16_t get16(const uint8_t* record, size_t size, kvtRecordField field) {
    uint16_t v = 0;
    kvtGet16(record, size, field, &v);
    return v;
}

uint8_t get8(const uint8_t* record, size_t size, kvtRecordField field) {
    uint8_t v = 0;
    kvtGet8(record, size, field, &v);
    return v;
}

std::string text(const uint8_t* record, size_t size, kvtRecordField field) {
    char out[260] = {};
    kvtGetText(record, size, field, out, sizeof out);
    return out;
}

// Text beyond 255 characters is cut. The values go straight to snprintf, so they must match the
// pattern, and strings are passed with c_str().
std::string format(const char* pattern, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

// Checks one image in a single run. Each medium with a usable header is walked buffer by buffer,
// which fills the report with pieces and tails; the later checks then work on the report alone,
// across all media. Findings are collected instead of thrown, so one bad buffer does not hide the
// rest. The class keeps references to the media and the report, and run appends to the report, so
// an object serves for one run.
class Walker {
public:
    Walker(const std::vector<Medium>& media, Report& report) : media_(media), report_(report) {
        // One header per medium from the start, so that both lists share their index even when a
        // header is refused; its read flag then stays unset.
        report_.headers.resize(media.size());
    }

    void run() {
        sqluImageOrderInit(&merged_, KVT_IMG_ENGINE_LEVEL);
        for (size_t m = 0; m < media_.size(); ++m)
            if (readHeader(m)) walkMedium(m);
        // This comes before the completeness check, which uses the sequence numbers and the
        // compressed flag it gathers. The code is chosen last, when all problems are known.
        checkHeadersAgree();
        checkCompleteness();
        checkCoverage();
        report_.code = codeOf();
    }

private:
    // The reading flag ranks a problem: codeOf prefers those marked true to those found by
    // comparing the collected pieces and counts.
    void problem(size_t medium, uint64_t offset, int code, bool reading, std::string what) {
        report_.problems.push_back({medium, offset, code, reading, std::move(what)});
    }

    bool readHeader(size_t m) {
        const uint8_t* d = media_[m].data;
        const size_t n = media_[m].size;
        if (!d || !kvtImageEyecatcher(d, n, KVT_IMG_MEDIA_EYECATCHER)) {
            problem(m, 0, KVT_IMG_NO_MEDIA_HEADER, true, "no media header");
            return false;
        }
        // The eyecatcher alone does not prove that the whole block is there, and the buffers start
        // only after it.
        if (n < KVT_IMG_MEDIA_BLOCK) {
            problem(m, 0, KVT_IMG_BAD_MEDIA_HEADER, true, format("a media header block of %zu bytes", n));
            return false;
        }
        Header& h = report_.headers[m];
        h.length = get32(d, n, KVT_IMG_media_header_length);
        h.level = get16(d, n, KVT_IMG_media_level);
        // The number is taken as signed, so 0xFFFF becomes -1 and is refused by the range check
        // below.
        h.sequence = int16_t(get16(d, n, KVT_IMG_media_sequence));
        h.transferSize = get32(d, n, KVT_IMG_media_transfer_size);
        const unsigned level = h.level & KVT_IMG_LEVEL_MASK;
        if (h.length != KVT_IMG_MEDIA_HEADER_WRITTEN && h.length != KVT_IMG_MEDIA_HEADER)
            return refuseHeader(m, format("a media header length of %u", h.length));
        if (level != KVT_IMG_ENGINE_LEVEL) return refuseHeader(m, format("a media header of level 0x%X", h.level));
        // This must hold before the medium is walked, because the transfer size is the step from
        // buffer to buffer.
        if (!kvtImageTransferSizeValid(h.transferSize))
            return refuseHeader(m, format("a transfer size of %u", h.transferSize));
        if (h.sequence < 1 || h.sequence > int(KVT_IMG_MAX_MEDIA))
            return refuseHeader(m, format("a media sequence number of %d", h.sequence));
        h.alias = text(d, n, KVT_IMG_media_alias);
        h.timestamp = text(d, n, KVT_IMG_media_timestamp);
        h.instance = text(d, n, KVT_IMG_media_instance);
        h.database = text(d, n, KVT_IMG_media_database);
        h.aliasName = text(d, n, KVT_IMG_media_alias_name);
        h.node = int16_t(get16(d, n, KVT_IMG_media_node));
        h.catalogNode = int16_t(get16(d, n, KVT_IMG_media_catalog_node));
        h.sessions = get32(d, n, KVT_IMG_media_sessions);
        h.identity = get32(d, n, KVT_IMG_media_identity);
        h.backupTime = get32(d, n, KVT_IMG_media_backup_time);
        h.dbFlags = get16(d, n, KVT_IMG_media_db_flags);
        h.wholeDatabase = get16(d, n, KVT_IMG_media_whole_database);
        h.identityFlag = get16(d, n, KVT_IMG_media_identity_flag);
        h.imageFlags = get8(d, n, KVT_IMG_media_image_flags);
        h.compressed = get8(d, n, KVT_IMG_media_compressed);
        h.incremental = get8(d, n, KVT_IMG_media_incremental);
        h.imageKind = get8(d, n, KVT_IMG_media_image_kind);
        h.platform = int32_t(get32(d, n, KVT_IMG_media_platform));
        // Set last, so that a header refused halfway is left out of the comparison between media
        // and of the canonical dump.
        h.read = true;
        return true;
    }

    bool refuseHeader(size_t m, std::string what) {
        problem(m, 0, KVT_IMG_BAD_MEDIA_HEADER, true, std::move(what));
        return false;
    }

    // Buffers start at fixed steps of the transfer size after the header block. That is why the
    // walk can go on with the next buffer after a damaged one. The order state spans all buffers
    // of the medium and is merged into the image's state at the end.
    void walkMedium(size_t m) {
        const Medium& medium = media_[m];
        const uint32_t t = report_.headers[m].transferSize;
        sqluImageOrder order;
        sqluImageOrderInit(&order, report_.headers[m].level);
        bool tailSeen = false;
        for (size_t at = KVT_IMG_MEDIA_BLOCK; at < medium.size; at += t) {
            // The last buffer may be short: two and a half transfer sizes after the header block
            // give lengths t, t and t/2.
            const uint32_t length = uint32_t(std::min<size_t>(t, medium.size - at));
            if (tailSeen) {
                problem(m, at, KVT_IMG_DAMAGED, true, "a buffer after the tail");
                break;
            }
            tailSeen = walkBuffer(m, at, length, order);
            // A short buffer is accepted only when it holds the tail; otherwise the medium was cut
            // off.
            if (length < t && !tailSeen) problem(m, at + length, KVT_IMG_INCOMPLETE, true, "the medium ends inside a buffer");
        }
        sqluImageOrderMerge(&merged_, &order);
    }

    // Walks one buffer; true when it holds the tail.
    bool walkBuffer(size_t m, size_t start, uint32_t length, sqluImageOrder& order) {
        const uint8_t* buffer = media_[m].data + start;
        uint32_t p = 0;
        bool tail = false;
        // A header needs a whole slot, so a shorter rest is not parsed but only checked for zeros.
        // As p never passes length, the unsigned subtraction cannot wrap.
        while (!tail && length - p >= KVT_IMG_SLOT) {
            const uint8_t* slot = buffer + p;
            if (kvtImageEyecatcher(slot, length - p, KVT_IMG_OBJECT_EYECATCHER)) {
                if (!takePiece(m, start + p, slot, length - p, order)) return false;
                // takePiece has just appended this piece and checked its length against the room
                // left, so the step stays inside the buffer.
                p += KVT_IMG_SLOT + report_.pieces.back().length;
            } else if (kvtImageEyecatcher(slot, length - p, KVT_IMG_TAIL_EYECATCHER)) {
                if (!takeTail(m, start + p, slot, order)) return false;
                p += KVT_IMG_SLOT;
                tail = true;
            } else if (p == 0) {
                // Only the first slot must carry an eyecatcher. Further on, a slot without one
                // ends the pieces, and checkZero decides whether the rest is padding or damage.
                problem(m, start, KVT_IMG_DAMAGED, true, "a buffer that starts with neither an object header nor the tail");
                return false;
            } else {
                break;
            }
        }
        checkZero(m, start + p, buffer + p, length - p);
        return tail;
    }

    // Reads the header first and judges it afterwards, so the piece enters the report only when
    // every check has passed. The caller guarantees at least one slot of room.
    bool takePiece(size_t m, uint64_t offset, const uint8_t* slot, uint32_t room, sqluImageOrder& order) {
        constexpr size_t n = KVT_IMG_SLOT;
        const uint32_t headerLength = get32(slot, n, KVT_IMG_object_header_length);
        Piece piece;
        piece.medium = m;
        piece.offset = offset;
        piece.type = get8(slot, n, KVT_IMG_object_type);
        piece.name = text(slot, n, KVT_IMG_object_name);
        piece.number = get16(slot, n, KVT_IMG_object_number);
        piece.pool = get32(slot, n, KVT_IMG_object_pool);
        piece.position = get32(slot, n, KVT_IMG_object_position);
        piece.length = get32(slot, n, KVT_IMG_object_piece_length);
        piece.objectSize = get32(slot, n, KVT_IMG_object_size);
        piece.flags = get16(slot, n, KVT_IMG_object_flags);
        piece.extra = get32(slot, n, KVT_IMG_object_extra);
        // Points into the medium's own memory without a copy, so the media must outlive the
        // report.
        piece.data = slot + KVT_IMG_SLOT;
        const kvtImageObjectType* row = kvtImageObjectOf(piece.type);
        if (headerLength != KVT_IMG_OBJECT_HEADER)
            return damaged(m, offset, format("an object header length of %u", headerLength));
        // Compared by subtraction from the room, since adding the slot size to a huge length could
        // wrap around.
        if (piece.length > room - KVT_IMG_SLOT)
            return damaged(m, offset, format("a piece length of %u past the buffer's %u bytes", piece.length,
                                             room - KVT_IMG_SLOT));
        // The tail has its own eyecatcher, so its type in an object header is damage. An unknown
        // type is refused too, which lets checkCoverage use the type's row without a null test.
        if (!row || piece.type == SQLUB_OBJ_TAIL) return damaged(m, offset, format("object type %u", piece.type));
        // For a compressed piece the extra field is what counts against the object's size: 300
        // stored bytes with extra 1000 cover an object of 1000.
        const uint32_t covered = piece.flags & KVT_IMG_PIECE_COMPRESSED ? piece.extra : piece.length;
        if (row->whole && (piece.position != 0 || covered != piece.objectSize))
            return damaged(m, offset, format("object type %u, which is written whole, in pieces", piece.type));
        if (sqluImageOrderCheck(&order, piece.type, piece.name.c_str()) != 0)
            return damaged(m, offset, format("object type %u \"%s\" out of the sections' order", piece.type,
                                             piece.name.c_str()));
        report_.pieces.push_back(std::move(piece));
        return true;
    }

    bool takeTail(size_t m, uint64_t offset, const uint8_t* slot, sqluImageOrder& order) {
        const uint32_t length = get32(slot, KVT_IMG_TAIL, KVT_IMG_tail_length);
        const uint32_t count = get32(slot, KVT_IMG_TAIL, KVT_IMG_tail_media_count);
        if (length != KVT_IMG_TAIL || count < 1 || count > KVT_IMG_MAX_MEDIA)
            return damaged(m, offset, format("a tail of length %u and media count %u", length, count));
        if (sqluImageOrderCheck(&order, SQLUB_OBJ_TAIL, "") != 0)
            return damaged(m, offset, "the tail out of the sections' order");
        // Tails are counted rather than refused here, because a second one may be on another
        // medium; checkCompleteness judges the number.
        ++report_.tails;
        report_.mediaCount = count;
        return true;
    }

    bool damaged(size_t m, uint64_t offset, std::string what) {
        problem(m, offset, KVT_IMG_DAMAGED, true, std::move(what));
        return false;
    }

    // The bytes after a buffer's last piece are zero.
    void checkZero(size_t m, uint64_t offset, const uint8_t* bytes, size_t length) {
        size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            uint64_t w;
            std::memcpy(&w, bytes + i, 8);
            // Leaves the word loop without reporting, so that the byte loop below, starting at
            // this same word, finds the exact offset. It also handles the last bytes when the
            // length is no multiple of 8.
            if (w) break;
        }
        for (; i < length; ++i)
            if (bytes[i]) return (void)damaged(m, offset + i, "bytes after the buffer's last piece are not zero");
    }

    // The first readable header in the order given is the yardstick for the others, whatever its
    // sequence number. Media whose header was refused have had their problem reported and are
    // skipped.
    void checkHeadersAgree() {
        const Header* first = nullptr;
        std::set<int> sequences;
        for (size_t m = 0; m < media_.size(); ++m) {
            const Header& h = report_.headers[m];
            if (!h.read) continue;
            if (!sequences.insert(h.sequence).second)
                problem(m, 0, KVT_IMG_BAD_MEDIA_HEADER, true, format("media sequence number %d a second time", h.sequence));
            if (!first) {
                first = &h;
            } else if (h.alias != first->alias || h.timestamp != first->timestamp ||
                       h.transferSize != first->transferSize || h.compressed != first->compressed) {
                problem(m, 0, KVT_IMG_BAD_MEDIA_HEADER, true, "a medium of another image (alias, time stamp or format)");
            }
        }
        compressed_ = first && first->compressed;
        // The set is sorted, so its last element is the highest number.
        maxSequence_ = sequences.empty() ? 0 : *sequences.rbegin();
        sequences_ = std::move(sequences);
    }

    void checkCompleteness() {
        if (report_.tails == 0) problem(0, 0, KVT_IMG_INCOMPLETE, false, "the image has no tail");
        if (report_.tails > 1) problem(0, 0, KVT_IMG_DAMAGED, false, format("%d tails", report_.tails));
        // Without a tail the highest number seen must stand in for the count: media 1 and 3 show
        // that 2 is missing, but not whether a 4 existed.
        const int expected = report_.tails ? int(report_.mediaCount) : maxSequence_;
        for (int s = 1; s <= expected; ++s)
            if (!sequences_.count(s)) problem(0, 0, KVT_IMG_INCOMPLETE, false, format("medium %d is missing", s));
        // Only a count that is too low is reported here; one that is too high has already shown up
        // as missing media.
        if (report_.tails && report_.mediaCount < media_.size())
            problem(0, 0, KVT_IMG_DAMAGED, false,
                    format("the tail counts %u media, %zu are given", report_.mediaCount, media_.size()));
        const int missing = sqluImageOrderMissing(&merged_, compressed_);
        // A missing tail was reported above, so it is not named twice.
        if (missing >= 0 && missing != SQLUB_OBJ_TAIL)
            problem(0, 0, KVT_IMG_DAMAGED, false, format("the image has no object of type %d", missing));
    }

    // Each object's pieces cover it without gaps or overlaps: the special
    // objects byte for byte up to their size, the table-space data without
    // two pieces on one place.
    void checkCoverage() {
        using Key = std::tuple<uint8_t, uint32_t, uint16_t, std::string>;
        std::map<Key, std::vector<const Piece*>> objects;
        for (const Piece& p : report_.pieces) objects[{p.type, p.pool, p.number, p.name}].push_back(&p);
        for (auto& [key, pieces] : objects) {
            // The map keeps pieces in reading order, while both checks compare neighbours and so
            // need them by position.
            std::stable_sort(pieces.begin(), pieces.end(),
                             [](const Piece* a, const Piece* b) { return a->position < b->position; });
            const kvtImageObjectType* row = kvtImageObjectOf(std::get<0>(key));
            if (row->unit == KVT_IMG_UNIT_BYTES || row->unit == KVT_IMG_UNIT_BLOCKS)
                checkBytes(pieces, row->unit == KVT_IMG_UNIT_BLOCKS);
            else
                checkUnits(pieces, row->unit);
        }
    }

    static uint32_t coveredBy(const Piece& p) { return p.flags & KVT_IMG_PIECE_COMPRESSED ? p.extra : p.length; }

    // Follows the pieces with a running end that each start must meet exactly. Pieces of 100 bytes
    // at 0 and 120 stop at the second with a gap at 100. Only the first break of an object is
    // reported, since everything after it would be out of step.
    void checkBytes(const std::vector<const Piece*>& pieces, bool blocks) {
        uint64_t covered = 0;
        for (const Piece* p : pieces) {
            const uint64_t start =
                blocks && p->position ? KVT_IMG_DLCONTROL + uint64_t(p->position - 1) * KVT_IMG_DLCONTROL_BLOCK
                                      : p->position;
            if (start != covered || p->objectSize != pieces.front()->objectSize)
                return gap(*p, format("\"%s\" has a gap or an overlap at %" PRIu64, p->name.c_str(), covered));
            covered += coveredBy(*p);
        }
        // Catches a missing end, which the loop cannot see because no further piece follows.
        if (covered != pieces.front()->objectSize)
            gap(*pieces.back(), format("\"%s\" covers %" PRIu64 " of its %u bytes", pieces.back()->name.c_str(),
                                       covered, pieces.back()->objectSize));
    }

    // Gaps are allowed here; only overlaps are damage.
    void checkUnits(const std::vector<const Piece*>& pieces, int unit) {
        const uint32_t bytes = unit == KVT_IMG_UNIT_KB ? 1024 : unit == KVT_IMG_UNIT_HALF_KB ? 512 : 0;
        for (size_t i = 1; i < pieces.size(); ++i) {
            const Piece& a = *pieces[i - 1];
            const Piece& b = *pieces[i];
            // A length is rounded up to whole units: 1500 bytes at KB position 4 take 2 units and
            // end at 6, so a next piece at 5 overlaps. For the other units, with bytes 0, only two
            // pieces on the same position are caught.
            const uint64_t end = bytes ? a.position + (uint64_t(coveredBy(a)) + bytes - 1) / bytes : a.position + 1;
            if (end > b.position) return gap(b, format("\"%s\" has two pieces on position %u", b.name.c_str(), b.position));
        }
    }

    void gap(const Piece& p, std::string what) { problem(p.medium, p.offset, KVT_IMG_DAMAGED, false, std::move(what)); }

    // Two passes over the problems: the first one marked as reading wins, even if others were
    // recorded before it, and only without such a one does the first of the rest count. No
    // problems give 0.
    int codeOf() const {
        for (bool reading : {true, false})
            for (const Problem& p : report_.problems)
                if (p.reading == reading) return p.code;
        return 0;
    }

    const std::vector<Medium>& media_;
    Report& report_;
    sqluImageOrder merged_{};
    bool compressed_ = false;
    int maxSequence_ = 0;
    std::set<int> sequences_;
};

// FNV-1a over bytes, 64 bits.
uint64_t hashOf(uint64_t h, const uint8_t* bytes, size_t length) {
    // The running hash goes in and comes out, so hashing two parts in turn gives the same value as
    // hashing them joined.
    for (size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
}

// Stops at the first zero byte, as the fields are padded text. The backslash is escaped too, so an
// escape cannot be confused with text: the bytes 41 5C 09 become A\x5C\x09.
std::string escaped(const uint8_t* bytes, size_t length) {
    std::string out;
    for (size_t i = 0; i < length && bytes[i]; ++i) {
        if (bytes[i] >= 0x20 && bytes[i] < 0x7F && bytes[i] != '\\')
            out += char(bytes[i]);
        else
            out += format("\\x%02X", bytes[i]);
    }
    return out;
}

struct FieldRow {
    const char* name;
    kvtRecordField field;
};

void dumpHeader(const Medium& medium, std::vector<std::string>& lines) {
    // The rows are generated from the record definitions, so a field added there appears in the
    // dump without a change here.
    static const FieldRow rows[] = {
#define KVT_FIELD(field, record, offset, width, meaning) {#field, {offset, width}},
#include "imagerecords.def"
#undef KVT_FIELD
    };
    lines.push_back("medium " + medium.name);
    // Tests only eyecatcher and size, so a header that the walker refused for its values is still
    // listed.
    if (!kvtImageEyecatcher(medium.data, medium.size, KVT_IMG_MEDIA_EYECATCHER) || medium.size < KVT_IMG_MEDIA_HEADER)
        return lines.push_back("  no media header");
    for (const FieldRow& r : rows) {
        // The definitions cover other records as well; the prefix selects the media header's
        // fields and is cut off again when the line is printed.
        if (std::strncmp(r.name, "media_", 6) != 0) continue;
        const uint8_t* at = medium.data + r.field.offset;
        std::string value;
        // Widths of 1, 2 and 4 are printed as numbers, any other width as quoted text.
        if (r.field.width == 1 || r.field.width == 2 || r.field.width == 4) {
            uint64_t v = 0;
            kvtGetUint(medium.data, medium.size, r.field, r.field.width, &v);
            value = format("%" PRIu64, v);
        } else {
            value = "\"" + escaped(at, r.field.width) + "\"";
        }
        lines.push_back(format("  %-22s %s", r.name + 6, value.c_str()));
    }
}

}  // namespace

// The pieces in the returned report point into the media's data, so the caller must keep that data
// as long as it uses them.
Report verifyImage(const std::vector<Medium>& media) {
    Report report;
    Walker(media, report).run();
    return report;
}

// The plain form lists headers and pieces as they lie on the media. The canonical form has one
// line per object, in key order, so that it does not depend on how the objects were cut into
// pieces or spread over media; only its first line carries such image-wide values.
std::vector<std::string> dumpLines(const std::vector<Medium>& media, const Report& report, bool canonical) {
    std::vector<std::string> lines;
    if (!canonical) {
        for (const Medium& m : media) dumpHeader(m, lines);
        for (const Piece& p : report.pieces)
            lines.push_back(format("piece type %u name \"%s\" object %u pool %u position %u length %u flags 0x%X",
                                   p.type, p.name.c_str(), p.number, p.pool, p.position, p.length, p.flags));
        return lines;
    }
    const Header* h = nullptr;
    // The readable header with the lowest sequence number speaks for the image, whatever order the
    // media were given in.
    for (const Header& each : report.headers)
        if (each.read && (!h || each.sequence < h->sequence)) h = &each;
    if (h)
        lines.push_back(format("image alias \"%s\" time stamp %s level 0x%X transfer size %u compressed %u media %u",
                               h->alias.c_str(), h->timestamp.c_str(), h->level, h->transferSize, h->compressed,
                               report.mediaCount));
    using Key = std::tuple<uint8_t, uint32_t, uint16_t, std::string>;
    std::map<Key, std::vector<const Piece*>> objects;
    for (const Piece& p : report.pieces) objects[{p.type, p.pool, p.number, p.name}].push_back(&p);
    for (auto& [key, pieces] : objects) {
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const Piece* a, const Piece* b) { return a->position < b->position; });
        // This is the FNV-1a starting value, so an object without bytes shows the hash
        // cbf29ce484222325.
        uint64_t hash = 0xCBF29CE484222325ull, bytes = 0;
        for (const Piece* p : pieces) {
            // The stored bytes are hashed, so for a compressed piece both hash and byte count are
            // those of the compressed form.
            hash = hashOf(hash, p->data, p->length);
            bytes += p->length;
        }
        lines.push_back(format("object type %u name \"%s\" pool %u object %u size %u bytes %" PRIu64 " hash %016" PRIx64,
                               std::get<0>(key), std::get<3>(key).c_str(), std::get<1>(key), std::get<2>(key),
                               pieces.front()->objectSize, bytes, hash));
    }
    return lines;
}

}  // namespace kvtimg
