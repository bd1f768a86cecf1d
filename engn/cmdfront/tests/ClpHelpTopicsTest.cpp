// Help statements through the parse-only entry: the help id and topic text
// that the words after "?" choose, SQLSTATEs and message identifiers with
// their help catalogues, and the statements that fall back on the overview
// without a report.
#include "ClpParseRig.h"
#include "clphelp.h"

namespace {

using clptest::Parsed;

// Each case parses one help statement through the rig and then asks the front end which help id
// and topic text it settled on. The id and topic are read through calls without arguments, so they
// describe the latest parse and must be read before the next statement is parsed.
class ClpHelpTopics : public clptest::ClpParseTest {
protected:
    struct Chosen {
        int32_t id;
        std::string topic;
        int32_t sqlcode;
    };
    // The parse has to come first: the id and topic are state it leaves behind, while the SQLCODE
    // comes from the result it returns.
    Chosen choose(const std::string& statement) {
        const Parsed p = parse(statement);
        return {clp_cmd_id(), clp_help_topic(), p.ca.sqlcode};
    }
};

TEST_F(ClpHelpTopics, EveryTopicOfTheTableIsChosenByItsWords) {
    // Counts the rows that have words. The closing check expects 184 - 5 = 179, so adding or
    // removing such a row means changing that sum.
    size_t selectable = 0;
    for (const ClpHelpRow& row : clp_help_rows()) {
        if (!*row.words) continue;
        ++selectable;
        std::string words = row.words;
        // Alternatives are separated by '|' and the first one is tried: "A|B" gives "A". Without a
        // '|', find returns npos and substr keeps the whole text. The topic is cut the same way
        // below, so a row's first words must belong to its first topic.
        words = words.substr(0, words.find('|'));
        const Chosen c = choose("? " + words);
        EXPECT_EQ(c.id, row.id) << words;
        EXPECT_EQ(c.sqlcode, 0) << words;
        EXPECT_EQ(c.topic, std::string(row.topic).substr(0, std::string(row.topic).find('|'))) << words;
    }
    // Every id but the overview, the message printer and the three that no
    // statement names.
    EXPECT_EQ(selectable, 184u - 5u);
}

TEST_F(ClpHelpTopics, TheWordsChooseTheTopicText) {
    // PREP and PRECOMPILE share id 253 but keep separate topics, so the id alone does not fix the
    // text. Words that match nothing, and identifiers of a wrong form such as SQL1, end at the
    // overview, 167, with SQLCODE 0.
    const struct {
        std::string statement;
        int32_t id;
        std::string topic;
    } rows[] = {
        {"?", 167, "?"},
        {"? CATALOG TCPIP NODE", 186, "? CATALOG TCPIP NODE"},
        {"? catalog", 174, "? CATALOG"},
        {"? CATALOG TCPIP", 174, "? CATALOG"},  // no topic goes on: the longest named stays
        {"? CATALOG DB", 179, "? CATALOG DATABASE"},
        {"? CHANGE ISOLATION", 189, "? CHANGE ISOLATION"},
        {"? CHANGE SQLISL", 189, "? CHANGE SQLISL"},
        {"? PREP", 253, "? PREP"},
        {"? PRECOMPILE", 253, "? PRECOMPILE"},
        {"? LIST HISTORY", 228, "? LIST BACKUP / ? LIST HISTORY"},
        {"? LOAD FROM", 247, "? LOAD FROM"},
        {"? START", 283, "? START"},
        {"? START USING", 283, "? START"},
        {"? STOP USING", 285, "? STOP"},
        {"? KVTSTART", 195, "? KVTSTART"},
        {"? SQLSTATE", 282, "? SQLSTATE"},
        {"? SET UTIL_IMPACT_PRIORITY", 350, "? SET UTIL_IMPACT_PRIORITY"},
        {"? NOSUCHWORD", 167, "?"},
        {"? ABCDE", 167, "?"},
        {"? SQL1", 167, "?"},
        {"? SQL0000000104N", 167, "?"},
        {"? 'SQL0104N'", 167, "?"},
    };
    for (const auto& row : rows) {
        const Chosen c = choose(row.statement);
        EXPECT_EQ(c.id, row.id) << row.statement;
        EXPECT_EQ(c.topic, row.topic) << row.statement;
        EXPECT_EQ(c.sqlcode, 0) << row.statement << ": nothing is reported";
    }
}

TEST_F(ClpHelpTopics, StatesAndMessageIdentifiersKeepTheirText) {
    // Id 145 stands for a state and 249 for a message identifier. The word SQLSTATE and any words
    // after the state are dropped from the kept text.
    const struct {
        std::string statement;
        int32_t id;
        std::string kept, catalogue;
    } rows[] = {
        {"? 42601", 145, "42601", ""},
        {"? 08", 145, "08", ""},
        {"? SQLSTATE 42601", 145, "42601", ""},
        {"? 42601 more words", 145, "42601", ""},
        {"? SQL0104N", 249, "SQL0104N", "kvtsqlh.mo"},
        {"? sql0104", 249, "sql0104", "kvtsqlh.mo"},  // kept as typed
        {"? KVT1002E", 249, "KVT1002E", "kvtclph.mo"},
        {"? TOV3000", 249, "TOV3000", "kvttovh.mo"},
    };
    for (const auto& row : rows) {
        const Parsed p = parse(row.statement);
        EXPECT_EQ(p.ca.sqlcode, 0) << row.statement;
        // The id decides which checks follow, so a wrong one ends the test here.
        ASSERT_EQ(clp_cmd_id(), row.id) << row.statement;
        EXPECT_EQ(p.text(kClpHelpIdentifier), row.kept) << row.statement;
        if (row.id == 249) {
            EXPECT_EQ(p.text(kClpHelpCatalogue), row.catalogue) << row.statement;
            EXPECT_EQ(clp_help_topic(), "? " + row.kept) << row.statement;
        } else {
            EXPECT_EQ(std::string(cmd_name), "SQLSTATE");
        }
    }
}

TEST_F(ClpHelpTopics, MessageIdentifiersFollowTheirRule) {
    // Four digits pass with or without a closing letter, and five digits pass too; one, eight or
    // ten digits, a letter among the digits, two closing letters or an unknown prefix do not.
    const struct {
        const char* identifier;
        const char* catalogue;  // null: not valid
    } rows[] = {
        {"SQL0104N", "kvtsqlh.mo"}, {"sql0104", "kvtsqlh.mo"}, {"SQL01041", "kvtsqlh.mo"}, {"KVT1002E", "kvtclph.mo"},
        {"CFGA0001W", "kvtcfgh.mo"}, {"SQL1", nullptr},         {"SQL0000000104N", nullptr}, {"SQLABCDN", nullptr},
        {"SQL01X4N", nullptr},        {"XYZ0104N", nullptr},     {"SQL99999999", nullptr},  {"SQL0104NN", nullptr},
    };
    for (const auto& row : rows) {
        // Cleared for each row, so a name left by the row before cannot satisfy the comparison.
        char catalogue[16] = {};
        const int rc = clp_msg_catalog(row.identifier, catalogue, sizeof catalogue);
        if (row.catalogue) {
            EXPECT_EQ(rc, 0) << row.identifier;
            EXPECT_STREQ(catalogue, row.catalogue) << row.identifier;
        } else {
            EXPECT_NE(rc, 0) << row.identifier;
        }
    }
    char text[256];
    EXPECT_NE(clp_msg_text("SQL1", sizeof text, text), 0);
    EXPECT_EQ(clp_msg_text("SQL0104N", sizeof text, text), 0);
    EXPECT_LT(clp_msg_text("TKL0001E", sizeof text, text), 0) << "an absent catalogue fails the lookup";
}

}  // namespace
