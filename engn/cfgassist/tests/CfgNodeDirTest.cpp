// The node and administration node directories through cfgica: reset and
// read install the session's lists, adds and deletes keep them in step with
// the directory (local mode), the administration server (the recording
// client) or nothing (system-only mode), generated names, changes that put
// the old entry back, and the lists handed out.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CfgaTesting.h"
#include "cfgaentries.h"
#include "dirstore.h"
#include "kvtclock.h"

namespace {

using cfgatest::call;
using cfgatest::forwardedTasks;
using cfgatest::kModes;
using cfgatest::lastStatusIs;
using cfgatest::namesOf;
using cfgatest::RecordingClient;
using cfgatest::ScriptedReply;
using cfgatest::session;
using cfgatest::tcpipNode;
using kvt::inst::DirectoryKind;

class CfgNodeDir : public cfgatest::CfgaTest {
protected:
    // Whether the directory of the kind holds an entry of the name.
    bool catalogued(const std::string& name, bool admin = false) const {
        kvt::inst::DirEntry entry;
        const auto& layout = instance_.layout();
        return kvt::inst::findEntry(admin ? layout.adminNodeDirectory() : layout.nodeDirectory(),
                                    admin ? DirectoryKind::AdminNode : DirectoryKind::Node, name, entry) == 0;
    }
    std::string hostOf(const std::string& name) const {
        kvt::inst::DirEntry entry;
        kvt::inst::findEntry(instance_.layout().nodeDirectory(), DirectoryKind::Node, name, entry);
        return entry.get("host");
    }
};

// The edge of a delete: no list before any reset or read, and after a
// remote reset that failed; an empty list after a local reset that failed.
TEST_F(CfgNodeDir, ADeleteTellsAMissingListFromAnEmptyOne) {
    struct Kind {
        int reset, remove;
        const char* tag;
    };
    struct Case {
        const char* what;
        int modeCode;
        bool reset;  // a reset that fails runs first
        int32_t deleted;
    };
    const Case cases[] = {
        {"before any reset or read", 64, false, CFGICA_RC_INTERNAL},
        {"after a local reset that failed", 64, true, CFGICA_RC_NOT_FOUND},
        {"after a remote reset that failed", 76, true, CFGICA_RC_INTERNAL},
    };
    for (const Kind kind : {Kind{83, 11, "cfgdNode"}, Kind{84, 33, "cfgdANod"}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.tag) + " " + c.what);
            restart(c.modeCode);
            if (c.reset) {
                RecordingClient::instance().script({.rc = -1001, .sqlcode = -1001});
                kvtFaultFailWrite(1, KVT_FAULT_WRITE_EIO);
                EXPECT_LT(call(kind.reset).rc, 0);
                kvtFaultReset();
            }
            char name[] = "NODE1";
            EXPECT_EQ(call(kind.remove, name).rc, c.deleted);
            if (c.deleted == CFGICA_RC_INTERNAL) EXPECT_TRUE(lastStatusIs(CFGICA_RC_INTERNAL, kind.tag, {"73"}));
            else EXPECT_TRUE(lastStatusIs(CFGICA_RC_NOT_FOUND, kind.tag, {"NODE1"}));
        }
    }
}

TEST_F(CfgNodeDir, AReadInstallsTheDirectoryTheServersListOrAnEmptyOne) {
    startSession(64);
    cfgNode node = tcpipNode("NODE1");
    sqlca ca{};
    ASSERT_EQ(node.catalog(CFG_NODE_DIRECTORY, &ca), 0);
    EXPECT_EQ(call(74).rc, 0);
    EXPECT_EQ(namesOf(session().nodeDirList), std::vector<std::string>{"NODE1"});
    // The administration node directory holds no entry: its status, and an empty list.
    EXPECT_EQ(call(82).rc, -1802);
    ASSERT_NE(session().adminNodeDirList, nullptr);
    EXPECT_EQ(session().adminNodeDirList->count, 0);

    // The server's list is taken only when the read succeeded.
    auto serverList = [](void* data) {
        auto* list = cfgList<cfgNode>::create();
        list->append(tcpipNode("FAR1"));
        *static_cast<cfgList<cfgNode>**>(data) = list;
    };
    restart(76);
    RecordingClient::instance().script({.fill = serverList});
    EXPECT_EQ(call(74).rc, 0);
    EXPECT_EQ(namesOf(session().nodeDirList), std::vector<std::string>{"FAR1"});
    RecordingClient::instance().script({.rc = -1, .sqlcode = -1, .fill = serverList});
    EXPECT_EQ(call(82).rc, -1);
    ASSERT_NE(session().adminNodeDirList, nullptr);
    EXPECT_EQ(session().adminNodeDirList->count, 0);
    EXPECT_EQ(forwardedTasks(), (std::vector<int>{74, 82}));

    // System-only mode reads nothing.
    restart(65);
    EXPECT_EQ(call(74).rc, 0);
    ASSERT_NE(session().nodeDirList, nullptr);
    EXPECT_EQ(session().nodeDirList->count, 0);
}

