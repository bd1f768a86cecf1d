// The node, administration node, database and DCS directories through the
// configuration class library, on a test instance: the codes of missing
// and empty directories, duplicates and unknown names, entries shared with
// the directory store's own readers and writers, resets, matching, two
// processes cataloguing at once and a writer stopped before its rename.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CfgTesting.h"
#include "dirstore.h"
#include "kvtnumbers.h"

namespace {

using namespace kvtcfgtest;
using kvt::inst::DirectoryKind;
using kvt::inst::DirEntry;

// A file that can't be opened reads as empty text, because the stream then has nothing to give.
// Binary mode keeps each byte as it is, so two results are equal just when the file's bytes are.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A node record of a protocol the test names.
cfgNode tcpipNode(const char* name, const char* host) {
    cfgNode node;
    node.setName(name);
    node.setComment("a test node");
    // Besides the host and service, this call gives the node its protocol code, which is set
    // nowhere else here. The stored entry of such a node shows protocol 3.
    node.setTCPIPInfo(host, "50000", 0);
    return node;
}

// Alias and database name are the same text, so a test that must tell the two fields apart has to
// write its own entry. The authentication is left at a new record's value, 10. NODE1 need not be
// catalogued: several tests catalogue such a database on an instance without any node.
cfgDB remoteDatabase(const std::string& alias) {
    cfgDB database;
    database.setName(alias.c_str());
    database.setDbname(alias.c_str());
    database.setType('1');
    database.setNodename("NODE1");
    return database;
}

// Googletest builds the fixture anew for each test, so each one starts on an instance of its own
// with empty directories. The paths come from its layout, which lets a test read the same files
// through the store that the library writes.
class CfgDirStore : public testing::Test {
protected:
    CfgInstance m_instance;
    const kvt::inst::InstanceLayout& layout() const { return m_instance.layout(); }

