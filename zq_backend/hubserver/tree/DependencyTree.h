// DependencyTree: the one owner of the nodes of a tree job's dependency
// tree. The links between the nodes never own them, so a node with several
// parents is destroyed once, whatever its class, and a child's edition
// record goes with its node. The first node added is the root; the tree job
// builds the tree for one attempt and lets it go after the attempt.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "ZQabsDependency.h"

class DependencyTree {
public:
    DependencyTree() = default;
    ~DependencyTree();
    DependencyTree(const DependencyTree&) = delete;
    DependencyTree& operator=(const DependencyTree&) = delete;

    // Takes the node; the first one is the root.
    template <class Node, class... Args>
    Node& add(Args&&... args) {
        auto node = std::make_unique<Node>(std::forward<Args>(args)...);
        Node& added = *node;
        nodes_.push_back(std::move(node));
        return added;
    }
    ZQabsDependency* root() const { return nodes_.empty() ? nullptr : nodes_.front().get(); }
    std::size_t size() const { return nodes_.size(); }

private:
    std::vector<std::unique_ptr<ZQabsDependency>> nodes_;
};