TEST_F(CfgNodeDir, AddsAndDeletesReachTheDirectoryTheServerOrOnlyTheCache) {
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        restart(mode.code);
        ASSERT_EQ(call(83).rc, 0);
        cfgNode node = tcpipNode("NODE1");
        ASSERT_EQ(call(9, &node).rc, 0);
        ASSERT_EQ(namesOf(session().nodeDirList), std::vector<std::string>{"NODE1"});
        // The cache holds a copy of its own.
        cfgNode* cached = session().nodeDirList->first();
        EXPECT_NE(cached, &node);
        EXPECT_NE(cached->tcpip, node.tcpip);
        EXPECT_STREQ(cached->tcpip->hostName, "db.example");
        EXPECT_EQ(catalogued("NODE1"), mode.mode == CFGICA_MODE_LOCAL);

        // The same name again: the directory refuses it; the server and the
        // cache alone take it, and the cache holds it twice.
        cfgNode again = tcpipNode("node1", "other.example");
        const int added = call(9, &again).rc;
        if (mode.mode == CFGICA_MODE_LOCAL) {
            EXPECT_LT(added, 0);
            EXPECT_EQ(namesOf(session().nodeDirList), std::vector<std::string>{"NODE1"});
        } else {
            EXPECT_EQ(added, 0);
            EXPECT_EQ(namesOf(session().nodeDirList), (std::vector<std::string>{"NODE1", "node1"}));
        }

        // A delete finds the name in any case, the first of that name.
        char name[] = "Node1";
        ASSERT_EQ(call(11, name).rc, 0);
        if (mode.mode == CFGICA_MODE_LOCAL) {
            EXPECT_TRUE(namesOf(session().nodeDirList).empty());
            EXPECT_FALSE(catalogued("NODE1"));
        } else {
            EXPECT_EQ(namesOf(session().nodeDirList), std::vector<std::string>{"node1"});
        }
        if (mode.mode == CFGICA_MODE_REMOTE) {
            EXPECT_EQ(forwardedTasks(), (std::vector<int>{83, 9, 9, 11}));
            EXPECT_EQ(RecordingClient::instance().calls()[1].data, &node);
            EXPECT_EQ(RecordingClient::instance().calls()[3].data, name);
        } else {
            EXPECT_TRUE(forwardedTasks().empty());
        }
    }
}