    // The list keeps its own cursor: first() sets it to the start and next() moves it on. This
    // walk leaves the cursor at the end, so a caller has to start again with first().
    std::vector<std::string> names(cfgList<cfgNode>* list) {
        std::vector<std::string> out;
        for (cfgNode* node = list->first(); node; node = list->next()) out.push_back(node->name);
        return out;
    }
};

// Empty and missing are different states with different codes: a node directory without entries
// answers -1802, one whose file is gone -1027. In both the caller still gets a list, with count 0,
// and has to release it.
TEST_F(CfgDirStore, MissingAndEmptyDirectoriesAnswerTheirCodesWithAnEmptyList) {
    // A new instance has empty directories: only the node directories say so.
    for (int kind : {CFG_NODE_DIRECTORY, CFG_ADMIN_NODE_DIRECTORY}) {
        cfgList<cfgNode>* nodes = nullptr;
        Answer answer = answerOf([&](sqlca* ca) { return cfgReadNodeDirectory(kind, &nodes, ca); });
        // The holder takes the list before the assertions, since a failed ASSERT returns from the
        // test at once.
        ListHolder<cfgNode> held(nodes);
        EXPECT_EQ(answer.rc, -1802);
        EXPECT_EQ(answer.ca.sqlcode, -1802);
        ASSERT_NE(nodes, nullptr);
        EXPECT_EQ(nodes->count, 0);
    }
    // Removing the files turns the empty directories into missing ones, which the cases below
    // need. The check for empty directories must therefore come first.
    for (const std::string& path : {layout().nodeDirectory(), layout().adminNodeDirectory(),
                                    layout().databaseDirectory(), layout().dcsDirectory()})
        std::filesystem::remove(path);

    struct Case {
        const char* name;
        int32_t code;
        std::function<int(sqlca*, int32_t&)> read;  // answers the code; the count of the list through `count`
    };
    // Tells no list at all (-1) from an empty one (0) and then releases the list. Release is a
    // static member of the list's class, so the class is taken from the pointer's type; that lets
    // one lambda serve nodes, databases and DCS entries.
    auto counted = [](auto* list, int32_t& count) {
        count = list ? list->count : -1;
        std::remove_pointer_t<decltype(list)>::release(list);
    };
    // Both node directories share one code when missing, while the database and DCS directories
    // have their own. The lambdas hold references to locals of this test, so the table can't
    // outlive it.
    const Case cases[] = {
        {"node directory", -1027,
         [&](sqlca* ca, int32_t& count) {
             cfgList<cfgNode>* list = nullptr;
             int rc = cfgReadNodeDirectory(CFG_NODE_DIRECTORY, &list, ca);
             counted(list, count);
             return rc;
         }},
        {"administration node directory", -1027,
         [&](sqlca* ca, int32_t& count) {
             cfgList<cfgNode>* list = nullptr;
             int rc = cfgReadNodeDirectory(CFG_ADMIN_NODE_DIRECTORY, &list, ca);
             counted(list, count);
             return rc;
         }},
        {"database directory", -1031,
         [&](sqlca* ca, int32_t& count) {
             cfgList<cfgDB>* list = nullptr;
             int rc = cfgReadDbDirectory(nullptr, &list, 1, ca);
             counted(list, count);
             return rc;
         }},
        {"DCS directory", -1311,
         [&](sqlca* ca, int32_t& count) {
             cfgList<cfgDCS>* list = nullptr;
             int rc = cfgReadDcsDirectory(&list, ca);
             counted(list, count);
             return rc;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at -1 makes the check for 0 below fail unless the read really handed out an
        // empty list.
        int32_t count = -1;
        Answer answer = answerOf([&](sqlca* ca) { return c.read(ca, count); });
        EXPECT_EQ(answer.rc, c.code);
        EXPECT_EQ(answer.ca.sqlcode, c.code);
        EXPECT_EQ(count, 0);
    }
}

// The same files are written through one interface and read through the other, in both directions
// and for three kinds of directory. A field name or code changed on one side alone fails here.
TEST_F(CfgDirStore, EntriesAreSharedWithTheDirectoryStore) {
    // Catalogued here, found by the store.
    cfgNode node = tcpipNode("NODE1", "db.example");
    node.setRemInstName("REMOTE1");
    ASSERT_EQ(answerOf([&](sqlca* ca) { return node.catalog(CFG_NODE_DIRECTORY, ca); }).rc, 0);
    DirEntry entry;
    // The entry was catalogued as NODE1 and is asked for as node1, so the store finds a key in any
    // letter case. The database and DCS lookups below do the same with sales and Sales.
    ASSERT_EQ(kvt::inst::findEntry(layout().nodeDirectory(), DirectoryKind::Node, "node1", entry), 0);
    EXPECT_EQ(entry.get("host"), "db.example");
    EXPECT_EQ(entry.get("service"), "50000");
    // Codes are stored as decimal text. The 3 here is the code that setTCPIPInfo gave the node.
    EXPECT_EQ(entry.get("protocol"), "3");
    EXPECT_EQ(entry.get("remoteInstance"), "REMOTE1");

    // Written by the store, read here.
    ASSERT_EQ(kvt::inst::addEntry(layout().nodeDirectory(), DirectoryKind::Node,
                                  {{"name", "NODE2"}, {"protocol", "6"}, {"instance", "KVTT"}, {"comment", "local"}}),
              0);
    cfgList<cfgNode>* nodes = nullptr;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgReadNodeDirectory(CFG_NODE_DIRECTORY, &nodes, ca); }).rc, 0);
    ListHolder<cfgNode> held(nodes);
    ASSERT_EQ(names(nodes), (std::vector<std::string>{"NODE1", "NODE2"}));
    // The reader has to turn the text 6 into the local protocol and also build the detail record
    // that goes with it: the entry's instance field ends up in local->instanceName.
    cfgNode* second = nodes->find([](const cfgNode& n) { return std::string(n.name) == "NODE2"; });
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->protocol, CFG_PROTOCOL_LOCAL);
    ASSERT_NE(second->local, nullptr);
    EXPECT_STREQ(second->local->instanceName, "KVTT");
    EXPECT_STREQ(second->comment, "local");

    // Databases and DCS entries likewise, both ways.
    cfgDB database = remoteDatabase("SALES");
    database.setPrincipalname("principal@example");
    ASSERT_EQ(answerOf([&](sqlca* ca) { return database.catalog(ca); }).rc, 0);
    ASSERT_EQ(kvt::inst::findEntry(layout().databaseDirectory(), DirectoryKind::Database, "sales", entry), 0);
    EXPECT_EQ(entry.get("node"), "NODE1");
    EXPECT_EQ(entry.get("type"), "1");
    EXPECT_EQ(entry.get("principal"), "principal@example");
    ASSERT_EQ(kvt::inst::addEntry(layout().databaseDirectory(), DirectoryKind::Database,
                                  {{"alias", "STORED"}, {"database", "STOREDDB"}, {"type", "1"}, {"node", "NODE2"},
                                   {"authentication", "3"}}),
              0);
    cfgList<cfgDB>* databases = nullptr;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgReadDbDirectory("", &databases, 1, ca); }).rc, 0);
    ListHolder<cfgDB> databasesHeld(databases);
    ASSERT_EQ(databases->count, 2);
    // The order of the calls counts: first() puts the cursor on SALES, so the next() below yields
    // STORED. A next() without it would depend on where the cursor was left.
    EXPECT_STREQ(databases->first()->principalname, "principal@example");
    // The test never set an authentication for SALES. The 10 is the new record's value, which has
    // gone out to the file and come back. STORED has an explicit 3, which must win over that
    // value.
    EXPECT_EQ(databases->first()->authentication, 10);
    const cfgDB* stored = databases->next();
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->name, "STORED");
    EXPECT_STREQ(stored->dbname, "STOREDDB");
    EXPECT_STREQ(stored->nodename, "NODE2");
    EXPECT_EQ(stored->authentication, 3);
    EXPECT_EQ(stored->nodenum, -1);  // not in the entry: the new record's value

    cfgDCS dcs;
    dcs.setName("SALES");
    dcs.setTdb("SALESDB");
    dcs.setComment("a gateway");
    // Written as a plain field, as text 2 in the entry. The stored entry further down takes the
    // opposite way, from text 3 to the number 3.
    dcs.release = 2;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return dcs.catalog(ca); }).rc, 0);
    ASSERT_EQ(kvt::inst::findEntry(layout().dcsDirectory(), DirectoryKind::Dcs, "Sales", entry), 0);
    EXPECT_EQ(entry.get("targetDatabase"), "SALESDB");
    EXPECT_EQ(entry.get("comment"), "a gateway");
    EXPECT_EQ(entry.get("release"), "2");
    ASSERT_EQ(kvt::inst::addEntry(layout().dcsDirectory(), DirectoryKind::Dcs,
                                  {{"name", "STORED"}, {"targetDatabase", "TDB"}, {"ar", "AR1"}, {"release", "3"}}),
              0);
    cfgList<cfgDCS>* dcsList = nullptr;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgReadDcsDirectory(&dcsList, ca); }).rc, 0);
    ListHolder<cfgDCS> dcsHeld(dcsList);
    ASSERT_EQ(dcsList->count, 2);
    EXPECT_STREQ(dcsList->first()->tdb, "SALESDB");
    const cfgDCS* storedDcs = dcsList->next();
    ASSERT_NE(storedDcs, nullptr);
    EXPECT_STREQ(storedDcs->ar, "AR1");
    EXPECT_EQ(storedDcs->release, 3);
    // No entry holds this field; the reader's record gets it when it is made.
    EXPECT_EQ(storedDcs->structId, 256);
}

