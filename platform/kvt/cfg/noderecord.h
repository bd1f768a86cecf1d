// The node entry as a directory entry and back.
#pragma once

#include "cfgrecords.h"
#include "dirstore.h"

namespace kvt::cfg {

void nodeEntryOf(const cfgNode& node, inst::DirEntry& entry);
void fillNode(const inst::DirEntry& entry, cfgNode& node);

}  // namespace kvt::cfg
