// The text services of the scan's object filter and the migration: the
// qualified-name split, trailing blanks and the file names (`ctest -R
// HistoryScanNames`).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sqleagent.h"
#include "sqlutextutil.h"

namespace {

// Feeds literal texts to the name splitter, the blank stripper and the file name builder, and
// compares return codes and output buffers with the expected ones. The tests share no state, as
// each works on its own local arrays.
TEST(HistoryScanNames, AQualifiedNameSplitsByItsRules) {
    struct Case {
        const char* text;
        int rc;
        const char* schema;
        const char* name;
    } cases[] = {
        {"s.t", 0, "S", "T"},
        {" s.t", 1, "", ""},
        {"s.t ", 2, nullptr, nullptr},
        {"s. t", 2, nullptr, nullptr},
        {"s .t", 0, "S", "T"},
        {"t", 1, nullptr, nullptr},
        {"\"My\"\"Schema\".\"a b\"", 0, "My\"Schema", "a b"},
        {".t", 1, nullptr, nullptr},
        {"s.\"\"", 2, nullptr, nullptr},
        {"s.\"open", 2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        char schema[SQLU_SCHEMA_OUTPUT_SIZE], name[129];
        EXPECT_EQ(sqluSplitQualifiedName(c.text, schema, name, 128), c.rc) << c.text;
        // A null expectation leaves that buffer unchecked, because the row promises nothing about
        // its content after the failure.
        if (c.schema) {
            EXPECT_STREQ(schema, c.schema) << c.text;
        }
        if (c.name) {
            EXPECT_STREQ(name, c.name) << c.text;
        }
    }
    // Five bytes hold four characters and the terminator, so the seven characters of "toolong"
    // fail as a name part, code 2.
    char schema[SQLU_SCHEMA_OUTPUT_SIZE], name[5];
    EXPECT_EQ(sqluSplitQualifiedName("s.toolong", schema, name, 4), 2);
    const std::string longSchema(385, 'x');
    // The name "t" fits here, so code 1 comes from the 385 characters of the schema part.
    EXPECT_EQ(sqluSplitQualifiedName((longSchema + ".t").c_str(), schema, name, 4), 1);
}

TEST(HistoryScanNames, TrailingBlanksGoDownToTheLastCharacter) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {{"abc   ", "abc"}, {"a", "a"}, {"a  ", "a"}, {"   ", " "}, {"", ""}, {"a b ", "a b"}};
    for (const Case& c : cases) {
        // The strip works on the buffer itself, so the literal is copied to a writable array
        // first.
        char text[16];
        std::strcpy(text, c.text);
        EXPECT_STREQ(sqluStripTrailingBlanks(text), c.expected) << '"' << c.text << '"';
    }
}

TEST(HistoryScanNames, TheFileNamesFollowTheFolder) {
    for (const char* folder : {"/db/one/", "/db/one"}) {
        sqle_dbcb db{};
        std::strcpy(db.path, folder);
        char history[261], copy[261], work[261];
        ASSERT_EQ(sqluhBuildFileNames(&db, history, copy, work), 0);
        EXPECT_STREQ(history, "/db/one/kvtrhist.asc");
        EXPECT_STREQ(copy, "/db/one/kvtrhist.bak");
        EXPECT_STREQ(work, "/db/one/kvtrhist.mg6");
    }
}

}  // namespace