// A failed call reports in two places, the return value and sqlca. They differ for a duplicate:
// the return value is one code shared by the three directories, while sqlcode tells which
// directory it was. For an unknown name both carry the same code.
TEST_F(CfgDirStore, DuplicatesAndUnknownNamesAnswerTheirCodes) {
    cfgNode node = tcpipNode("NODE1", "db.example");
    cfgDB database = remoteDatabase("SALES");
    cfgDCS dcs;
    dcs.setName("SALES");
    ASSERT_EQ(answerOf([&](sqlca* ca) { return node.catalog(CFG_NODE_DIRECTORY, ca); }).rc, 0);
    ASSERT_EQ(answerOf([&](sqlca* ca) { return database.catalog(ca); }).rc, 0);
    ASSERT_EQ(answerOf([&](sqlca* ca) { return dcs.catalog(ca); }).rc, 0);

    // A second entry of a name, also in another letter case.
    cfgNode lower = tcpipNode("node1", "other.example");
    cfgDB lowerDatabase = remoteDatabase("sales");
    cfgDCS lowerDcs;
    lowerDcs.setName("Sales");
    struct Case {
        const char* name;
        std::function<int(sqlca*)> call;
        int32_t sqlcode;
    };
    const Case duplicates[] = {
        {"node", [&](sqlca* ca) { return lower.catalog(CFG_NODE_DIRECTORY, ca); }, -1018},
        {"database", [&](sqlca* ca) { return lowerDatabase.catalog(ca); }, -1005},
        {"DCS", [&](sqlca* ca) { return lowerDcs.catalog(ca); }, -1317},
    };
    for (const Case& c : duplicates) {
        SCOPED_TRACE(c.name);
        Answer answer = answerOf(c.call);
        EXPECT_EQ(answer.rc, SQLE_DIR_ENTRY_EXISTS);
        EXPECT_EQ(answer.ca.sqlcode, c.sqlcode);
        // A length above 0 shows that the message got a token; which text it holds is left open.
        EXPECT_GT(answer.ca.sqlerrml, 0);
    }

    // The records are complete apart from having no entry in a directory, so the code can only
    // come from the failed lookup.
    cfgNode unknown = tcpipNode("NODE9", "x");
    cfgDB unknownDatabase = remoteDatabase("NONE");
    cfgDCS unknownDcs;
    unknownDcs.setName("NONE");
    const Case unknowns[] = {
        {"node", [&](sqlca* ca) { return unknown.uncatalog(ca); }, -1021},
        {"database", [&](sqlca* ca) { return unknownDatabase.uncatalog(ca); }, -1013},
        {"DCS", [&](sqlca* ca) { return unknownDcs.uncatalog(ca); }, -1316},
    };
    for (const Case& c : unknowns) {
        SCOPED_TRACE(c.name);
        Answer answer = answerOf(c.call);
        EXPECT_EQ(answer.rc, c.sqlcode);
        EXPECT_EQ(answer.ca.sqlcode, c.sqlcode);
    }

    // Uncatalogued in another letter case.
    EXPECT_EQ(answerOf([&](sqlca* ca) { return lower.uncatalog(ca); }).rc, 0);
    EXPECT_EQ(answerOf([&](sqlca* ca) { return lowerDatabase.uncatalog(ca); }).rc, 0);
    EXPECT_EQ(answerOf([&](sqlca* ca) { return lowerDcs.uncatalog(ca); }).rc, 0);
}

