// What the control-database tests of the keys share: a source with a parent
// table (columns P1, P2, P3, P4) and a child table (C1 to C4), keys of those
// tables made through their classes and tied to their tables, and pairs for
// the bulk writer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ForeignKey.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "attrtesting.h"

namespace keytest {

class KeyDatabase : public attrtest::AttrDatabase {
protected:
    void SetUp() override;

    // A stored key of the table, tied to it (DR_TO_PrimaryKey_Rel, DR_TO_ForeignKey_Rel).
    std::unique_ptr<PrimaryKey> primaryKey(const char* name);
    std::unique_ptr<ForeignKey> foreignKey(const char* name);
    // New pairs named "<name>.1", ... with order numbers 1 to count, and the
    // list that holds them.
    struct Pairs {
        std::vector<std::unique_ptr<KeyMap>> owned;
        ZQLIST<KeyMap*> list;
    };
    static Pairs pairs(const char* name, int count);
    // The ids of the first count parent (child) columns.
    ZQLIST<DIRId> parentColumns(int count) const;
    ZQLIST<DIRId> childColumns(int count) const;
    // Rows of the relationship table of the relation; rows of a table.
    long long relationRows(const char* relation);
    long long rows(const char* table);

    std::unique_ptr<InformationResource> source;
    DataResource parent, child;
    std::vector<std::string> parentIds, childIds;
};

DIRId idOf(const std::string& text);

}  // namespace keytest