TEST_F(CfgNodeDir, AFailedAddOrDeleteLeavesTheCacheAsItWas) {
    startSession(64);
    ASSERT_EQ(call(83).rc, 0);
    // A node without a protocol is refused: nothing could write it out again.
    cfgNode bare;
    bare.setName("BARE");
    EXPECT_EQ(call(9, &bare).rc, SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(cfgatest::tokensOf(cfga::lastCallStatusForTests()), "protocol");
    EXPECT_TRUE(namesOf(session().nodeDirList).empty());

    // The cache holds a node that the directory lost: its uncatalogue fails.
    cfgNode node = tcpipNode("NODE1");
    ASSERT_EQ(call(9, &node).rc, 0);
    ASSERT_EQ(kvt::inst::removeEntry(instance_.layout().nodeDirectory(), DirectoryKind::Node, "NODE1"), 0);
    char name[] = "NODE1";
    EXPECT_LT(call(11, name).rc, 0);
    EXPECT_EQ(namesOf(session().nodeDirList), std::vector<std::string>{"NODE1"});
}

// The class library sends an uncatalogue where the node's type points; the
// delete sends it to the directory of the cache it found the node in.
TEST_F(CfgNodeDir, ADeleteUncataloguesFromTheDirectoryOfItsCache) {
    startSession(64);
    ASSERT_EQ(call(83).rc, 0);
    ASSERT_EQ(call(84).rc, 0);
    cfgNode admin = tcpipNode("DAS1", "admin.example");  // node type 'U'
    ASSERT_EQ(call(80, &admin).rc, 0);
    ASSERT_EQ(kvt::inst::addEntry(instance_.layout().nodeDirectory(), DirectoryKind::Node,
                                  {{"name", "DAS1"}, {"protocol", "6"}, {"instance", "KVTT"}}),
              0);
    char name[] = "das1";
    ASSERT_EQ(call(33, name).rc, 0);
    EXPECT_FALSE(catalogued("DAS1", true));
    EXPECT_TRUE(catalogued("DAS1"));
    EXPECT_TRUE(namesOf(session().adminNodeDirList).empty());
}

// Under a clock that stands still, the number that the next draw of a
// name gives, and the name of a number.
unsigned nextDraw() {
    cfgString* probe = cfga::cfgUniqueName("NDE");
    unsigned number = 0;
    EXPECT_EQ(std::sscanf(probe->text() + 3, "%X", &number), 1) << probe->text();
    delete probe;
    return (number + 1) & 0xFFFFF;
}

std::string nameOf(const char* prefix, unsigned number) {
    char name[9] = {};
    std::snprintf(name, sizeof name, "%s%X", prefix, number & 0xFFFFF);
    return name;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(CfgNodeDir, GeneratedNamesPassOverCachedNamesInAnyCaseAndGiveUpAfterAHundred) {
    // A clock that stands still, at a number whose digits hold letters.
    kvtClockUseManual(1'700'000'000'000'000LL + 0xABCDE);
    startSession(65);
    ASSERT_EQ(call(83).rc, 0);
    ASSERT_EQ(call(84).rc, 0);
    // The next candidate is cached in lower case: the add draws again.
    const unsigned next = nextDraw();
    cfgNode cached = tcpipNode(lowerCase(nameOf("NDE", next)).c_str());
    ASSERT_NE(std::string(cached.name), nameOf("NDE", next));
    ASSERT_EQ(call(9, &cached).rc, 0);
    cfgNode unnamed = tcpipNode("");
    ASSERT_EQ(call(141, &unnamed).rc, 0);
    EXPECT_EQ(unnamed.name, nameOf("NDE", next + 1));
    EXPECT_EQ(namesOf(session().nodeDirList), (std::vector<std::string>{cached.name, unnamed.name}));

    // The administration node's prefix, into its own list.
    cfgNode das = tcpipNode("");
    ASSERT_EQ(call(142, &das).rc, 0);
    EXPECT_EQ(das.name, nameOf("DAS", next + 2));
    EXPECT_EQ(namesOf(session().adminNodeDirList), std::vector<std::string>{das.name});

    // Every one of the next hundred candidates is taken: the add gives up
    // with the last one, the node stays unnamed and nothing is added.
    const unsigned first = nextDraw();
    for (unsigned i = 0; i < 100; ++i) {
        cfgNode node = tcpipNode(nameOf("NDE", first + i).c_str());
        ASSERT_EQ(call(9, &node).rc, 0);
    }
    const size_t before = namesOf(session().nodeDirList).size();
    cfgNode crowded = tcpipNode("");
    EXPECT_EQ(call(141, &crowded).rc, CFGICA_RC_EXISTS);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_EXISTS, "cfgaNode", {nameOf("NDE", first + 99)}));
    EXPECT_STREQ(crowded.name, "");
    EXPECT_EQ(namesOf(session().nodeDirList).size(), before);
}

TEST_F(CfgNodeDir, OnlyTheGeneratingCodesNameANode) {
    startSession(76);
    ASSERT_EQ(call(83).rc, 0);
    ASSERT_EQ(call(84).rc, 0);
    // An empty name goes to the server as it is with codes 9 and 80; a name
    // given stays with codes 141 and 142, which reach the server as 9 and 80.
    std::vector<std::string> sent;
    for (int i = 0; i < 4; ++i)
        RecordingClient::instance().script({.fill = [&](void* data) { sent.push_back(static_cast<cfgNode*>(data)->name); }});
    cfgNode empty = tcpipNode(""), emptyAdmin = tcpipNode(""), named = tcpipNode("MINE"), namedAdmin = tcpipNode("MYDAS");
    EXPECT_EQ(call(9, &empty).rc, 0);
    EXPECT_EQ(call(80, &emptyAdmin).rc, 0);
    EXPECT_EQ(call(141, &named).rc, 0);
    EXPECT_EQ(call(142, &namedAdmin).rc, 0);
    EXPECT_EQ(sent, (std::vector<std::string>{"", "", "MINE", "MYDAS"}));
    EXPECT_EQ(forwardedTasks(), (std::vector<int>{83, 84, 9, 80, 9, 80}));
}

TEST_F(CfgNodeDir, AChangeWhoseAddFailsPutsTheOldNodeBack) {
    // Locally, the add's write of the directory fails: the delete wrote once.
    startSession(64);
    ASSERT_EQ(call(83).rc, 0);
    cfgNode old = tcpipNode("NODE1", "old.example");
    ASSERT_EQ(call(9, &old).rc, 0);
    cfgChgNode change{&old, tcpipNode("NODE2", "new.example")};
    kvtFaultFailWrite(2, KVT_FAULT_WRITE_EIO);
    const int rc = call(63, &change).rc;
    kvtFaultReset();
    EXPECT_LT(rc, 0);
    // The caller's sqlca holds the add's failure, not the restoring add's success.
    EXPECT_LT(cfga::lastCallStatusForTests().sqlcode, 0);
    EXPECT_TRUE(catalogued("NODE1"));
    EXPECT_EQ(hostOf("NODE1"), "old.example");
    EXPECT_FALSE(catalogued("NODE2"));
    EXPECT_EQ(namesOf(session().nodeDirList), std::vector<std::string>{"NODE1"});

    // A change that works replaces the node in the directory and the cache.
    cfgChgNode works{&old, tcpipNode("NODE2", "new.example")};
    EXPECT_EQ(call(63, &works).rc, 0);
    EXPECT_FALSE(catalogued("NODE1"));
    EXPECT_EQ(hostOf("NODE2"), "new.example");
    EXPECT_EQ(namesOf(session().nodeDirList), std::vector<std::string>{"NODE2"});
}

TEST_F(CfgNodeDir, ARemoteChangeIsADeleteAndAnAddAndAFailedAddAnotherAdd) {
    startSession(76);
    ASSERT_EQ(call(84).rc, 0);
    cfgNode old = tcpipNode("DAS1", "old.example");
    ASSERT_EQ(call(80, &old).rc, 0);
    std::vector<std::string> added;
    auto recordAdd = [&](void* data) { added.push_back(static_cast<cfgNode*>(data)->tcpip->hostName); };
    RecordingClient::instance().script({});
    RecordingClient::instance().script({.rc = -1018, .sqlcode = -1018, .fill = recordAdd});
    RecordingClient::instance().script({.fill = recordAdd});
    cfgChgNode change{&old, tcpipNode("DAS2", "new.example")};
    EXPECT_EQ(call(81, &change).rc, -1018);
    EXPECT_EQ(cfga::lastCallStatusForTests().sqlcode, -1018);
    EXPECT_EQ(forwardedTasks(), (std::vector<int>{84, 80, 33, 80, 80}));
    EXPECT_EQ(added, (std::vector<std::string>{"new.example", "old.example"}));
    EXPECT_EQ(namesOf(session().adminNodeDirList), std::vector<std::string>{"DAS1"});

    // A delete that answers a warning ends the change with it: nothing is added.
    RecordingClient::instance().script({.rc = 20});
    cfgChgNode warned{&old, tcpipNode("DAS3")};
    EXPECT_EQ(call(81, &warned).rc, 20);
    EXPECT_EQ(forwardedTasks().back(), 33);
    EXPECT_TRUE(namesOf(session().adminNodeDirList).empty());
}

TEST_F(CfgNodeDir, CopiesAndMatchesAreTheCallersOwnAndNullWhenThereIsNothing) {
    startSession(65);
    cfgList<cfgNode>* list = reinterpret_cast<cfgList<cfgNode>*>(&list);
    EXPECT_EQ(call(62, &list).rc, 0);
    EXPECT_EQ(list, nullptr);
    ASSERT_EQ(call(74).rc, 0);
    list = reinterpret_cast<cfgList<cfgNode>*>(&list);
    EXPECT_EQ(call(62, &list).rc, 0);
    EXPECT_EQ(list, nullptr);
    cfgMatchNode request{cfgNode{}, reinterpret_cast<cfgList<cfgNode>*>(&request)};
    request.pattern.setName("NODE*");
    EXPECT_EQ(call(220, &request).rc, 0);
    EXPECT_EQ(request.result, nullptr);

    for (const char* name : {"NODE1", "OTHER", "node2"}) {
        cfgNode node = tcpipNode(name);
        ASSERT_EQ(call(9, &node).rc, 0);
    }
    ASSERT_EQ(call(62, &list).rc, 0);
    char gone[] = "OTHER";
    ASSERT_EQ(call(11, gone).rc, 0);
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"NODE1", "OTHER", "node2"}));
    EXPECT_EQ(call(169, list).rc, 0);

    ASSERT_EQ(call(220, &request).rc, 0);
    EXPECT_EQ(namesOf(request.result), (std::vector<std::string>{"NODE1", "node2"}));
    EXPECT_EQ(call(169, request.result).rc, 0);
    cfgMatchNode none{cfgNode{}, nullptr};
    none.pattern.setName("ZZZ*");
    ASSERT_EQ(call(220, &none).rc, 0);
    ASSERT_NE(none.result, nullptr);
    EXPECT_EQ(none.result->count, 0);
    EXPECT_EQ(call(169, none.result).rc, 0);
    // The administration node list was never read.
    EXPECT_EQ(call(221, &none).rc, 0);
    EXPECT_EQ(none.result, nullptr);
}

}  // namespace
