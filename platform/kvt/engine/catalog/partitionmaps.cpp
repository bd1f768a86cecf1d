/*
 * Works out which nodes a partition group may use, deals them over the buckets of a map, and turns
 * groups and maps into catalog rows. Maps pass between two forms: a vector with a node for each
 * bucket, and pieces of hexadecimal text, one to a row. mapPieceText writes the form that
 * readMapPiece reads back, so the two must change together. The row writers store nothing
 * themselves: they hand each row to the caller's sink and stop at the first code other than 0.
 */
#include "partitionmaps.h"

#include <algorithm>

#include "sqlzkrcb.h"

namespace kvt::catalog {

namespace {

using Id = CatalogTableId;

// Places values by column name, so the order in the list does not matter. Columns not listed keep
// a default Value, and each name given must be a column of that catalog table.
Row rowOf(Id id, std::initializer_list<std::pair<std::string_view, Value>> values) {
    const PageTable& t = pageTable(id);
    Row r(t.columns.size());
    for (const auto& [column, value] : values) r[size_t(t.column(column))] = value;
    return r;
}

// Accepts upper case only, which is what mapPieceText writes; 'a' to 'f' give -1 like any other
// character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::vector<uint16_t> instanceNodes() {
    std::vector<uint16_t> nodes;
    const SQLZ_KRCB* k = sqlz_krcbp;
    // A negative entry ends the node list.
    if (k)
        for (size_t i = 0; i <= SQLZ_MAX_NODES && k->nodeList[i] >= 0; ++i)
            if (k->nodeList[i] < SQLZ_MAX_NODES) nodes.push_back(uint16_t(k->nodeList[i]));
    // With no usable entry, the instance's own node number stands in, raised to 0 if negative, or
    // node 0 where there is no instance. The result is therefore never empty, which catalogNode
    // relies on when it takes the front.
    if (nodes.empty()) nodes.push_back(k ? uint16_t(std::max<int16_t>(k->nodeNumber, 0)) : 0);
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return nodes;
}

uint16_t catalogNode() { return instanceNodes().front(); }

bool isSystemGroup(std::string_view name) {
    return name == kCatalogGroup || name == kDefaultGroup || name == kTempGroup;
}

std::vector<uint16_t> defaultMap(const std::vector<uint16_t>& nodes) {
    std::vector<uint16_t> map(kMapBuckets);
    // Over nodes 0, 1 and 2, bucket 4 gets 4 % 3 = 1. The test for an empty list prevents a
    // division by zero and leaves every bucket at 0.
    for (size_t b = 0; b < kMapBuckets && !nodes.empty(); ++b) map[b] = nodes[b % nodes.size()];
    return map;
}

std::string mapPieceText(const std::vector<uint16_t>& map, size_t piece) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kBucketsPerPiece * 4);
    // Piece 2 covers buckets 512 to 767. Node 18 is written as "0012", high digit first.
    for (size_t b = piece * kBucketsPerPiece; b < (piece + 1) * kBucketsPerPiece && b < map.size(); ++b)
        for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(map[b] >> shift) & 0xF];
    return text;
}

bool readMapPiece(std::string_view text, uint16_t* buckets) {
    // The exact length is checked first, so the digit reads below stay inside the text.
    if (text.size() != kBucketsPerPiece * 4) return false;
    for (size_t b = 0; b < kBucketsPerPiece; ++b) {
        uint16_t node = 0;
        for (size_t d = 0; d < 4; ++d) {
            const int v = hexDigit(text[b * 4 + d]);
            // The buckets before the bad digit are already written, so after a false answer the
            // caller must not use them.
            if (v < 0) return false;
            node = uint16_t(node << 4 | v);
        }
        buckets[b] = node;
    }
    return true;
}

// Rows handed over before a failure are not taken back; undoing them is up to the caller.
int insertMapRows(int64_t mapId, const std::vector<uint16_t>& map, const RowSink& insert) {
    for (size_t piece = 0; piece < kMapPieces; ++piece)
        if (int rc = insert(Id::CATALOG_PARTITIONMAPS,
                            rowOf(Id::CATALOG_PARTITIONMAPS, {{"PMAP_ID", mapId},
                                                              {"PIECE", int64_t(piece)},
                                                              {"NODES", mapPieceText(map, piece)}})))
            return rc;
    return 0;
}

int insertGroupRows(const GroupRows& g, const RowSink& insert) {
    if (int rc = insert(Id::CATALOG_NODEGROUPS, rowOf(Id::CATALOG_NODEGROUPS, {{"NGNAME", g.name},
                                                                               {"DEFINER", g.definer},
                                                                               {"PMAP_ID", g.mapId},
                                                                               {"CREATE_TIME", g.created}})))
        return rc;
    for (uint16_t node : g.nodes) {
        // A node may belong to the group while no bucket names it: with nodes 0, 1, 2 and a map of
        // only 0 and 1, node 2 gets N.
        const bool used = std::find(g.map.begin(), g.map.end(), node) != g.map.end();
        if (int rc = insert(Id::CATALOG_NODEGROUPDEF, rowOf(Id::CATALOG_NODEGROUPDEF, {{"NGNAME", g.name},
                                                                                       {"NODENUM", int64_t{node}},
                                                                                       {"IN_USE", std::string(used ? "Y" : "N")}})))
            return rc;
    }
    return insertMapRows(g.mapId, g.map, insert);
}

}  // namespace kvt::catalog