// uncatalog takes no directory, so the record itself has to lead to the right one. The node type
// does that: a node marked as an administration node is removed from the administration directory,
// and a node of the same name in the node directory stays.
TEST_F(CfgDirStore, AnAdministrationNodeIsUncataloguedFromItsOwnDirectory) {
    cfgNode admin = tcpipNode("DAS1", "admin.example");
    admin.setNodeType(CFG_ADMIN_NODE_TYPE);
    ASSERT_EQ(answerOf([&](sqlca* ca) { return admin.catalog(CFG_ADMIN_NODE_DIRECTORY, ca); }).rc, 0);
    // The same name in the other directory is no duplicate. It is also what shows a removal from
    // the wrong directory: the lookups below would then give the opposite results.
    cfgNode same = tcpipNode("DAS1", "admin.example");
    ASSERT_EQ(answerOf([&](sqlca* ca) { return same.catalog(CFG_NODE_DIRECTORY, ca); }).rc, 0);
    ASSERT_EQ(answerOf([&](sqlca* ca) { return admin.uncatalog(ca); }).rc, 0);
    DirEntry entry;
    EXPECT_EQ(kvt::inst::findEntry(layout().nodeDirectory(), DirectoryKind::Node, "DAS1", entry), 0);
    EXPECT_EQ(kvt::inst::findEntry(layout().adminNodeDirectory(), DirectoryKind::AdminNode, "DAS1", entry),
              SQLE_DIR_ENTRY_NOT_FOUND);
    // 7 is neither of the two directory codes used here and is refused as a parameter that is not
    // valid.
    EXPECT_EQ(answerOf([&](sqlca* ca) { return admin.catalog(7, ca); }).ca.sqlcode, -2032);

    // An entry of the directory, catalogued without the mark here or by the
    // store, reads as an administration node, and goes back to its directory.
    cfgNode unmarked = tcpipNode("DAS2", "admin.example");
    ASSERT_EQ(answerOf([&](sqlca* ca) { return unmarked.catalog(CFG_ADMIN_NODE_DIRECTORY, ca); }).rc, 0);
    ASSERT_EQ(kvt::inst::addEntry(layout().adminNodeDirectory(), DirectoryKind::AdminNode,
                                  {{"name", "DAS3"}, {"protocol", "3"}, {"host", "das3.example"}}),
              0);
    // A second DAS3, now in the node directory. If the node read from the administration directory
    // lost its mark, its uncatalog would take this entry instead, and the last line of the test
    // would fail.
    ASSERT_EQ(kvt::inst::addEntry(layout().nodeDirectory(), DirectoryKind::Node,
                                  {{"name", "DAS3"}, {"protocol", "6"}, {"instance", "KVTT"}}),
              0);
    cfgList<cfgNode>* admins = nullptr;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgReadNodeDirectory(CFG_ADMIN_NODE_DIRECTORY, &admins, ca); }).rc, 0);
    ListHolder<cfgNode> held(admins);
    ASSERT_EQ(names(admins), (std::vector<std::string>{"DAS2", "DAS3"}));
    // The uncatalog calls change the file, not the list read before, so the walk may go on while
    // the entries disappear. Both nodes must carry the mark, although neither was written with it.
    for (cfgNode* node = admins->first(); node; node = admins->next()) {
        SCOPED_TRACE(node->name);
        EXPECT_EQ(node->nodeType, CFG_ADMIN_NODE_TYPE);
        EXPECT_EQ(answerOf([&](sqlca* ca) { return node->uncatalog(ca); }).rc, 0);
    }
    std::vector<DirEntry> left;
    // The store's own scan answers 0 with no entries for an emptied directory, where
    // cfgReadNodeDirectory answers -1802 for the same state.
    ASSERT_EQ(kvt::inst::scanDirectory(layout().adminNodeDirectory(), DirectoryKind::AdminNode, left), 0);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(kvt::inst::findEntry(layout().nodeDirectory(), DirectoryKind::Node, "DAS3", entry), 0);
}

