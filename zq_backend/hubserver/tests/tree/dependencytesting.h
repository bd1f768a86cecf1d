// Test support of the dependency-node tests: a reporting control database
// with steps, the tree job's queue, a recording kernel at the kernel's
// address, and the tree job's loop that hands the kernel's replies to the
// root.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DependencyTree.h"
#include "RecordingKernel.h"
#include "ZQAtomicDependencyToBePopulated.h"
#include "ZQCompositeDependencyToBePopulated.h"
#include "ZQMessageQ.h"
#include "ZQPersistentChildDependency.h"
#include "editiontesting.h"

namespace nodetest {

// A diamond: A depends on B and C, both on D.
struct Diamond {
    ZQabsDependencyToBePopulated* a;
    ZQabsDependencyToBePopulated* b;
    ZQabsDependencyToBePopulated* c;
    ZQabsDependencyToBePopulated* d;
};

class NodeDatabase : public servertest::EditionDatabase {
protected:
    void SetUp() override;
    void TearDown() override;

    // A stored step of the name (kept by the fixture).
    BusinessView& stored(const char* name, Process* process = nullptr);
    // Sets columns of the stored step's row ("bvType = 1, status = 3").
    void setColumns(const char* name, const std::string& assignments);
    // The root's edition as the tree job holds it: a stored row in status 1.
    ZQBusinessEdition& rootEdition(const BusinessView& step);
    // A child's edition as the tree job builds it: numbered, not written.
    std::unique_ptr<ZQBusinessEdition> childEdition(const BusinessView& step);

    // The root of the step, of the node class, with the tree job's values.
    template <class Node>
    Node& root(const BusinessView& step, int processStepEdition = 0, int replace = 0, int rowLimit = 0,
               const std::string& parentId = "") {
        return tree->add<Node>(&step, NodeEdition(rootEdition(step)), ZQSTRING(parentId), 0, processStepEdition,
                              replace, rowLimit);
    }
    // A child of the step below parent, of the node class.
    template <class Node>
    Node& child(const BusinessView& step, ZQabsDependencyToBePopulated& parent, int processStepEdition = 0) {
        Node& node = tree->add<Node>(&step, NodeEdition(childEdition(step)), ZQSTRING(), 0, processStepEdition, 0, 0);
        EXPECT_EQ(parent.AddAsChild(node), 0);
        return node;
    }
    // The diamond of steps A, B, C, D, every node of the class.
    template <class Node>
    Diamond diamond(int processStepEdition = 0) {
        Node& a = root<Node>(stored("A"), processStepEdition);
        Node& b = child<Node>(stored("B"), a, processStepEdition);
        Node& c = child<Node>(stored("C"), a, processStepEdition);
        Node& d = child<Node>(stored("D"), b, processStepEdition);
        EXPECT_EQ(c.AddAsChild(d), 0);
        return {&a, &b, &c, &d};
    }

    // Hands the next reply that reaches the tree job's queue to the root;
    // false when none came within the bound.
    bool handleNext(ZQabsDependency& root, unsigned millis = 10000);
    // The tree job's loop: replies to the root until it is completed and clean.
    bool runToEnd(ZQabsDependency& root, unsigned millis = 20000);

    // The trace lines that `run` writes at the kernel trace level (then 0
    // again), as CapturedTrace gives them.
    static std::vector<std::string> traced(int level, const std::function<void()>& run);

    // The step names of the requests of the command, in order.
    std::vector<std::string> requested(int command) const;
    // The same once `count` of them have arrived (or the bound passed).
    std::vector<std::string> waitRequested(int command, std::size_t count) const;
    // The edition row's status; -1 when there is no row.
    long long statusOf(int edition);
    // The edition relation rows as "child->parent" of step names, sorted.
    std::vector<std::string> parentLinks();

    // A new tree in place of the one the test has built.
    void freshTree() { tree = std::make_unique<DependencyTree>(); }

    std::unique_ptr<DependencyTree> tree = std::make_unique<DependencyTree>();
    ZQMessageQ queue;
    std::unique_ptr<RecordingKernel> kernel;

private:
    std::vector<std::unique_ptr<BusinessView>> steps_;
    std::vector<std::unique_ptr<ZQBusinessEdition>> rootEditions_;
};

}  // namespace nodetest
