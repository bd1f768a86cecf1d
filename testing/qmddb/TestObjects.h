// Small metadata classes of the tests, written the way the library's own
// classes use the persistence base, and registered for retrieval by kind:
//
//   TestStep  kind BusinessView, table BusinessView: two columns of its own
//             (persistentFlag, contact), a binary value, and the relations
//             BV_TO_AgentSite (target side, single-target), the step cascade
//             BV_POSTCASCADE_TO_BV in both directions (a self relation) and
//             TEST_ONE_SIDED to sites (no collection on the site's side).
//   TestSite  kind AgentSite, table AgentSite: one column (hostname) and the
//             source side of BV_TO_AgentSite.
//
// Statements run on `connection`, the process's control-database connection
// unless a test gives another.
#pragma once

#include <functional>
#include <string>

#include "DIRBase.h"
#include "DIRBinary.h"
#include "RelationCollection.h"
#include "ZQOdbcConnect.h"

class TestSite;

class TestStep : public DIRBase {
public:
    TestStep();
    ~TestStep() override;
    TestStep(const TestStep&) = delete;
    TestStep& operator=(const TestStep&) = delete;

    // isNew 0 stores the object under the id it has.
    ZQRC create(int isNew = 1);
    ZQRC update();
    ZQRC retrieveId(DIRId& wanted);
    // Deletes the row, its relation rows, its long description and binary value.
    ZQRC remove();
    ZQRC sync_update() {
        return sync("TestStep::sync_update", [this] { return update(); });
    }

    void setState(int s) { state = s; }
    void setId(const DIRId& newId) { id = newId; }

    short persistentFlag = 0;
    std::string contact;
    DIRBinary blob;
    ZQOdbcConnect* connection;

    RelationCollection<TestSite> agentSite;
    RelationCollection<TestStep> postCascade;
    RelationCollection<TestStep> postCascadeFrom;
    RelationCollection<TestSite> oneSided;
};

class TestSite : public DIRBase {
public:
    TestSite();
    ~TestSite() override;
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;

    ZQRC create();
    ZQRC retrieveId(DIRId& wanted);

    std::string hostname;
    ZQOdbcConnect* connection;

    RelationCollection<TestStep> steps;
};

// The tables of the test classes (common head, own columns, unique indexes
// on rztid and name) and a key table for default names (common head and
// typestr).
ZQRC createTestTables(ZQOdbcConnect& connection, const ZQSTRING& prefix);

// One writer's change of a step it has read, as the two-writer tests make
// it: change, then update, committed on success and rolled back on failure
// (on the step's connection); when the update finds the row changed since
// the read (3119), the step is read again by id and the change made once
// more. Returns "<update code> <retry code, or -1>".
std::string updateWithRetry(TestStep& step, DIRId& id,
                            const std::function<void(TestStep&)>& change);
