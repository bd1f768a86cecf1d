// The node and database entries as callers build, copy, assign and
// release them: the values of a new record, detail records that a copy owns
// on its own, and assignments to itself.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "cfgrecords.h"

namespace {

// The detail references of a node, by protocol code.
void* detailOf(const cfgNode& node, uint8_t code) {
    // The pointers are given as void*, so details of different classes can be compared by address
    // alone. A code without a detail record yields null, which lets a caller try any code.
    switch (code) {
    case CFG_PROTOCOL_LU: return node.lu;
    case CFG_PROTOCOL_NETBIOS: return node.netbios;
    case CFG_PROTOCOL_APPN: return node.appn;
    case CFG_PROTOCOL_TCPIP: return node.tcpip;
    case CFG_PROTOCOL_CPIC: return node.cpic;
    case CFG_PROTOCOL_IPXSPX: return node.ipxspx;
    case CFG_PROTOCOL_LOCAL: return node.local;
    case CFG_PROTOCOL_NPIPE: return node.npipe;
    default: return nullptr;
    }
}

// Tries each code from 0 up to CFG_PROTOCOL_NPIPE, so that code has to stay the highest: a detail
// with a higher one would not be counted. A count of 1 means that the node holds one detail and no
// remains of another.
int detailCount(const cfgNode& node) {
    int count = 0;
    for (uint8_t code = 0; code <= CFG_PROTOCOL_NPIPE; ++code) count += detailOf(node, code) ? 1 : 0;
    return count;
}

// A record's fields as its text form gives them, the details included.
template <class T>
std::string fieldsOf(const T& record) {
    cfgString text;
    // EXPECT and not ASSERT, because the function returns a value. After a failure it goes on and
    // the comparison uses whatever text there is.
    EXPECT_EQ(record.toString(text), 0);
    return text.text();
}

// A node of each protocol with every detail field set.
struct ProtocolCase {
    uint8_t code;
    std::function<void(cfgNode&)> set;
};

// Within one detail the values differ from each other, so a copy that swapped two fields would
// give another text. A new protocol needs a row here and a case in detailOf.
const ProtocolCase kProtocols[] = {
    {CFG_PROTOCOL_LU, [](cfgNode& n) { n.setLUInfo("LOCALLU", "PARTLU", "MODE1"); }},
    {CFG_PROTOCOL_NETBIOS, [](cfgNode& n) { n.setNETBIOSInfo(3, "NNAME1"); }},
    {CFG_PROTOCOL_APPN,
     [](cfgNode& n) { n.setAPPNInfo("NETID", "PARTLU", "LOCLU", "TPNAME", "MODE", 2, "400000000001", "CHGLU"); }},
    {CFG_PROTOCOL_TCPIP, [](cfgNode& n) { n.setTCPIPInfo("db.example.org", "kvtc_kvtt", 1); }},
    {CFG_PROTOCOL_CPIC, [](cfgNode& n) { n.setCPICInfo("SYMDEST", 2); }},
    {CFG_PROTOCOL_IPXSPX, [](cfgNode& n) { n.setIPXSPXInfo("FILESRV", "OBJECT"); }},
    {CFG_PROTOCOL_LOCAL, [](cfgNode& n) { n.setLOCALInfo("KVTT"); }},
    {CFG_PROTOCOL_NPIPE, [](cfgNode& n) { n.setNPIPEInfo("KVTT", "COMPUTER"); }},
};

// Each value differs from that of a new node, for example node type 7 instead of U and ldap 1
// instead of 0. A field that a copy forgets keeps its new value and shows up as a difference.
void fillCommon(cfgNode& node) {
    node.setName("NODE1");
    node.setComment("a comment");
    node.setRemInstName("REMINST");
    node.setWkstnName("WORKSTATION");
    node.setPlatform(static_cast<uint16_t>(18));
    node.setNodeType('7');
    node.ldap = 1;
}

// Compares the fields outside the detail record. A field added to cfgNode needs a line here, or a
// copy that leaves it out may pass unnoticed.
void expectSameCommon(const cfgNode& copy, const cfgNode& source) {
    EXPECT_STREQ(copy.name, source.name);
    EXPECT_STREQ(copy.comment, source.comment);
    EXPECT_EQ(copy.protocol, source.protocol);
    EXPECT_STREQ(copy.remInstName, source.remInstName);
    EXPECT_STREQ(copy.wkstnName, source.wkstnName);
    EXPECT_EQ(copy.platform, source.platform);
    EXPECT_EQ(copy.nodeType, source.nodeType);
    EXPECT_EQ(copy.ldap, source.ldap);
}

TEST(CfgEntryRecords, ACopyOfEachProtocolHasADetailRecordOfItsOwn) {
    for (const ProtocolCase& c : kProtocols) {
        SCOPED_TRACE("protocol " + std::to_string(c.code));
        // On the heap, so that the source can be released in the middle of the test while its copy
        // lives on.
        auto source = std::make_unique<cfgNode>();
        fillCommon(*source);
        c.set(*source);
        ASSERT_EQ(source->protocol, c.code);
        // One round for the copy constructor and one for the assignment, which has an old detail
        // to replace as well.
        for (bool assigned : {false, true}) {
            std::unique_ptr<cfgNode> copy;
            if (assigned) {
                copy = std::make_unique<cfgNode>();
                // For the other protocols this TCP/IP detail must be gone afterwards, or the count
                // below would be 2. For TCP/IP itself it must take the source's host in place of
                // old.example.
                copy->setTCPIPInfo("old.example", "old", 0);  // replaced by the assignment
                *copy = *source;
            } else {
                copy = std::make_unique<cfgNode>(*source);
            }
            expectSameCommon(*copy, *source);
            EXPECT_EQ(detailCount(*copy), 1);
            void* mine = detailOf(*copy, c.code);
            ASSERT_NE(mine, nullptr);
            // A shared address would mean two owners for one detail record, and both would release
            // it.
            EXPECT_NE(mine, detailOf(*source, c.code));
            EXPECT_EQ(fieldsOf(*copy), fieldsOf(*source));
        }
        // The source's release leaves the copy whole.
        cfgNode copy(*source);
        const std::string before = fieldsOf(copy);
        // The text was taken before the release, so a copy that still pointed into the source
        // would no longer agree with it.
        source.reset();
        EXPECT_EQ(fieldsOf(copy), before);
    }
}

// Each check is a function of its own, so a failed ASSERT leaves only that case and the others
// still run.
TEST(CfgEntryRecords, TheEdgeCasesOfNewCopiedAndAssignedEntries) {
    struct Case {
        const char* what;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a copy of a new node has no detail record",
         [] {
             cfgNode fresh;
             cfgNode copy(fresh);
             EXPECT_EQ(copy.protocol, CFG_PROTOCOL_NONE);
             EXPECT_EQ(detailCount(copy), 0);
             EXPECT_EQ(copy.nodeType, 'U');
             EXPECT_EQ(copy.ldap, 0);
             EXPECT_EQ(copy.platform, 0);
         }},
        {"a TCP/IP copy changes apart from its source",
         [] {
             cfgNode source;
             source.setTCPIPInfo("first.example", "svc1", 0);
             cfgNode copy(source);
             // Both changes go through the copy's detail. If it were shared, the source would show
             // second.example and security 1.
             copy.tcpip->setHostName("second.example");
             copy.tcpip->setSocksSecurity(1);
             EXPECT_STREQ(source.tcpip->hostName, "first.example");
             EXPECT_EQ(source.tcpip->security, 0);
         }},
        {"a new NetBIOS detail has adapter 65535",
         [] {
             cfgNode node;
             // Setting only the protocol already makes its detail record, filled with the values
             // of a new one.
             ASSERT_EQ(node.setProtocol(CFG_PROTOCOL_NETBIOS), 0);
             ASSERT_NE(node.netbios, nullptr);
             EXPECT_EQ(node.netbios->adapter, 0xFFFF);
             EXPECT_STREQ(node.netbios->nname, "");
         }},
        {"a protocol without its detail gets a new one in the copy",
         [] {
             cfgNode source;
             // A direct write to the field skips setProtocol, so the code and the detail pointers
             // no longer agree. The copy mends this by making the missing detail with a new
             // record's values.
             source.protocol = CFG_PROTOCOL_NETBIOS;  // no detail record given
             cfgNode copy(source);
             ASSERT_NE(copy.netbios, nullptr);
             EXPECT_EQ(copy.netbios->adapter, 0xFFFF);
         }},
        {"a detail beside the protocol's is copied too",
         [] {
             // A profile's node without a protocol: code 0 with an empty CPIC detail.
             cfgNode source;
             source.setCPICInfo("DEST", 2);
             // The code now says LU while the CPIC detail is still there. The copy has to follow
             // the pointers as well as the code: it copies the CPIC detail and makes an LU detail,
             // two in all.
             source.protocol = CFG_PROTOCOL_LU;
             cfgNode copy(source);
             ASSERT_NE(copy.cpic, nullptr);
             EXPECT_NE(copy.cpic, source.cpic);
             EXPECT_STREQ(copy.cpic->symDestName, "DEST");
             EXPECT_EQ(copy.cpic->security, 2);
             ASSERT_NE(copy.lu, nullptr);  // and the protocol's own, new
             EXPECT_STREQ(copy.lu->localLuName, "");
             EXPECT_EQ(detailCount(copy), 2);
         }},
        {"a node assigned to itself is unchanged",
         [] {
             cfgNode node;
             fillCommon(node);
             node.setTCPIPInfo("self.example", "svc", 1);
             cfgTCPIP* detail = node.tcpip;
             const std::string before = fieldsOf(node);
             cfgNode& alias = node;
             // Source and target are the same object here. An assignment that released the old
             // detail before copying would read from released memory; the unchanged address shows
             // that the detail was left alone.
             node = alias;
             EXPECT_EQ(fieldsOf(node), before);
             EXPECT_EQ(node.tcpip, detail);
             EXPECT_STREQ(node.tcpip->hostName, "self.example");
             EXPECT_STREQ(node.name, "NODE1");
         }},
        {"a new database entry",
         [] {
             // These values matter beyond this test: a reader leaves them in place for a field
             // that an entry does not hold, such as nodenum -1.
             cfgDB db;
             EXPECT_EQ(db.type, '0');
             EXPECT_EQ(db.authentication, 10);
             EXPECT_EQ(db.catalogNodenum, -1);
             EXPECT_EQ(db.nodenum, -1);
             EXPECT_EQ(db.codepage, 0);
             for (const char* text : {db.dbname, db.name, db.path, db.intname, db.comment, db.nodename, db.gwNodename,
                                      db.dbtype, db.principalname, db.glbdbname, db.ar, db.tdb, db.parm,
                                      db.dcscomment})
                 EXPECT_STREQ(text, "");
         }},
        {"a database entry copied field by field and assigned to itself",
         [] {
             cfgDB db;
             db.setDbname("SAMPLE");
             db.setName("SAMPALI");
             db.setPath("/data");
             db.setCodepage(1208);
             db.setType('1');
             // 0 is a value of its own, set on purpose: a copy that took it for not set would come
             // back with 10.
             db.setAuthentication(static_cast<uint16_t>(0));
             db.setNodenum(3);
             // 512 characters, the longest text the directories take, so a copy that cuts the
             // field short is noticed.
             db.setParm(std::string(512, 'p').c_str());
             db.setDcscomment("dcs");
             const cfgDB copy(db);
             EXPECT_EQ(fieldsOf(copy), fieldsOf(db));
             EXPECT_STREQ(copy.parm, db.parm);
             cfgDB& alias = db;
             db = alias;
             // Compared with the copy made earlier, which still holds the values from before the
             // assignment.
             EXPECT_EQ(fieldsOf(db), fieldsOf(copy));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

}  // namespace
