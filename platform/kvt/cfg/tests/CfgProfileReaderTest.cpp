// The profile reader: the same sections, type and flags whatever the line
// ends, the case of the kinds and repeated sections, long values cut; the parts
// of section names; the name tables both ways; and discovery.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CfgTesting.h"
#include "cfgcodes.h"
#include "cfgprofile.h"
#include "sqle.h"

namespace {

using kvtcfgtest::answerOf;
using kvtcfgtest::ListHolder;

// What a profile read gives: its type, flags and sections with their keys.
struct Reading {
    int32_t type = 0;
    std::vector<int> flags;
    std::vector<std::string> sections;
    // Type, flags and sections are compared together, the sections in order, so one EXPECT_EQ on
    // two readings covers all that was read.
    bool operator==(const Reading&) const = default;
};

// The lines stand without ends because profileText adds them. Two sections share the name
// DB>NODE1:SAMPLE but hold different keys: the first has two, the second one, and only the first
// has DBName. REGISTRY_LOCAL is last and has no keys, so it must still be read as a section, with
// a count of 0.
const char* const kProfile[] = {
    ";Use BINARY file transfer",
    "",
    "[FILE_DESCRIPTION]",
    "APPLICATION=KVT 8.1.0",
    "FILE_CONTENT=" CFG_EXPORT_CONTENT,
    "KVTSYSTEM=HOSTA",
    "",
    "[NODE>NODE1]",
    "Protocol=TCPIP",
    "Hostname=hosta",
    "",
    "[DB>NODE1:SAMPLE]",
    "Dir_entry_type=REMOTE",
    "DBName=SAMPLE",
    "",
    "[INST>KVTT]",
    "KVTCOMM=tcpip",
    "",
    "[DB>NODE1:SAMPLE]",
    "Dir_entry_type=INDIRECT",
    "",
    "[CLI_ODBC>SAMPLE]",
    "DataSourceName=SAMPLE",
    "",
    "[REGISTRY_LOCAL]",
};

// Builds one profile in several spellings that must read alike: end is put after each line,
// lowerKinds changes the case of the section kinds, and longLine adds one value too long for a
// parameter.
std::string profileText(const char* end, bool lowerKinds, bool longLine) {
    std::string text;
    for (const char* line : kProfile) {
        std::string l = line;
        // Only the kind is lowered: the loop stops at '>' or ']', so "[DB>NODE1:SAMPLE]" becomes
        // "[db>NODE1:SAMPLE]" and the names after '>' keep their case. Lines that do not start
        // with '[' are left as they are, the empty ones included.
        if (lowerKinds && !l.empty() && l[0] == '[')
            for (size_t i = 1; i < l.size() && l[i] != '>' && l[i] != ']'; ++i)
                l[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(l[i])));
        text += l + end;
        // DBName occurs in the first DB section alone, so the long Comment lands there once. The
        // line is 300 characters: 8 for "Comment=" and 292 for the value.
        if (longLine && l == "DBName=SAMPLE") text += "Comment=" + std::string(292, 'c') + end;
    }
    return text;
}

