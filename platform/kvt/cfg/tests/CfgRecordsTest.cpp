// The records: new-record values, setters that cut on a character
// boundary, node copies with detail records of their own, protocol changes
// and the instance map's name rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cfgrecords.h"

namespace {

TEST(CfgRecords, SettersCutToTheFieldOnACharacterBoundary) {
    struct Case {
        const char* name;
        const char* text;
        const char* stored;
    };
    // The name field holds 8 bytes and the end. "ABCDEFG" with a two-byte character needs 9, so
    // the whole character is dropped and 7 bytes stay. Six letters and a three-byte character also
    // need 9 and leave 6, while six and a two-byte character fill the 8 exactly.
    const Case cases[] = {
        {"fits", "NODE1", "NODE1"},
        {"exactly the width", "ABCDEFGH", "ABCDEFGH"},
        {"one too many", "ABCDEFGHI", "ABCDEFGH"},
        {"a two-byte character across the end", "ABCDEFG\xC3\xA9", "ABCDEFG"},
        {"a three-byte character across the end", "ABCDEF\xE2\x82\xAC", "ABCDEF"},
        {"a two-byte character that fits", "ABCDEF\xC3\xA9", "ABCDEF\xC3\xA9"},
        {"null", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cfgNode node;
        // The field is filled without an end, so the comparison holds only if the setter writes
        // the end itself, for a null text too.
        std::memset(node.name, 'x', sizeof node.name);
        // Cutting is not an error: the setter answers 0, so a caller cannot tell from the result
        // that text was lost.
        EXPECT_EQ(node.setName(c.text), 0);
        EXPECT_STREQ(node.name, c.stored);
    }
    // A field set from itself, or from its own tail, keeps its text.
    cfgNode node;
    node.setName("NODE1");
    EXPECT_EQ(node.setName(node.name), 0);
    EXPECT_STREQ(node.name, "NODE1");
    // Source and target overlap here. The setter must not clear the field before it has read the
    // text, or "DE1" would be lost.
    EXPECT_EQ(node.setName(node.name + 2), 0);
    EXPECT_STREQ(node.name, "DE1");
    cfgDB database;
    database.setComment(std::string(40, 'c').c_str());
    EXPECT_EQ(std::strlen(database.comment), 30u);
    cfgDCS dcs;
    dcs.setParm(std::string(600, 'p').c_str());
    EXPECT_EQ(std::strlen(dcs.parm), 513u);
}

// Other code can tell an untouched record by these values, so a changed default shows here first.
TEST(CfgRecords, NewRecordsHoldTheirStartingValues) {
    cfgNode node;
    EXPECT_EQ(node.protocol, CFG_PROTOCOL_NONE);
    EXPECT_EQ(node.nodeType, 'U');
    EXPECT_EQ(node.tcpip, nullptr);
    EXPECT_EQ(node.lu, nullptr);
    cfgDB database;
    EXPECT_EQ(database.type, '0');
    EXPECT_EQ(database.authentication, 10);
    EXPECT_EQ(database.catalogNodenum, -1);
    EXPECT_EQ(database.nodenum, -1);
    EXPECT_EQ(cfgNETBIOS().adapter, 0xFFFF);
    cfgDCS dcs;
    EXPECT_EQ(dcs.structId, 256);
    EXPECT_EQ(dcs.release, 0);
    EXPECT_EQ(dcs.codepage, 0);
    EXPECT_STREQ(dcs.comment, "");
    EXPECT_STREQ(dcs.parm, "");
    cfgDBMCFG parm;
    EXPECT_STREQ(parm.name.text(), "");
    EXPECT_EQ(parm.flag, 0);
    cfgAlias alias;
    EXPECT_EQ(alias.location, 0);
    EXPECT_EQ(alias.dataSourceType, 1);
}

TEST(CfgRecords, ANodeCopyHasDetailRecordsOfItsOwn) {
    cfgNode source;
    source.setName("NODE1");
    source.setRemInstName("INST1");
    source.setPlatform(18);
    ASSERT_EQ(source.setTCPIPInfo("db.example", "50000", 1), 0);
    cfgNode copy(source);
    ASSERT_NE(copy.tcpip, nullptr);
    EXPECT_NE(copy.tcpip, source.tcpip);
    // The copy is changed after copying: if both nodes shared one detail record, the source's host
    // name would change too, and both would later release it.
    copy.tcpip->setHostName("other.example");
    EXPECT_STREQ(source.tcpip->hostName, "db.example");
    EXPECT_STREQ(copy.tcpip->serviceName, "50000");
    EXPECT_EQ(copy.tcpip->security, 1);
    EXPECT_STREQ(copy.remInstName, "INST1");
    EXPECT_EQ(copy.platform, 18);

    // Assignment replaces the detail record; assigning to itself keeps it.
    cfgNode local;
    local.setLOCALInfo("KVTT");
    // The node changes from a local to a TCP/IP protocol, so the old detail pointer must become
    // null and the new record must be a copy.
    local = source;
    EXPECT_EQ(local.protocol, CFG_PROTOCOL_TCPIP);
    EXPECT_EQ(local.local, nullptr);
    EXPECT_STREQ(local.tcpip->hostName, "db.example");
    cfgNode* self = &local;
    // An assignment that released the old detail before copying would read the host name from
    // released memory here.
    local = *self;
    EXPECT_STREQ(local.tcpip->hostName, "db.example");

    // A node without a protocol copies without a detail record.
    cfgNode bare;
    cfgNode bareCopy(bare);
    EXPECT_EQ(bareCopy.protocol, CFG_PROTOCOL_NONE);
    EXPECT_EQ(bareCopy.tcpip, nullptr);
}

// One node goes through several protocols in turn. Each change must clear the previous detail
// pointer, so that the pointer matching the protocol is the only one set.
TEST(CfgRecords, EachProtocolSetterKeepsOneDetailRecord) {
    cfgNode node;
    ASSERT_EQ(node.setNETBIOSInfo(3, "NB1"), 0);
    EXPECT_EQ(node.netbios->adapter, 3);
    ASSERT_EQ(node.setAPPNInfo("NET", "PLU", "LLU", "TP", "MODE", 2, "400000000001", "CPLU"), 0);
    EXPECT_EQ(node.netbios, nullptr);
    EXPECT_STREQ(node.appn->lanAddress, "400000000001");
    ASSERT_EQ(node.setNPIPEInfo("KVTT", "HOST1"), 0);
    EXPECT_STREQ(node.npipe->computerName, "HOST1");
    // setProtocol alone also creates the detail record, with empty fields. NONE below removes it
    // without a successor.
    ASSERT_EQ(node.setProtocol(CFG_PROTOCOL_IPXSPX), 0);
    EXPECT_EQ(node.npipe, nullptr);
    EXPECT_STREQ(node.ipxspx->fileServer, "");
    ASSERT_EQ(node.setProtocol(CFG_PROTOCOL_NONE), 0);
    EXPECT_EQ(node.ipxspx, nullptr);
    // Heap copies go through the library's allocator both ways.
    cfgNode* made = new cfgNode(node);
    ASSERT_NE(made, nullptr);
    made->setCPICInfo("SYM1", 1);
    // The copy began without a detail record and got one from setCPICInfo, so this delete has to
    // release both.
    delete made;
}

TEST(CfgRecords, TheInstanceMapTakesNamesOfEightCharactersAtMost) {
    cfgInstNode entry;
    EXPECT_EQ(entry.setInstName("KVTT"), 0);
    // Null answers 12 and nine characters answer 11. Unlike the node's setter, this one refuses a
    // long name instead of cutting it, and the name already stored stays.
    EXPECT_EQ(entry.setInstName(nullptr), 12);
    EXPECT_EQ(entry.setInstName("NINECHARS"), 11);
    EXPECT_STREQ(entry.instName, "KVTT");
    EXPECT_EQ(entry.setInstance("EIGHTCHR"), 0);
    EXPECT_STREQ(entry.instName, "EIGHTCHR");
}

}  // namespace