// Each refusal has to come before the file is touched, so the test compares the bytes from before
// and after. The token in sqlca names the field that was refused, which tells one -2032 from
// another.
TEST_F(CfgDirStore, TextsThatWouldBreakTheFileAreRefusedBeforeAnythingIsWritten) {
    cfgNode node = tcpipNode("NODE1", "db.example");
    ASSERT_EQ(answerOf([&](sqlca* ca) { return node.catalog(CFG_NODE_DIRECTORY, ca); }).rc, 0);
    const std::string before = contentOf(layout().nodeDirectory());
    cfgNode forged = tcpipNode("NODE2", "db.example");
    // Written out as it stands, this comment would end its line after "one" and leave name=NODE3
    // as a line of its own, which a reader would take for a name field.
    forged.setComment("one\nname=NODE3");
    Answer answer = answerOf([&](sqlca* ca) { return forged.catalog(CFG_NODE_DIRECTORY, ca); });
    EXPECT_EQ(answer.rc, -2032);
    // The token is cut to the length in sqlerrml, as sqlerrmc is not to be read as a string that
    // ends itself.
    EXPECT_EQ(std::string(answer.ca.sqlerrmc, answer.ca.sqlerrml), "comment");
    cfgNode unnamed = tcpipNode("", "db.example");
    EXPECT_EQ(answerOf([&](sqlca* ca) { return unnamed.catalog(CFG_NODE_DIRECTORY, ca); }).rc, -2032);
    // A node without a protocol could not be written out again by anything that reads it.
    cfgNode bare;
    bare.setName("NODE4");
    answer = answerOf([&](sqlca* ca) { return bare.catalog(CFG_NODE_DIRECTORY, ca); });
    EXPECT_EQ(answer.rc, -2032);
    EXPECT_EQ(std::string(answer.ca.sqlerrmc, answer.ca.sqlerrml), "protocol");
    EXPECT_EQ(answerOf([&](sqlca* ca) { return bare.catalog(CFG_ADMIN_NODE_DIRECTORY, ca); }).rc, -2032);
    EXPECT_EQ(contentOf(layout().nodeDirectory()), before);

    // The DCS record holds one more parameter character than the directory.
    cfgDCS dcs;
    dcs.setName("SALES");
    // 513 characters fit the record but are one too many for the directory, which takes 512. The
    // setter therefore accepts the text and catalog has to refuse it; had the text been cut
    // silently, the call would have answered 0.
    dcs.setParm(std::string(513, 'p').c_str());
    answer = answerOf([&](sqlca* ca) { return dcs.catalog(ca); });
    EXPECT_EQ(answer.rc, -2032);
    EXPECT_EQ(std::string(answer.ca.sqlerrmc, answer.ca.sqlerrml), "parameters");
    std::vector<DirEntry> entries;
    EXPECT_EQ(kvt::inst::scanDirectory(layout().dcsDirectory(), DirectoryKind::Dcs, entries), 0);
    EXPECT_TRUE(entries.empty());
}

