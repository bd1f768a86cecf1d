// Partition groups in the catalog: the nodes of the instance that a group
// may name, a group's default map (its nodes dealt round robin over the
// 4096 buckets) and the map's rows in PARTMAPS, 16 pieces of 256
// buckets, each bucket's node as 4 hexadecimal digits. A database is made
// with three groups: KVTCATGROUP (the catalog node only: the catalog's
// table space), KVTDEFAULTGROUP and KVTTEMPGROUP (every node).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogpages.h"

namespace kvt::catalog {

inline constexpr size_t kMapBuckets = 4096;
inline constexpr size_t kMapPieces = 16;
inline constexpr size_t kBucketsPerPiece = kMapBuckets / kMapPieces;
inline constexpr std::string_view kCatalogGroup = "KVTCATGROUP";
inline constexpr std::string_view kDefaultGroup = "KVTDEFAULTGROUP";
inline constexpr std::string_view kTempGroup = "KVTTEMPGROUP";

// The node numbers of the calling thread's instance (its node file), in
// ascending order; a process that runs no instance has node 0 only.
std::vector<uint16_t> instanceNodes();
// The catalog node: the lowest node of the instance.
uint16_t catalogNode();
// Whether the group is one that every database has (never dropped).
bool isSystemGroup(std::string_view name);

// The map that deals `nodes` round robin over the buckets.
std::vector<uint16_t> defaultMap(const std::vector<uint16_t>& nodes);
// A piece's text of PARTMAPS.NODES, and back: false when the text is
// not 1024 hexadecimal digits.
std::string mapPieceText(const std::vector<uint16_t>& map, size_t piece);
bool readMapPiece(std::string_view text, uint16_t* buckets);

// The rows of a group: PARTGROUPS, PARTGROUPNODES per node (IN_USE Y when
// the map names it), PARTMAPS per piece; each given to `insert`.
struct GroupRows {
    std::string name, definer, created;
    int64_t mapId = 0;
    std::vector<uint16_t> nodes;
    std::vector<uint16_t> map;
};
using RowSink = std::function<int(CatalogTableId, const Row&)>;
int insertGroupRows(const GroupRows& g, const RowSink& insert);
// The rows of PARTMAPS of a map (the rows that set-map replaces).
int insertMapRows(int64_t mapId, const std::vector<uint16_t>& map, const RowSink& insert);

}  // namespace kvt::catalog
