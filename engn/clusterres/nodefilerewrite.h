// The node file rewrite of a partitioned instance's node that fails over to
// this computer: its line comes to name this computer's short host name,
// this computer and a logical port free here; when it held port 0 of the
// computer it left, another node of that computer takes port 0 and its
// service there is stopped. Run inside the library lock, before the
// service start.
//
// The files lie in the instance's folder under its root folder (the
// cluster-level profile value): "kvtnodes.lck" is held locked throughout,
// "kvtnodes.cfg" is read through the node file's parser, and the new file
// "kvtnodes.new" (opened without following a link) replaces it by rename.
// Lines other than the two rewritten ones are written back as read, each
// ended by CR LF.
#pragma once

#include "resourcetable.h"

namespace clusterres {

// Results besides the layer's codes.
inline constexpr int kNoClusterRegistry = -1914;
inline constexpr int kNoInstanceRoot = -1904;

// 0 when the node's line named this computer already (nothing written) or
// the new node file took the old one's place; otherwise the failure:
// -1914, -1904, the layer's code (a lock busy through 30 tries, the node
// file unreadable, the new file not written or not renamed), or
// SQLF_NODES_LINE_NOT_VALID when the node has no line or a rewritten line
// would not be one.
int RewriteNodeFile(const ResourceEntry& entry, WorkerRun* run);

}  // namespace clusterres