// Entries from LDAP are told by different fields: a node by its ldap flag, a database by type 4. A
// reset removes the others and leaves these in place. The DCS directory gets just an ordinary
// entry here and ends up empty.
TEST_F(CfgDirStore, ResetsEmptyADirectoryButKeepEntriesFromLdap) {
    cfgNode node = tcpipNode("NODE1", "db.example");
    cfgNode ldapNode = tcpipNode("NODE2", "ldap.example");
    ldapNode.ldap = 1;
    cfgDB database = remoteDatabase("SALES");
    cfgDB ldapDatabase = remoteDatabase("LDAPDB");
    ldapDatabase.setType('4');
    cfgDCS dcs;
    dcs.setName("SALES");
    // The calls run in order and the first failure ends the test, since the checks after the
    // resets mean nothing unless all five entries were there.
    for (const auto& call : std::vector<std::function<int(sqlca*)>>{
             [&](sqlca* ca) { return node.catalog(CFG_NODE_DIRECTORY, ca); },
             [&](sqlca* ca) { return ldapNode.catalog(CFG_NODE_DIRECTORY, ca); },
             [&](sqlca* ca) { return database.catalog(ca); }, [&](sqlca* ca) { return ldapDatabase.catalog(ca); },
             [&](sqlca* ca) { return dcs.catalog(ca); }})
        ASSERT_EQ(answerOf(call).rc, 0);

    EXPECT_EQ(answerOf([](sqlca* ca) { return cfgResetNodeDirectory(CFG_NODE_DIRECTORY, ca); }).rc, 0);
    EXPECT_EQ(answerOf([](sqlca* ca) { return cfgResetDbDirectory(ca); }).rc, 0);
    EXPECT_EQ(answerOf([](sqlca* ca) { return cfgResetDcsDirectory(ca); }).rc, 0);
    // Gives the key of each entry in file order; keyField picks the right field for the kind, such
    // as alias for a database. It checks with EXPECT because ASSERT needs a function that returns
    // nothing.
    auto keys = [](const std::string& path, DirectoryKind kind) {
        std::vector<DirEntry> entries;
        EXPECT_EQ(kvt::inst::scanDirectory(path, kind, entries), 0);
        std::vector<std::string> out;
        for (const DirEntry& e : entries) out.push_back(e.get(kvt::inst::keyField(kind)));
        return out;
    };
    EXPECT_EQ(keys(layout().nodeDirectory(), DirectoryKind::Node), (std::vector<std::string>{"NODE2"}));
    EXPECT_EQ(keys(layout().databaseDirectory(), DirectoryKind::Database), (std::vector<std::string>{"LDAPDB"}));
    EXPECT_TRUE(keys(layout().dcsDirectory(), DirectoryKind::Dcs).empty());
}

