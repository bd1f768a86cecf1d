// FindObject: the find cache, a process-wide copy of every search-attribute
// definition and operator (FindAttributeKVT rows), read from the control
// database once, on first use, in the order the database returns them. The
// find dialog fills its lists from it and the find queries of the metadata
// classes take the column and the quoting of each condition's attribute
// from it. Rows changed later are not seen by the process.
//
// A load that fails keeps the entries read before the failure; only the
// call that started it learns of the failure (in its rc, with the comment
// "FindObject::GetInstance"), every later call works on what was loaded.
// Lookups and listings compare texts exactly and walk from the head; a
// listing's position lives in the caller's findIterator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FindAttributeKVT.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// One entry of the cache. Two entries are equal when display name, class and
// operator flag are.
struct findElement {
    ZQSTRING displayName;
    ZQSTRING columnName;
    std::int32_t logicalOper = 0;
    ZQSTRING qmdClass;
    findType findIdentifier = 0;
    std::int32_t quotes = 0;

    bool operator==(const findElement& o) const {
        return displayName == o.displayName && qmdClass == o.qmdClass &&
               logicalOper == o.logicalOper;
    }
    ZQSTRING getColumnName() const { return columnName; }
};

// The position of the entry a cache listing handed out last.
using findIterator = unsigned;

class FindObject {
public:
    // The cache, null until the first getInstance.
    static FindObject* Instance;
    // The cache, loaded on the first call; that call's load failure goes to
    // rc. Later calls leave rc as it was.
    static FindObject* getInstance(ZQRC& rc);
    // For tests only: drops the cache, so that the next call loads it from
    // the control database then in use, as the first call of a process does.
    // Call it while no other thread uses the cache.
    static void resetForTests();

    // The search attribute (operator flag 0) of the class with that display
    // name; an empty entry when there is none, or when rc holds a failure.
    static findElement getFindInformation(const ZQSTRING& attributeName, const ZQSTRING& qmdClass,
                                          ZQRC& rc);
    // The display names of the class's search attributes, in cache order;
    // empty at the end (or when rc holds a failure).
    static ZQSTRING listFirstByAttribute(const ZQSTRING& qmdClass, findIterator& index, ZQRC& rc);
    static ZQSTRING listNextByAttribute(const ZQSTRING& qmdClass, findIterator& index, ZQRC& rc);
    // The display names of the operators, in cache order.
    static ZQSTRING listFirstByLogOper(findIterator& index, ZQRC& rc);
    static ZQSTRING listNextByLogOper(findIterator& index, ZQRC& rc);

    std::size_t entries() const { return entries_.size(); }

protected:
    // Appends every row of the table.
    static ZQRC readFromKVTTable();

private:
    // The display name of the first entry at or after from that the test
    // accepts (index set to it); empty when none does.
    template <class Test>
    static ZQSTRING listFrom(std::size_t from, findIterator& index, ZQRC& rc, Test test);

    std::vector<findElement> entries_;
};
