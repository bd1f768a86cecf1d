// The command options: the command line's letters, the numeric settings and
// the options variable, each family as one table.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ClpTestRig.h"
#include "kvtnumbers.h"

namespace {

using ClpOptions = clptest::ClpTest;

// What one setup call answered. firstWord is an index into argv, where "clp" is 0, so the first
// word after the program name has index 1.
struct Parsed {
    int rc;
    int firstWord;
};

// Runs the setup over "clp" and the words.
Parsed setup(const std::vector<std::string>& words) {
    // Copies are needed because argv wants writable characters. They are complete before the loop
    // takes the data() pointers: adding a string afterwards could move the vector's elements, and
    // a short string keeps its characters inside the element itself. argv gets no closing null
    // pointer, so its count alone bounds it.
    std::vector<std::string> copies{"clp"};
    copies.insert(copies.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& w : copies) argv.push_back(w.data());
    // No word has the index -1, so a setup that does not store a first word cannot pass for one
    // that did.
    int first = -1;
    const int rc = clp_options_setup(&first, static_cast<int>(argv.size()), argv.data());
    return {rc, first};
}

// The leading :: is needed: inside this namespace the plain name ClpOptions is the fixture's
// alias, not the options record.
const ::ClpOptions& o() { return clp_options; }

// One command line and what it must leave. A null message marks an accepted line, for which token
// stays unread; holds is checked for rejected lines as well, so a row can also state what a
// refusal leaves behind.
struct LetterCase {
    std::vector<std::string> words;
    int rc;
    const char* message;  // the message's identifier when rejected
    const char* token;
    std::function<bool()> holds;
};

// A row's words go to setup in the given order, so later words override earlier ones: "-td%"
// followed by "-t" ends with ';' as the character again. A closing minus switches a letter off, as
// in "-v-", and nothing may follow it, so "-v-o" is refused. "-z" takes the next word whatever it
// looks like: in "-z -v" the file is named "-v" and opt_v stays 0.
TEST_F(ClpOptions, CommandLineLetters) {
    // 260 characters is the longest file name taken. With 261 the setup must refuse the word and
    // must not have put the name into opt_z_file.
    const std::string name260(260, 'n'), name261(261, 'n');
    const LetterCase cases[] = {
        {{"-vo"}, 0, nullptr, nullptr, [] { return o().opt_v == 1 && o().opt_o == 1; }},
        {{"+vo"}, 0, nullptr, nullptr, [] { return o().opt_v == 0 && o().opt_o == 0; }},
        {{"-V", "+O"}, 0, nullptr, nullptr, [] { return o().opt_v == 1 && o().opt_o == 0; }},
        {{"-v-"}, 0, nullptr, nullptr, [] { return o().opt_v == 0; }},
        {{"-v-o"}, 2, "KVT1002E", "-v", [] { return true; }},
        {{"-td%"}, 0, nullptr, nullptr, [] { return o().opt_t == 1 && o().opt_t_char == '%'; }},
        {{"-td%", "-t"}, 0, nullptr, nullptr, [] { return o().opt_t == 1 && o().opt_t_char == ';'; }},
        {{"-t", "d!"}, 0, nullptr, nullptr, [] { return o().opt_t == 1 && o().opt_t_char == '!'; }},
        {{"-td"}, 2, "KVT1002E", "-t", [] { return true; }},
        {{"-tdxy"}, 2, "KVT1002E", "-t", [] { return true; }},
        {{"-ec"}, 0, nullptr, nullptr, [] { return o().opt_e == 2; }},
        {{"-eS"}, 0, nullptr, nullptr, [] { return o().opt_e == 1; }},
        {{"-ec", "-e-"}, 0, nullptr, nullptr, [] { return o().opt_e == 0; }},
        {{"-ex"}, 2, "KVT1002E", "-e", [] { return true; }},
        {{"-e"}, 2, "KVT1002E", "-e", [] { return true; }},
        {{"-z", "out.txt"}, 0, nullptr, nullptr, [] { return o().opt_z == 1 && std::strcmp(o().opt_z_file, "out.txt") == 0; }},
        {{"-zout.txt"}, 0, nullptr, nullptr, [] { return o().opt_z == 1 && std::strcmp(o().opt_z_file, "out.txt") == 0; }},
        {{"-z", "-v"}, 0, nullptr, nullptr, [] { return std::strcmp(o().opt_z_file, "-v") == 0 && o().opt_v == 0; }},
        {{"-z-"}, 0, nullptr, nullptr, [] { return o().opt_z == 0; }},
        {{"-z", name260}, 0, nullptr, nullptr, [] { return std::strlen(o().opt_z_file) == 260; }},
        {{"-z", name261}, 2, "KVT1002E", "-z", [] { return std::strlen(o().opt_z_file) != 261; }},
        {{"-b"}, 2, "KVT1001E", "-b", [] { return true; }},
        {{"+b"}, 2, "KVT1001E", "+b", [] { return true; }},
        {{"-u"}, 2, "KVT1001E", "-u", [] { return true; }},
        {{"-u", "x"}, 0, nullptr, nullptr, [] { return o().opt_u == 1 && o().opt_u_char == 'x'; }},
        {{"-u", "xy"}, 2, "KVT1002E", "-u", [] { return true; }},
        {{"-v", "-b", "-a"}, 2, "KVT1001E", "-b", [] { return o().opt_v == 1 && o().opt_a == 0; }},
        {{"-s"}, 0, nullptr, nullptr, [] { return o().opt_s == 1; }},
    };
    for (const LetterCase& c : cases) {
        const std::string words = ::testing::PrintToString(c.words);
        // The options, the message and the screen outlive a setup call, so each row starts from a
        // reset. The capture callback is installed after the reset and before setup, which may
        // already report.
        clpResetForTests();
        clptest::screen().clear();
        clp_set_putstr_callback(clptest::capture);
        const Parsed parsed = setup(c.words);
        EXPECT_EQ(parsed.rc, c.rc) << words;
        EXPECT_TRUE(c.holds()) << words;
        if (c.message) {
            EXPECT_EQ(clp_message_id(), c.message) << words;
            EXPECT_NE(clptest::screen().find(c.token), std::string::npos) << words << ": " << clptest::screen();
        } else {
            // The accepted rows hold nothing but options and their values, so the first word lies
            // one past the end: for "-z", "out.txt" that is 2 words plus the program name, index
            // 3.
            EXPECT_EQ(parsed.firstWord, static_cast<int>(c.words.size()) + 1) << words;
        }
    }
}

// Scanning stops at the first word that is neither an option nor an option's value. In the first
// line "select" is argv[2], and the "-a" after it belongs to the statement. In the second "dx" is
// the value of "-t", so the statement starts at index 3.
TEST_F(ClpOptions, TheStatementBeginsAtTheFirstWordThatIsNoOption) {
    EXPECT_EQ(setup({"-v", "select", "-a"}).firstWord, 2);
    EXPECT_EQ(setup({"-t", "dx", "list", "tables"}).firstWord, 3);
    EXPECT_EQ(setup({"-v", "list"}).firstWord, 2);
    EXPECT_EQ(clp_options.opt_a, 0);
}

// The second setup, without words, puts the defaults back, but the character of "-u" and the file
// name of "-z" survive it. Code that wants to know whether a file is in use must therefore ask
// opt_z and not look for a name in opt_z_file.
TEST_F(ClpOptions, DefaultsLeaveTheUValueAndTheZFileAlone) {
    setup({"-u", "q", "-z", "keep.txt"});
    setup({});
    EXPECT_EQ(clp_options.opt_u_char, 'q');
    EXPECT_STREQ(clp_options.opt_z_file, "keep.txt");
    EXPECT_EQ(clp_options.opt_z, 0);
    EXPECT_EQ(clp_options.opt_c, 1);
    EXPECT_EQ(clp_options.opt_t_char, ';');
}

TEST_F(ClpOptions, NumericSettings) {
    struct Setting {
        int variable;
        // A pointer to member lets one loop check four different fields, each paired with the
        // variable that feeds it.
        uint32_t ::ClpOptions::*field;
    };
    const Setting settings[] = {{SQLO_ENV_BP_START_TRIES, &::ClpOptions::bp_start_tries},
                                {SQLO_ENV_BP_START_WAIT, &::ClpOptions::bp_start_wait},
                                {SQLO_ENV_BP_QUEUE_WAIT, &::ClpOptions::bp_queue_wait},
                                {SQLO_ENV_BP_INPUT_WAIT, &::ClpOptions::bp_input_wait}};
    // Digits alone are taken, so a sign or a trailing letter is refused, and leading zeros do not
    // change the number. 4294967296 is 2^32, one more than a uint32_t can hold, and is refused
    // instead of wrapping to 0.
    const struct {
        const char* value;
        bool taken;
        uint32_t number;
    } values[] = {{"-1", false, 0}, {"+5", false, 0}, {"5x", false, 0}, {"007", true, 7}, {"4294967296", false, 0}};
    for (const Setting& s : settings) {
        for (const auto& v : values) {
            setVariable(s.variable, v.value);
            // "-a" in the variable and "-v" on the command line are probes: each sets a flag that
            // nothing else here sets, so the flags tell which of the two sources was read.
            setVariable(SQLO_ENV_CLP_OPTIONS, "-a");
            const Parsed parsed = setup({"-v"});
            EXPECT_EQ(parsed.rc, v.taken ? 0 : 2) << s.variable << " " << v.value;
            if (v.taken) {
                EXPECT_EQ(clp_options.*s.field, v.number);
            }
            // A rejected setting stops the rest: neither the variable nor the command line applies.
            EXPECT_EQ(clp_options.opt_v, v.taken ? 1 : 0) << s.variable << " " << v.value;
            EXPECT_EQ(clp_options.opt_a, v.taken ? 1 : 0) << s.variable << " " << v.value;
            if (!v.taken) {
                EXPECT_EQ(clp_message_id(), "KVT1003E");
                // The row for 4294967296 comes after the one for 007, whose run did read the
                // variable. An empty text here means that a stopped setup leaves no text of an
                // earlier run behind.
                EXPECT_STREQ(options_text, "");
            }
        }
        // Zero is a valid number of start tries, but none of the three waits may be zero.
        setVariable(s.variable, "0");
        EXPECT_EQ(setup({}).rc, s.variable == SQLO_ENV_BP_START_TRIES ? 0 : 2) << s.variable;
        // A blank value counts as no setting at all and is not an error.
        setVariable(s.variable, " ");
        EXPECT_EQ(setup({}).rc, 0);
        // The variable is removed so that the next round is judged by its own setting alone.
        sqloputenv2(s.variable, nullptr);
    }
}

TEST_F(ClpOptions, TheOptionsVariableTakesThirtyTwoWords) {
    std::string words;
    for (int i = 0; i < 32; ++i) words += "-x ";
    // The loop's text ends in a blank, so "-a" becomes the 33rd word. It is dropped without an
    // error: the result is 0 and opt_a stays 0.
    setVariable(SQLO_ENV_CLP_OPTIONS, (words + "-a").c_str());
    EXPECT_EQ(setup({}).rc, 0);
    EXPECT_EQ(clp_options.opt_x, 1);
    EXPECT_EQ(clp_options.opt_a, 0);
    setVariable(SQLO_ENV_CLP_OPTIONS, "-x  -a\t-v");  // a tab separates no words
    EXPECT_EQ(setup({}).rc, 2);
    setVariable(SQLO_ENV_CLP_OPTIONS, "-v -b");
    const Parsed parsed = setup({"-a"});
    EXPECT_EQ(parsed.rc, 2);
    // Words take effect as they are read, so the "-v" before the refused "-b" stays set.
    EXPECT_EQ(clp_options.opt_v, 1);
    EXPECT_EQ(clp_options.opt_a, 0);  // the command line is not scanned
}

TEST_F(ClpOptions, ALongOptionsVariableIsParsedWholeAndKeptCutOnACharacter) {
    // The two-byte character at bytes 262 and 263 straddles the 263 kept.
    const std::string log = std::string(200, 'l');
    // The lengths are chosen to the byte: "-l" and 200 letters make 202, " -z" makes 205 and 57
    // letters make 262. The two-byte character thus starts at offset 262, and a plain cut after
    // 263 bytes would keep only its first half. Changing any of these lengths loses the case.
    const std::string output = std::string(57, 'f') + "\xC3\xA9";
    setVariable(SQLO_ENV_CLP_OPTIONS, ("-l" + log + " -z" + output + " -v").c_str());
    EXPECT_EQ(setup({}).rc, 0);
    // "-v" stands behind the cut, so it can only be set if the parse reads the variable itself and
    // not the shortened options_text.
    EXPECT_EQ(clp_options.opt_v, 1);
    EXPECT_EQ(std::strlen(options_text), 262u);
    EXPECT_EQ(clp_options.opt_l_file, log);
    EXPECT_EQ(clp_options.opt_z_file, output);
    setVariable(SQLO_ENV_CLP_OPTIONS, "   ");
    EXPECT_EQ(setup({}).rc, 0);
    EXPECT_STREQ(options_text, "");
}

}  // namespace