// The record is the entry and the argument is the pattern; swapping them changes the result. A
// field left empty in the pattern is not compared, a text ending in * compares as a prefix, and
// any other text must equal the whole field.
TEST_F(CfgDirStore, MatchingComparesThePatternsNonEmptyTextsWithoutRegardToCase) {
    cfgNode entry = tcpipNode("TCPNODE1", "db.example.net");
    entry.setWkstnName("HOST1");
    struct Case {
        const char* name;
        std::function<void(cfgNode&)> pattern;
        int matches;
    };
    // TCP* matches TCPNODE1 by its first three characters, while TCP without the star must be the
    // whole name and fails. HOST12* fails because its six characters before the star are more than
    // the five of HOST1. The pattern DB.EXAMPLE* has an empty service and still matches an entry
    // with service 50000. The local pattern has no text at all and fails on its protocol alone.
    const Case cases[] = {
        {"empty pattern", [](cfgNode&) {}, 1},
        {"wildcard name", [](cfgNode& p) { p.setName("TCP*"); }, 1},
        {"wildcard in other case", [](cfgNode& p) { p.setName("tcp*"); }, 1},
        {"name in other case", [](cfgNode& p) { p.setName("tcpnode1"); }, 1},
        {"whole name without wildcard", [](cfgNode& p) { p.setName("TCP"); }, 0},
        {"other name", [](cfgNode& p) { p.setName("NPIPE*"); }, 0},
        {"a lone wildcard", [](cfgNode& p) { p.setName("*"); }, 1},
        {"system", [](cfgNode& p) { p.setWkstnName("host1"); }, 1},
        {"host by wildcard", [](cfgNode& p) { p.setTCPIPInfo("DB.EXAMPLE*", "", 0); }, 1},
        {"other host", [](cfgNode& p) { p.setTCPIPInfo("other*", "", 0); }, 0},
        {"other protocol", [](cfgNode& p) { p.setLOCALInfo(""); }, 0},
        {"prefix longer than the entry", [](cfgNode& p) { p.setWkstnName("HOST12*"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pattern for each case, so that no field set by an earlier one is compared as well.
        cfgNode pattern;
        c.pattern(pattern);
        EXPECT_EQ(entry.isMatch(pattern), c.matches);
    }
}

// With a path, the same function reads the local database directory below that path instead of the
// instance's own. The caller passes just the root; the reader finds the file for database
// partition 0 under it.
TEST_F(CfgDirStore, TheLocalDatabaseDirectoryOfAPathIsRead) {
    const std::string path = m_instance.root();
    // The folder has to be there before the store can put the directory file into it.
    std::filesystem::create_directories(layout().localDatabaseDirectory(0));
    ASSERT_EQ(kvt::inst::addEntry(layout().localDatabaseDirectoryFile(0), DirectoryKind::LocalDatabase,
                                  {{"alias", "SALES"}, {"database", "SALES"}, {"internalName", "DB00001"}}),
              0);
    cfgList<cfgDB>* list = nullptr;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgReadDbDirectory(path.c_str(), &list, 1, ca); }).rc, 0);
    ListHolder<cfgDB> held(list);
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->first()->intname, "DB00001");

    cfgList<cfgDB>* none = nullptr;
    // An unknown path answers the code of a missing database directory, again with an empty list.
    // The token holds the path that was asked for.
    Answer answer = answerOf([&](sqlca* ca) { return cfgReadDbDirectory("/nowhere", &none, 1, ca); });
    ListHolder<cfgDB> noneHeld(none);
    EXPECT_EQ(answer.rc, -1031);
    EXPECT_EQ(std::string(answer.ca.sqlerrmc, answer.ca.sqlerrml), "/nowhere");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count, 0);
}

