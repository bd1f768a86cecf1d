// Where a row of a table lives in a database over several nodes: the node
// that its table space's group's map names for the bucket of its
// partitioning key (sqlkbptn over the key columns' canonical types). The
// SQL of the bridge writes only this node's rows: an INSERT of a row that
// hashes to another node is refused with -901 naming that node, and an
// UPDATE that sets a key column (which could move the row) with -270.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "snapshot.h"
#include "sqlz.h"

struct sqle_agent_privatecb;

namespace kvt::part {

class RowPlacement {
public:
    // Null when every row of the table lives on this node: a database of
    // one node, a table of a group of one node or without a key.
    static std::shared_ptr<const RowPlacement> of(const catalog::Snapshot& snapshot, const catalog::TableInfo& table);

    // The node of a row given as its values by column (a column without a
    // value is null); -1 when a key value is no key (a NaN).
    int nodeOf(sqle_agent_privatecb* agent, const std::vector<SQLD_VALUE>& values) const;
    // Whether a column (its number in the table) is one of the key's.
    bool isKeyColumn(uint16_t column) const;

private:
    struct KeyColumn {
        uint16_t column;
        uint16_t type, length;  // canonical (sqlkbcan)
    };
    std::vector<KeyColumn> m_key;
    std::vector<uint16_t> m_map;  // bucket -> node
};

}  // namespace kvt::part
