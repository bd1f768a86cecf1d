// A load's copy as the tests and benchmarks make it: a table space of a harness database,
// the pages the load wrote, the copy image on disk files (a media header
// of the image format, the pages as data-object pieces, the tail), the
// copy entry of the load's commit record, and the object read back.
#pragma once

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "imagefixture.h"
#include "sqlb.h"

namespace imagefixture {



inline constexpr uint32_t kCopyTransfer = 16384;
inline constexpr uint16_t kCopyObject = 41;

struct LoadedCopy {
    SQLB_GLOBALS* globals = nullptr;
    uint16_t pool = 0;
    uint16_t object = kCopyObject;  // the table's data object
    Bytes pages;

    // An SMS table space and the pages of a load into its object.
    // False when the table space cannot be made.
    bool setUp(SQLB_GLOBALS* g, uint32_t pageCount = 12) {
        globals = g;
        SQLB_POOL_DEF def{};
        def.poolId = SQLB_NO_POOL_ID;
        std::snprintf(def.name, sizeof def.name, "%s", "LOADSPACE");
        def.kind = SQLB_POOL_SMS;
        def.pageSize = 4096;
        def.extentSize = 4;
        def.containerCount = 1;
        std::snprintf(def.containers[0].path, sizeof def.containers[0].path, "%s", "cload");
        if (kvtStorageCreatePool(globals, &def, &pool) != 0) return false;
        pages.resize(size_t(pageCount) * 4096);
        for (size_t i = 0; i < pages.size(); ++i) pages[i] = uint8_t((i * 7 + i / 4096) & 0xFF);
        return true;
    }

    static imagefixture::HeaderShape header(uint32_t transfer = kCopyTransfer) {
        imagefixture::HeaderShape h;
        h.transferSize = transfer;
        h.sessions = 1;
        return h;
    }

    // The copy on `media` files "<stem>.1" ...: medium m holds its share of
    // the pages in pieces of `piecePages`, each in a transfer buffer of its
    // own (written as it is made); the tail, with the count of media, ends
    // the last medium.
    std::vector<std::string> write(const std::string& stem, int media,
                                   const imagefixture::HeaderShape& shape = header(), uint32_t piecePages = 2) const {
        std::vector<std::string> paths;
        const uint32_t transfer = shape.transferSize;
        const uint32_t total = uint32_t(pages.size() / 4096), per = total / uint32_t(media);
        for (int m = 0; m < media; ++m) {
            imagefixture::HeaderShape h = shape;
            h.sequence = int16_t(m + 1);
            Bytes head(4096, 0);
            const Bytes fields = imagefixture::mediaHeader(h);
            std::copy(fields.begin(), fields.begin() + h.length, head.begin());
            const std::string path = stem + "." + std::to_string(m + 1);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(head.data()), long(head.size()));
            const uint32_t end = m + 1 == media ? total : uint32_t(m + 1) * per;
            for (uint32_t p = uint32_t(m) * per; p < end; p += piecePages) {
                const uint32_t n = std::min(piecePages, end - p);
                const imagefixture::Piece piece{.type = 0, .name = "LOADED", .number = object, .pool = pool,
                                                .size = total, .position = p,
                                                .data = Bytes(pages.begin() + long(p) * 4096,
                                                              pages.begin() + long(p + n) * 4096)};
                for (const Bytes& b : imagefixture::pieceBuffers(transfer, {piece}, false))
                    out.write(reinterpret_cast<const char*>(b.data()), long(b.size()));
            }
            if (m + 1 == media) {
                std::vector<Bytes> tail = imagefixture::pieceBuffers(transfer, {}, true);
                setTailMedia(tail.back(), uint32_t(media));
                for (const Bytes& b : tail) out.write(reinterpret_cast<const char*>(b.data()), long(b.size()));
            }
            paths.push_back(path);
        }
        return paths;
    }
    static void setTailMedia(Bytes& last, uint32_t media) {
        for (size_t at = 0; at + 24 <= last.size(); ++at)
            if (std::memcmp(last.data() + at, "SQLUBRCKTAIL ", 13) == 0) {
                std::memcpy(last.data() + at + 20, &media, sizeof media);
                return;
            }
    }

    // The load's copy entry (pending kind 18) as its commit record holds
    // it: the table, its data object selected (and no reload of the
    // table's descriptor asked for), the copy's header and 'L' locations.
    Bytes copyEntry(const std::vector<std::string>& paths, uint32_t transfer = kCopyTransfer) const {
        Bytes e(1136 + paths.size() * 220, 0);
        std::memcpy(e.data() + 6, "APP", 3);
        std::memcpy(e.data() + 37, "LOADED", 6);
        std::memcpy(e.data() + 168, &pool, 2);
        std::memcpy(e.data() + 170, &object, 2);
        const uint32_t flags = 0x20 | 0x40;
        std::memcpy(e.data() + 168 + 40, &flags, 4);
        const Bytes head = imagefixture::mediaHeader(header(transfer));
        std::memcpy(e.data() + 612, head.data(), std::min<size_t>(head.size(), 512));
        e[1124] = 'L';
        const uint32_t count = uint32_t(paths.size());
        std::memcpy(e.data() + 1128, &count, 4);
        // Each a media entry: a reserved word, then the path.
        for (size_t i = 0; i < paths.size(); ++i)
            std::memcpy(e.data() + 1136 + i * 220 + 4, paths[i].data(), std::min<size_t>(paths[i].size(), 215));
        return e;
    }
    // The LCCB the engine builds from that entry: the head, then the entry.
    Bytes lccb(const std::vector<std::string>& paths, uint32_t transfer = kCopyTransfer) const {
        const Bytes entry = copyEntry(paths, transfer);
        Bytes b(208, 0);
        const uint32_t one = 1, length = uint32_t(entry.size());
        std::memcpy(b.data() + 64, &one, 4);
        std::memcpy(b.data() + 68, &pool, 2);
        std::memcpy(b.data() + 70, "LOADSPACE", 9);
        std::memcpy(b.data() + 200, &length, 4);
        b.insert(b.end(), entry.begin(), entry.end());
        return b;
    }

    // The object's pages as the table space holds them (empty: unreadable).
    Bytes readBack() const {
        SQLB_OBJECT_DESC o{};
        o.poolId = o.tablePoolId = pool;
        o.objectId = o.tableObjectId = object;
        if (sqlbSetupObjDesc(&o, globals) != 0) return {};
        Bytes out(pages.size());
        SQLB_DIRECT_IO_CB io{};
        io.object = &o;
        io.addressing = SQLB_ADDR_OBJECT;
        io.count = uint32_t(pages.size() / 4096);
        io.unit = SQLB_UNIT_PAGES;
        io.buffer = out.data();
        io.globals = globals;
        if (sqlbDirectRead(&io) != 0) return {};
        return out;
    }
};

}  // namespace imagefixture
