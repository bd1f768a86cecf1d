#include "DependencyTree.h"

// The last added first: each node unlinks itself from the nodes still there.
DependencyTree::~DependencyTree() {
    while (!nodes_.empty()) nodes_.pop_back();
}
