// The parse-only entry. It sets a mode that nothing resets, so these tests
// have a process of their own.
#include <string>
#include <vector>

#include "ClpTestRig.h"
#include "KvtTestInstall.h"

namespace {

// Counts what reaches the connect seam; SetUp zeroes it, so a test can expect an exact number.
int g_connects = 0;

class ClpEntryAtld : public clptest::ClpTest {
protected:
    void SetUp() override {
        clptest::ClpTest::SetUp();
        g_connects = 0;
        // This connect starts nothing and returns 0, so a count above 0 would mean that a parse
        // went on to the back end.
        clpSetBackEndConnectForTests([] {
            ++g_connects;
            return 0;
        });
    }
    // The pointers lead into the strings of words, so that vector must outlive the argv and stay
    // unchanged meanwhile. With "list" and "tables" the argc is 3.
    static std::vector<char*> argvOf(std::vector<std::string>& words) {
        std::vector<char*> argv{const_cast<char*>("load")};
        for (std::string& w : words) argv.push_back(w.data());
        return argv;
    }
    // atld_clp_api over the words.
    int parse(std::vector<std::string> words, sqlca& result) {
        std::vector<char*> argv = argvOf(words);
        return atld_clp_api(static_cast<int>(argv.size()), argv.data(), &m_parms, &m_temporary, &result);
    }

    // Both outputs start at values the call must replace: a null pointer and -1 would fail the
    // checks for the block's address and 0.
    void* m_parms = nullptr;
    int16_t m_temporary = -1;

    const zqtest::KvtTestInstall m_install{1, {}, {}};
};

TEST_F(ClpEntryAtld, StatementsAreOnlyParsedAndTheModeStays) {
    sqlca result{};
    EXPECT_EQ(parse({"-v", "-ec", "list", "tables"}, result), 0);
    EXPECT_EQ(m_parms, cmdcb + CLPF_cmd_parms.offset);
    EXPECT_EQ(m_temporary, 0);
    EXPECT_EQ(result.sqlcode, 0);  // nothing ran
    EXPECT_EQ(g_connects, 0);
    EXPECT_EQ(clp_options.opt_v, 0);
    EXPECT_EQ(clptest::screen(), "");
    // A later clp_api call of the process parses only as well.
    std::vector<std::string> again{"list", "tables"};
    std::vector<char*> argv = argvOf(again);
    EXPECT_EQ(clp_api(static_cast<int>(argv.size()), argv.data(), &result, 0, 0), 0);
    EXPECT_EQ(result.sqlcode, 0);
    // The reset comes before the check to show that the mode outlasts even that.
    clpResetForTests();
    EXPECT_EQ(clp_atld_mode, 1);
}

TEST_F(ClpEntryAtld, AnOptionErrorIsTheResultAndNothingIsShown) {
    sqlca result{};
    EXPECT_EQ(parse({"-u", "xy", "list", "tables"}, result), 2);
    EXPECT_EQ(result.sqlcode, -7016);
    EXPECT_EQ(std::string(result.sqlerrmc, static_cast<size_t>(result.sqlerrml)), "KVT1002E");
    EXPECT_EQ(clptest::screen(), "");
}

}  // namespace
