// The external reference table of a generated-column prepare: while the
// SELECT of the generated columns is prepared, each table column that an
// expression reads is registered here as an input host variable, so that
// the prepared section takes its values from the row being loaded. One
// table an SQL context (an agent), kept as a list sorted by key.
#pragma once

#include <stdint.h>

#include "sqlomem.h"

struct sqle_agent_privatecb;

// A reference's name: column, table, schema and an empty fourth part, each
// a copy of its own, and a scope (-1 none; the prepare's keys have 0).
class sqluRefKey {
public:
    static constexpr int kParts = 4;
    sqluRefKey() = default;
    sqluRefKey(const sqluRefKey&) = delete;
    sqluRefKey& operator=(const sqluRefKey&) = delete;
    // 0 or -3011; the texts are copied.
    int set(const char* const parts[kParts], const int32_t lengths[kParts], int32_t scope);
    ~sqluRefKey();
    // 1 when `a` sorts before `b`, 2 after, 0 equal.
    static int compare(const sqluRefKey& a, const sqluRefKey& b);

    char* part[kParts] = {};
    int32_t length[kParts] = {};
    int32_t scope = -1;
};

// One input host variable: its key and its description.
class sqluRefTableEntry {
public:
    // The entry's two diagnostic lines.
    void dump() const;

    sqluRefTableEntry* next = nullptr;
    sqluRefTableEntry* previous = nullptr;
    sqluRefKey key;
    int32_t registerOrder = -1;
    int32_t type = 0;
    int32_t attribute28 = 0;
    int32_t maxLength = 0;
    int32_t scale = 0;
    int32_t attribute12 = 0;
    uint16_t codePage = 0;
};

class sqluRefTable {
public:
    ~sqluRefTable();
    // Puts the entry behind every entry that sorts before it (in front of
    // equal ones); the table owns it from then on.
    void insert(sqluRefTableEntry* entry);
    // Removes and frees every entry: 0.
    int clear();
    const sqluRefTableEntry* first() const { return m_head; }
    int32_t count() const;

private:
    sqluRefTableEntry* m_head = nullptr;
    sqluRefTableEntry* m_tail = nullptr;
};

// The reference table registered in the agent's SQL context (null: none),
// and its registration (null unregisters).
sqluRefTable* sqluRefTableOf(const struct sqle_agent_privatecb* agent);
void sqluRefTableRegister(const struct sqle_agent_privatecb* agent, sqluRefTable* table);
