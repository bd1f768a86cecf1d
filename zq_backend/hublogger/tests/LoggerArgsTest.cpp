// The logger's command line and service start parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commandline.h"
#include "loggerargs.h"

namespace {

using Args = std::vector<std::string>;

// Puts the program name at index 0, where a real argv has it, so the tables below list only what a
// user types. The vector is taken by value, so the insertion leaves the table's row as it was.
Args line(Args arguments) {
    arguments.insert(arguments.begin(), "hublogger");
    return arguments;
}

TEST(LoggerCommandLine, FormsAndTheirValues) {
    struct Case {
        Args args;
        const char* database;
        const char* qualifier;
        const char* user;
        const char* password;
        // Expected count; 0 stands both for a line without one and for a fifth argument that is no
        // positive number.
        unsigned purge;
    };
    // Positional rows depend on order; flag rows do not, and either letter case is taken. For
    // example, "-g40" comes first in its row and still gives a purge count of 40.
    const Case cases[] = {
        {{"db", "WHQ", "me", "pw"}, "db", "WHQ", "me", "pw", 0},
        {{"db", "WHQ", "me", "pw", "250"}, "db", "WHQ", "me", "pw", 250},
        // Only a fifth and last argument is the purge count.
        {{"db", "WHQ", "me", "pw", "250", "x"}, "db", "WHQ", "me", "pw", 0},
        {{"db", "WHQ", "me", "pw", "many"}, "db", "WHQ", "me", "pw", 0},
        {{"db", "WHQ", "me", "pw", "0"}, "db", "WHQ", "me", "pw", 0},
        {{"db", "WHQ", "me", "pw", "-7"}, "db", "WHQ", "me", "pw", 0},
        {{"-dtestdb", "-Uuserid", "-Ppassword", "-Qzq"}, "testdb", "zq", "userid", "password", 0},
        {{"-g40", "-qQ", "-pP", "-uU", "-dD"}, "D", "Q", "U", "P", 40},
        {{"-dD", "-uU", "-pP", "-g0"}, "D", "RZT", "U", "P", 0},  // -q absent: "RZT"
        {{"-dD", "-u", "-p", "-qWHQ"}, "D", "WHQ", "", "", 0},    // empty user and password
        {{"-dD", "-uU", "-qWHQ", "-g5"}, "D", "WHQ", "U", "", 5}, // no -p
    };
    for (const Case& c : cases) {
        LoggerParameters p;
        ASSERT_EQ(ParseArgs(line(c.args), p), 0) << c.args[0];
        EXPECT_FALSE(p.fromRegistry);
        EXPECT_EQ(p.database, ZQSTRING(c.database)) << c.args[0];
        EXPECT_EQ(p.qualifier, ZQSTRING(c.qualifier)) << c.args[0];
        EXPECT_EQ(p.userId, ZQSTRING(c.user)) << c.args[0];
        EXPECT_EQ(p.password, ZQSTRING(c.password)) << c.args[0];
        EXPECT_EQ(p.purgeLimit, c.purge) << c.args[0];
    }
    // With the program name alone there is nothing to parse: the call succeeds and marks the
    // parameters as coming from the registry.
    LoggerParameters p;
    ASSERT_EQ(ParseArgs(line({}), p), 0);
    EXPECT_TRUE(p.fromRegistry);
}

TEST(LoggerCommandLine, RefusedLinesAreUsageErrors) {
    // Count and content are both checked: "-dD -uU -pP" names a database and a user but is one
    // argument short, while "-d -uU -pP -qQ" has enough and fails on its empty database.
    const Args refused[] = {
        {"-dD", "-uU", "-pP"},                              // three flags
        {"db", "WHQ", "me"},                                // three positional
        {"?", "a", "b", "c"},                               // a question
        {"-dD", "-uU", "-pP", "-xX"},                       // unknown flag
        {"-dD", "-uU", "-pP", "plain"},                     // not a flag
        {"-uU", "-pP", "-qQ", "-g1"},                       // no database
        {"-dD", "-pP", "-qQ", "-g1"},                       // no user id
        {"-d", "-uU", "-pP", "-qQ"},                        // empty database
        {"a", "b", "c", "d", "e", "f", "g"},                // seven arguments
    };
    for (const Args& args : refused) {
        // Fresh for each line, so nothing parsed from an earlier one can carry over.
        LoggerParameters p;
        EXPECT_EQ(ParseArgs(line(args), p), 5002) << args[0] << " " << args.size();
    }
}

TEST(LoggerCommandLine, ServiceStartParameters) {
    LoggerParameters p;
    ASSERT_EQ(ServiceArgs({"zqlogger"}, p), 0);
    EXPECT_TRUE(p.fromRegistry);
    // Element 0 is the service's name, so the database is element 1 and the password element 4; a
    // sixth element is accepted without effect.
    ASSERT_EQ(ServiceArgs({"zqlogger", "db", "WHQ", "me", "pw", "ignored"}, p), 0);
    EXPECT_EQ(p.database, ZQSTRING("db"));
    EXPECT_EQ(p.password, ZQSTRING("pw"));
    EXPECT_EQ(p.purgeLimit, 0u);  // always from LOGPURGELIMIT
    // Sizes 2 and 4 lie between the two accepted forms, the name alone and the name with all four
    // values. The elements spell out Args because a bare nested brace list gives the loop no type
    // to deduce.
    for (const Args& args : {Args{"zqlogger", "db"}, Args{"zqlogger", "db", "WHQ", "me"}}) {
        const ZQRC rc = ServiceArgs(args, p);
        EXPECT_EQ(rc, 9171);
        EXPECT_EQ(rc.token(0), ZQSTRING("zqlogger"));
    }
}

TEST(LoggerCommandLine, PasswordArgumentsAreWiped) {
    std::vector<std::string> storage = {"hublogger", "db", "WHQ", "me", "s3cret", "10"};
    std::vector<char*> argv;
    // The pointers lead into the strings' own buffers, so storage must not grow or be changed
    // while argv is in use.
    for (std::string& s : storage) argv.push_back(s.data());
    protectPasswordArguments(static_cast<int>(argv.size()), argv.data());
    // The password is wiped in place: index 4 follows program, database, qualifier and user.
    EXPECT_EQ(std::strlen(argv[4]), 0u);
    EXPECT_STREQ(argv[3], "me");
    EXPECT_EQ(getProcessCommandLine().toAscii().find("s3cret"), std::string::npos);

    std::vector<std::string> flags = {"hublogger", "-dD", "-Ps3cret", "-uU", "-qQ"};
    std::vector<char*> flagArgv;
    for (std::string& s : flags) flagArgv.push_back(s.data());
    protectPasswordArguments(static_cast<int>(flagArgv.size()), flagArgv.data());
    // In the flag form the password is found by its prefix, here at index 2, and the whole
    // argument becomes empty, "-P" included.
    EXPECT_EQ(std::strlen(flagArgv[2]), 0u);
    EXPECT_STREQ(flagArgv[1], "-dD");
}

}  // namespace