class CfgProfileReader : public testing::Test {
protected:
    // Takes a text through the reader's whole path. setName gives the name that readFile opens,
    // readFile fills the groups, and fillItems then derives type and flags from them, so the three
    // calls must stay in this order. Failures are reported with EXPECT, since ASSERT cannot be
    // used in a function that returns a value.
    Reading read(const std::string& text) {
        const std::string path = scratch_.file("profile.prf");
        // Binary mode keeps "\r\n" and "\n" as given on any platform. The stream is a temporary
        // that closes at the end of the statement, so the text is written out before readFile
        // opens the file.
        std::ofstream(path, std::ios::binary) << text;
        cfgIProfile profile;
        EXPECT_EQ(profile.setName(path.c_str()), 0);
        sqlca ca{};
        EXPECT_EQ(profile.ini.readFile(profile.name, &ca), 0);
        profile.fillItems();
        Reading reading;
        reading.type = profile.type;
        // The flags are widened from uint8_t to int, so a failed comparison prints numbers and not
        // characters.
        for (uint8_t flag : profile.flags) reading.flags.push_back(flag);
        // next() takes no argument: the list itself keeps the position, so nothing in this loop
        // may walk the same list.
        for (cfgGroup* group = profile.ini.groups->first(); group; group = profile.ini.groups->next()) {
            char part1[256];
            group->getPart1(part1);
            // The kind is raised to upper case so that a profile with lower kinds gives the same
            // reading. The cast to unsigned char is needed because toupper is undefined for
            // negative char values.
            for (char* c = part1; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
            // One line per section: kind, number of keys, then DBName and the length of Comment
            // where they are present. The first DB section gives "DB|2|SAMPLE", and the second,
            // without DBName, gives "DB|1".
            std::string line = std::string(part1) + "|" + std::to_string(group->params->count);
            if (const char* name = group->value("DBName")) line += "|" + std::string(name);
            if (const char* comment = group->value("Comment")) line += "|comment " + std::to_string(std::strlen(comment));
            reading.sections.push_back(line);
        }
        return reading;
    }

    std::string diagnosticLog() const {
        std::ifstream in(instance_.layout().logFolder() + "/kvtdiag.log", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    kvtcfgtest::CfgInstance instance_;
    zqtest::ScratchFolder scratch_{"cfgprofile"};
};

// The first reading is checked in full against written-out values and then serves as the measure
// for the other spellings.
TEST_F(CfgProfileReader, LineEndsCaseLongLinesAndRepeatsGiveTheSameSectionsAndFlags) {
    const Reading expected = read(profileText("\r\n", false, false));
    EXPECT_EQ(expected.type, 1);
    // One place for each section kind, all 0 but the seven set below. A flag tells that a kind is
    // present and is no count: DB stays 1 although the profile has two DB sections.
    std::vector<int> flags(CFG_SECTION_KINDS, 0);
    for (int flag : {CFG_SECTION_EXTRA, CFG_SECTION_CLI_ODBC, CFG_SECTION_DB, CFG_SECTION_DB_NODE, CFG_SECTION_NODE,
                     CFG_SECTION_INST, CFG_SECTION_REGISTRY_LOCAL})
        flags[flag] = 1;
    EXPECT_EQ(expected.flags, flags);
    // The repeated DB section stays, second, after the first.
    EXPECT_EQ(expected.sections,
              (std::vector<std::string>{"FILE_DESCRIPTION|3", "NODE|2", "DB|2|SAMPLE", "INST|1", "DB|1", "CLI_ODBC|1",
                                        "REGISTRY_LOCAL|0"}));
    // The 292-character value does not fit a parameter: it is cut to the
    // parameter's 255 bytes, and the cut written to the diagnostic log.
    Reading cut = expected;
    // Index 2 is the first DB section. The long Comment raises its count from 2 to 3 and is stored
    // with 255 of its 292 bytes. The second DB section, at index 4, must not change.
    cut.sections[2] = "DB|3|SAMPLE|comment 255";
    for (const char* end : {"\r\n", "\n"})
        for (bool lower : {false, true}) {
            EXPECT_EQ(read(profileText(end, lower, false)), expected) << lower;
            EXPECT_EQ(read(profileText(end, lower, true)), cut) << lower;
        }
    // The readings above share one instance and so one log, and the search is content with one
    // such message anywhere in it.
    EXPECT_NE(diagnosticLog().find("[" + std::string("DB>NODE1:SAMPLE] Comment: 292 bytes cut to 255")),
              std::string::npos);
}

TEST_F(CfgProfileReader, TheSectionNamesOfAKindAreListedInFileOrder) {
    const std::string path = scratch_.file("names.prf");
    std::ofstream(path) << profileText("\n", true, false);
    cfgIProfile profile;
    ASSERT_EQ(profile.setName(path.c_str()), 0);
    sqlca ca{};
    ASSERT_EQ(profile.ini.readFile(profile.name, &ca), 0);
    profile.fillItems();
    // The kinds in this file are lower case, yet asking for "DB" finds them, so the match ignores
    // case. The names come back as the file spells them, "db>NODE1:SAMPLE", and both sections of
    // that name are listed.
    cfgList<cfgString>* dbs = profile.getShortGroupNameList("DB");
    ASSERT_NE(dbs, nullptr);
    ASSERT_EQ(dbs->count, 2);
    EXPECT_STREQ(dbs->first()->text(), "db>NODE1:SAMPLE");
    cfgList<cfgString>* insts = profile.getShortGroupNameList("INST");
    ASSERT_NE(insts, nullptr);
    EXPECT_EQ(insts->count, 1);
    // A kind without sections gives a null pointer and not an empty list, so callers must test for
    // null before they read count.
    EXPECT_EQ(profile.getShortGroupNameList("ADMINST"), nullptr);
    EXPECT_EQ(dbs->count, 2);  // a later list leaves the others held
    // A text not of an export is type 2.
    std::ofstream(path) << "[FILE_DESCRIPTION]\nFILE_CONTENT=other\n";
    // A fresh profile is used, so nothing from the export read above can influence the type.
    // readFile takes the path directly here, without setName.
    cfgIProfile other;
    ASSERT_EQ(other.ini.readFile(path.c_str(), &ca), 0);
    other.fillItems();
    EXPECT_EQ(other.type, 2);
}

TEST_F(CfgProfileReader, ANameIsRefusedOrAMissingFileAnsweredWithACode) {
    cfgIProfile profile;
    EXPECT_EQ(profile.setName(nullptr), -1);
    EXPECT_EQ(profile.setName(""), -1);
    // A name that is too long is refused, not cut, with the same -1 as a null or empty name.
    EXPECT_EQ(profile.setName(std::string(300, 'p').c_str()), -1);
    const auto missing = answerOf([&](sqlca* ca) { return profile.ini.readFile(scratch_.file("none.prf").c_str(), ca); });
    EXPECT_NE(missing.rc, 0);
    EXPECT_LT(missing.ca.sqlcode, 0);
    // fillItems can be called after a failed read: with no sections it gives type 2, as for a file
    // that is not an export, and leaves the flags at 0.
    profile.fillItems();
    EXPECT_EQ(profile.type, 2);
    for (uint8_t flag : profile.flags) EXPECT_EQ(flag, 0);
}

TEST_F(CfgProfileReader, ASectionNameHasUpToThreeParts) {
    // '>' ends the first part, and ':' divides only what follows '>'. That is why "A:B" is a
    // single part, while "DB>:" counts three parts of which the last two are empty.
    const struct {
        const char* name;
        int parts;
        const char *part1, *part2, *part3;
    } cases[] = {
        {"FILE_DESCRIPTION", 1, "FILE_DESCRIPTION", "", ""},
        {"NODE>NODE1", 2, "NODE", "NODE1", ""},
        {"DB>NODE1:SAMPLE", 3, "DB", "NODE1", "SAMPLE"},
        {"DB>!LOCAL:SAMPLE", 3, "DB", "!LOCAL", "SAMPLE"},
        {"A:B", 1, "A:B", "", ""},
        {"DB>:", 3, "DB", "", ""},
    };
    for (const auto& c : cases) {
        cfgGroup group;
        group.setName(c.name);
        char part[256], small[4];
        EXPECT_EQ(group.howManyParts(), c.parts) << c.name;
        group.getPart1(part);
        EXPECT_STREQ(part, c.part1) << c.name;
        group.getPart2(part);
        EXPECT_STREQ(part, c.part2) << c.name;
        group.getPart3(part);
        EXPECT_STREQ(part, c.part3) << c.name;
        // Four bytes hold three characters and the end, so "FILE_DESCRIPTION" becomes "FIL". For
        // "DB" the comparison below stops at the end of the text, so it checks that "DB" is stored
        // whole.
        group.getPart1(small, sizeof small);  // cut to the caller's buffer
        EXPECT_EQ(std::strncmp(small, c.part1, 3), 0) << c.name;
    }
}

TEST_F(CfgProfileReader, PlatformAuthenticationTypeAndLocationNamesRoundTrip) {
    for (const char* name : {"UNKNOWN", "WINDOWS", "LINUX", "HOST"}) {
        cfgNode node;
        ASSERT_EQ(node.setPlatform(name), 0) << name;
        EXPECT_STREQ(cfgNode::getPlatform(node.platform), name);
        EXPECT_STREQ(node.getPlatform(), name);
    }
    cfgNode node;
    // The number form of the setter: 18 is the value that stands for LINUX.
    node.setPlatform(uint16_t{18});
    EXPECT_STREQ(node.getPlatform(), "LINUX");
    EXPECT_EQ(node.setPlatform("linux"), 0);
    // A name that is not in the table answers -1 and leaves the platform at 18.
    EXPECT_EQ(node.setPlatform("PLAN9"), -1);
    EXPECT_EQ(node.platform, 18);
    for (const char* name : {"SERVER", "CLIENT", "DCS", "SERVER_ENCRYPT", "DCS_ENCRYPT", "NOT_SPECIFIED", "NOT_SET"}) {
        cfgDB db;
        ASSERT_EQ(db.setAuthentication(name), 0) << name;
        EXPECT_STREQ(db.getAuthentication(), name);
    }
    cfgDB db;
    EXPECT_STREQ(db.getAuthentication(), "NOT_SPECIFIED");  // a new entry's 10
    db.setAuthentication(uint16_t{SQLE_AUTHENTICATION_NOT_SET});
    EXPECT_STREQ(db.getAuthentication(), "NOT_SET");
    EXPECT_EQ(db.setAuthentication("KERBEROS5"), -1);
    // REMOTE and DCS share the entry type '1', so the type alone cannot tell them apart and
    // getTypeName needs the dcs flag. An alias has a letter of its own for DCS, 'D', and needs no
    // flag.
    const struct {
        const char* name;
        char type;
        bool dcs;
        char location;
    } types[] = {{"INDIRECT", '0', false, '0'}, {"REMOTE", '1', false, '1'}, {"DCS", '1', true, 'D'}};
    for (const auto& t : types) {
        cfgDB entry;
        ASSERT_EQ(entry.setType(t.name), 0) << t.name;
        EXPECT_EQ(entry.type, t.type) << t.name;
        EXPECT_STREQ(entry.getTypeName(t.dcs), t.name);
        cfgAlias alias;
        ASSERT_EQ(alias.setLocation(t.name), 0) << t.name;
        EXPECT_EQ(alias.location, t.location) << t.name;
        EXPECT_STREQ(alias.getLocation(), t.name);
    }
    cfgAlias alias;
    EXPECT_EQ(alias.setLocation("remote"), 0);
    // The refused name leaves '1', which "remote" set in the line before.
    EXPECT_EQ(alias.setLocation("SOMEWHERE"), -1);
    EXPECT_EQ(alias.location, '1');
}

TEST_F(CfgProfileReader, DiscoveryListsTheKnownSystemsAndCannotReachAServer) {
    cfgList<cfgSys>* list = nullptr;
    sqlca ca{};
    ASSERT_EQ(cfgReadDiscoveredSystems(&list, &ca), 0);  // no file: none
    // This holder keeps the first list, because the list pointer is overwritten by the next call.
    // With no systems file the call still gives a list, with a count of 0.
    ListHolder<cfgSys> none(list);
    EXPECT_EQ(none->count, 0);
    std::ofstream(instance_.layout().cfgFolder() + "/systems.ini") << "[HOSTA]\nHostName=hosta.example\n[HOSTB]\n";
    ASSERT_EQ(cfgReadDiscoveredSystems(&list, &ca), 0);
    ListHolder<cfgSys> systems(list);
    ASSERT_EQ(systems->count, 2);
    EXPECT_STREQ(systems->first()->name, "HOSTA");
    EXPECT_STREQ(systems->first()->hostName, "hosta.example");
    // HOSTB has no HostName line, and its field is an empty text. next() goes on from the first()
    // calls above, so these checks depend on their order.
    EXPECT_STREQ(systems->next()->hostName, "");

    // The marker shows that a failed discovery leaves the caller's buffer as it was.
    char result[255] = "untouched";
    const auto refused = answerOf([&](sqlca* c) { return cfgDiscoverSystem(1, "", "hosta.example", result, c); });
    EXPECT_EQ(refused.rc, SQLE_RC_COMM_ERROR);
    EXPECT_EQ(refused.ca.sqlcode, SQLE_RC_COMM_ERROR);
    EXPECT_STREQ(result, "untouched");
    // The arguments are checked before a connection is considered: a first argument of 2 or an
    // empty host gives the parameter error, not the communication error that a complete request
    // gets above.
    EXPECT_EQ(cfgDiscoverSystem(2, "", "hosta", result, &ca), SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(cfgDiscoverSystem(1, "", "", result, &ca), SQLE_RC_PARAMETER_NOT_VALID);
}

}  // namespace