// Running out of memory is the one failure in these tests that hands out no list. A list filled
// only in part would look like a complete directory, so the caller gets null and nothing to
// release.
TEST_F(CfgDirStore, AReadThatRunsOutOfMemoryHandsOutNoList) {
    for (const char* alias : {"DBA", "DBB", "DBC"}) {
        cfgDB database = remoteDatabase(alias);
        ASSERT_EQ(answerOf([&](sqlca* ca) { return database.catalog(ca); }).rc, 0);
    }
    // The list, then an element, then a node of the list.
    for (unsigned n : {1u, 4u, 5u}) {
        SCOPED_TRACE(n);
        kvtFaultFailAllocation(n, nullptr, 0);
        cfgList<cfgDB>* list = nullptr;
        Answer answer = answerOf([&](sqlca* ca) { return cfgReadDbDirectory(nullptr, &list, 1, ca); });
        // Reset straight after the call, before the checks, so that no later allocation of the
        // test itself can fail.
        kvtFaultReset();
        EXPECT_EQ(answer.rc, -930);
        EXPECT_EQ(answer.ca.sqlcode, -930);
        EXPECT_EQ(list, nullptr);
    }
}

// Cataloguing reads the directory, adds an entry and writes the whole file again. If two processes
// did that without waiting for each other, the later rename would drop the other's entry. With 100
// entries from each, such a loss shows as fewer than 200.
TEST_F(CfgDirStore, TwoProcessesCataloguingAtOnceBothLand) {
    auto catalogue = [](char prefix) {
        // The prefix is captured by value, since the outer lambda's parameter is gone by the time
        // the child runs this one. A child stops at its first failed call and reports 1.
        return [prefix] {
            for (int i = 0; i < 100; ++i) {
                cfgDB database = remoteDatabase(std::string(1, prefix) + std::to_string(i));
                sqlca ca;
                if (database.catalog(&ca) != 0) return 1;
            }
            return 0;
        };
    };
    EXPECT_EQ(inChildren({catalogue('A'), catalogue('B')}), (std::vector<int>{0, 0}));

    std::vector<DirEntry> entries;
    ASSERT_EQ(kvt::inst::scanDirectory(layout().databaseDirectory(), DirectoryKind::Database, entries), 0);
    std::vector<std::string> aliases;
    for (const DirEntry& e : entries) aliases.push_back(e.get("alias"));
    // adjacent_find only sees equal neighbours, so the aliases are sorted first. 200 entries
    // without a repeat are exactly A0 to A99 and B0 to B99.
    std::sort(aliases.begin(), aliases.end());
    EXPECT_EQ(aliases.size(), 200u);
    EXPECT_EQ(std::adjacent_find(aliases.begin(), aliases.end()), aliases.end());
}

// The new directory is written beside the old one and takes its place by a rename. A writer that
// ends before that step must leave the old file as it was, byte for byte, and later readers must
// still get through.
TEST_F(CfgDirStore, AWriterEndedBeforeItsRenameLeavesTheOldDirectoryWhole) {
    cfgDB database = remoteDatabase("SALES");
    ASSERT_EQ(answerOf([&](sqlca* ca) { return database.catalog(ca); }).rc, 0);
    const std::string before = contentOf(layout().databaseDirectory());
    // The kill point ends the process that reaches it, so it is set within the child and never in
    // the test's own process.
    const int status = inChild([] {
        kvtKillPointSet("safewrite.rename", 1);
        cfgDB lost = remoteDatabase("LOST");
        sqlca ca;
        return lost.catalog(&ca);
    });
    // This status shows that the child really ended at the kill point. Any other would mean that
    // catalog returned, and the unchanged file would then prove nothing.
    EXPECT_EQ(status, KVT_KILLPOINT_STATUS);
    EXPECT_EQ(contentOf(layout().databaseDirectory()), before);
    cfgList<cfgDB>* list = nullptr;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgReadDbDirectory(nullptr, &list, 1, ca); }).rc, 0);
    ListHolder<cfgDB> held(list);
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->first()->name, "SALES");
}

}  // namespace
