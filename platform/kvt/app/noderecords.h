// The node directory's records: the node entry with its protocol and
// extension records as a directory entry, and a directory entry as the
// scans hand it out.
#pragma once

#include <cstdint>

#include "dirstore.h"
#include "outcome.h"
#include "sqle.h"

namespace kvt::app {

// The directory entry of a node record with its protocol record and the
// extension record (may be null): the name rule's SQLE_RC_INVALID_NAME, or a
// parameter not valid naming the first field that is not (an unknown
// protocol, a text without its end, a required text empty).
Outcome nodeEntryOf(const sqle_node_struct* node, const void* protocol, const sqle_node_ext* ext,
                    inst::DirEntry& entry);

// The scan entry of a directory entry.
void fillNodeInfo(const inst::DirEntry& entry, sqleninfo_dx& info);

}  // namespace kvt::app
