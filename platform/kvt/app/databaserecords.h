// The database directory's entries as the scans hand them out, and the
// directory entry that a catalogue call makes.
#pragma once

#include <string>

#include "dirstore.h"
#include "outcome.h"
#include "sqle.h"

namespace kvt::app {

// The extended scan entry of a directory entry (its first 1384 bytes are
// the entry): texts blank-padded, the long name and the whole path
// zero-terminated, the rest zero. A path longer than the 12-byte field
// leaves that field blank.
void fillDatabaseInfo(const inst::DirEntry& entry, sqledinfo_dx& info);

// What a catalogue call gives.
struct CatalogRequest {
    const char* name;
    const char* alias;
    char type;
    const char* node;
    const char* path;
    const char* comment;
    uint16_t authentication;
    const char* principal;
};

// The system directory's entry of the request, without what comes from the
// local database directory: an invalid name, or the parameter not valid.
Outcome databaseEntryOf(const CatalogRequest& request, inst::DirEntry& entry);

}  // namespace kvt::app
