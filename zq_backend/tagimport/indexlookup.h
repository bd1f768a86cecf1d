// How the object index finds an object of a type in the control database by
// the class's natural key, or makes a new one.
#pragma once

#include <memory>

#include "DIRBase.h"
#include "Euit_ParmList.h"
#include "ZQRC.h"

struct IndexLookup {
    // A new object of the type's class; null for a type the index does not keep.
    std::unique_ptr<DIRBase> object;
    // Whether the class has a natural key to look it up by.
    bool retrievable = false;
    // The retrieval's result: 0 found, not found (DIRBase::isNotFound), or a failure.
    ZQRC rc;
};

// Throws 13233 when a key parameter that the retrieval needs is missing.
IndexLookup lookUpObject(DIRBase::objectType type, const Euit_ParmList& keys);

class DataResource;

// Reads the table of the source (its name in text form) into table under
// the first spelling of its name that finds it: owner (as read) and table
// name (in text form) as they stand, then the table name quoted, then the
// owner, then both; without an owner the table name alone and quoted. The
// last retrieval's result.
ZQRC retrieveTable(DataResource& table, const ZQSTRING& source, const ZQSTRING& owner, const ZQSTRING& tableName);
