/*
 * Splits the work in two: of() fixes the key's columns, their hash types and the group's map once,
 * and nodeOf() then hashes each row's key values and looks the bucket up in that map. Both go
 * through the sqlkb calls, so a type that cannot be hashed is turned away before any row is
 * placed.
 */
#include "rowplace.h"

#include <algorithm>

#include "kvtnumbers.h"
#include "partitionmaps.h"
#include "sqlk.h"
#include "sqlv.h"

namespace kvt::part {

namespace {

// A column's length word as sqlkbcan takes it: a DECIMAL's precision and
// scale, a graphic string's bytes, any other string's bytes.
uint16_t lengthWord(const catalog::ColumnInfo& c) {
    // Precision goes in the low byte and scale in the next: DECIMAL(10,2) gives 0x020A.
    if (c.type == SQLV_TYPE_DECIMAL) return uint16_t((c.length & 0xFF) | (uint16_t(c.scale) << 8));
    const int64_t bytes = c.type == SQLV_TYPE_GRAPHIC || c.type == SQLV_TYPE_VARGRAPHIC ? 2 * c.length : c.length;
    // Without the cap a length of 65536 would wrap to 0 in the 16-bit word.
    return uint16_t(std::min<int64_t>(bytes, 0xFFFF));
}

}  // namespace

std::shared_ptr<const RowPlacement> RowPlacement::of(const catalog::Snapshot& snapshot,
                                                     const catalog::TableInfo& table) {
    const catalog::PartitionGroupInfo* all = snapshot.group(std::string(catalog::kDefaultGroup));
    if (!all || all->nodes.size() < 2 || catalog::instanceNodes().size() < 2 || table.partitionKey.empty())
        return nullptr;
    const catalog::TableSpaceInfo* space = snapshot.tableSpace(table.poolId);
    const catalog::PartitionGroupInfo* group = space ? snapshot.group(space->nodeGroup) : nullptr;
    if (!group || group->nodes.size() < 2 || group->map.size() != SQLK_BUCKETS) return nullptr;
    auto placement = std::make_shared<RowPlacement>();
    for (uint16_t column : table.partitionKey) {
        if (column >= table.columns.size()) return nullptr;
        const catalog::ColumnInfo& c = table.columns[column];
        KeyColumn k{column, 0, 0};
        if (sqlkbcan(c.type, lengthWord(c), &k.type, &k.length) != 0) return nullptr;
        placement->m_key.push_back(k);
    }
    // The map is copied, so the placement stays usable after the snapshot is gone.
    placement->m_map = group->map;
    return placement;
}

bool RowPlacement::isKeyColumn(uint16_t column) const {
    return std::any_of(m_key.begin(), m_key.end(), [&](const KeyColumn& k) { return k.column == column; });
}

int RowPlacement::nodeOf(sqle_agent_privatecb* agent, const std::vector<SQLD_VALUE>& values) const {
    static const sqlz_value none{0, 0, SQLZ_VALUE_NULL, 0, nullptr};
    std::vector<SQLK_KEY_COLUMN> key;
    size_t room = 0;
    for (const KeyColumn& k : m_key) {
        const sqlz_value* value = &none;
        // The search does not stop at a match: if a column appears twice, its last value counts.
        for (const SQLD_VALUE& v : values)
            if (v.column == k.column) value = &v.value;
        // A null's bytes or the value's canonical ones fit in its length and 16.
        room += size_t(value->length > 0 ? value->length : 0) + 16;
        // The entries keep the key's own order, because the hash runs over their bytes joined in
        // that order.
        key.push_back({value, k.type, k.length});
    }
    std::vector<uint8_t> work(room);
    uint32_t bucket = 0, length = 0;
    if (sqlkbptn(agent, uint32_t(key.size()), key.data(), work.data(), 0, &bucket, &length) != 0) return -1;
    return bucket < m_map.size() ? m_map[bucket] : -1;
}

}  // namespace kvt::part
