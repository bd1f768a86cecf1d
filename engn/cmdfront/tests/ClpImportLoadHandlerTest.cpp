// The handlers of IMPORT, LOAD and LOAD QUERY beside a real back-end peer
// that answers from its script: the questions and the reply codes sent
// back, the summaries in their order, the local message file, the table
// state and the folder refusal.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ClpUtilityRig.h"
#include "ScratchFolder.h"
#include "clpindoubt.h"

namespace {

using clptest::g_answers;
using clptest::g_questions;

// Builds the expected lines from the message catalogues themselves, so the tests name message
// numbers and inserts instead of repeating the wording.
class DataMoveRig : public clptest::ClpUtilityRig {
protected:
    // A message's text as a report line shows it: without the line end.
    static std::string clpLine(int32_t number, std::initializer_list<std::string> tokens = {}) {
        // Formatting leaves its result in the front end's message text, which the next call reads;
        // the two calls must stay together. The returned string is the caller's own, so several
        // lines can be built in one list.
        clp_format_inserts(number, std::vector<std::string>(tokens));
        return clp_message_text();
    }
    // The back end's question as the screen shows it (wrapped), without its
    // line end.
    static std::string sqlLine(int32_t number) {
        std::string text = message(kSqlCatalogue, number);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
};

// These add nothing to the rig; they give each command its own group of tests.
class ClpImportHandler : public DataMoveRig {};
class ClpLoadHandler : public DataMoveRig {};
class ClpQueryLoadHandler : public DataMoveRig {};

// Whether the texts appear on the screen in this order.
bool inOrder(const std::string& screen, const std::vector<std::string>& texts) {
    // The search resumes behind the end of the last match, so matches cannot overlap and a text
    // listed twice must be on the screen twice. An empty list counts as in order.
    size_t at = 0;
    for (const std::string& t : texts) {
        const size_t found = screen.find(t, at);
        if (found == std::string::npos) return false;
        at = found + t.size();
    }
    return true;
}

// Script lines of the form offset, width, value: six counters of 8 bytes, one after the other from
// 0x1bd2c to 0x1bd54. Their values 10, 1, 8, 0, 1 and 9 return as the inserts of messages 4051 to
// 4056.
constexpr char kImportCounters[] = "set 0x1bd2c 8 10\nset 0x1bd34 8 1\nset 0x1bd3c 8 8\nset 0x1bd44 8 0\n"
                                   "set 0x1bd4c 8 1\nset 0x1bd54 8 9\n";

TEST_F(ClpImportHandler, AQuestionWithOptionOOnIsAskedAndAnswered) {
    // The peer picks its reply by the 2-byte field at 0x1bd5e: 1 on the first call, which brings
    // the question, and 0 on the call that carries the answer. The counters belong to the second
    // reply, as the import is done only then.
    fresh(std::string("reply 32 when 0x1bd5e 2 1 once\nsqlcode 3180\nend\n"
                      "reply 32 when 0x1bd5e 2 0\nsqlcode 3107\n") +
          kImportCounters + "end\n");
    clp_options.opt_o = 1;
    g_answers = {"y"};
    ASSERT_EQ(statement("IMPORT FROM f.del OF DEL INSERT INTO t"), 0);
    EXPECT_EQ(g_questions, 1);
    const std::vector<std::string> sent = blocksOf(32);
    ASSERT_EQ(sent.size(), 2u);
    // The first call is marked 1 and the repeated one 0; the answer travels at 0x1bd5c, where 1
    // means yes. The first block also carries the working folder, at 0x1bd63.
    EXPECT_EQ(captured16(sent[0], 0x1bd5e), 1);
    EXPECT_EQ(captured16(sent[1], 0x1bd5e), 0);
    EXPECT_EQ(captured16(sent[1], 0x1bd5c), 1);
    EXPECT_EQ(capturedText(sent[0], 0x1bd63), std::filesystem::current_path().string());
    // The question comes first, then the six counters, and the closing message 3107 stands below
    // the summary although its SQLCODE arrived in the same reply as the counters.
    EXPECT_TRUE(inOrder(clptest::screen(), {sqlLine(3180), clpLine(4051, {"10"}), clpLine(4052, {"1"}),
                                            clpLine(4053, {"8"}), clpLine(4054, {"0"}), clpLine(4055, {"1"}),
                                            clpLine(4056, {"9"}), sqlLine(3107)}))
        << clptest::screen();
}

TEST_F(ClpImportHandler, WithOptionOOffTheAnswerIsNoWithoutAQuestion) {
    // Two different questions are tried, so the silent no does not hang on a single message
    // number.
    for (int32_t asked : {3220, 3195}) {
        fresh("reply 32 when 0x1bd5e 2 1 once\nsqlcode " + std::to_string(asked) +
              "\nend\nreply 32 when 0x1bd5e 2 0\nsqlcode 0\nend\n");
        clp_options.opt_o = 0;
        ASSERT_EQ(statement("IMPORT FROM f.del OF DEL INSERT INTO t"), 0);
        EXPECT_EQ(g_questions, 0);
        const std::vector<std::string> sent = blocksOf(32);
        ASSERT_EQ(sent.size(), 2u) << asked;
        // The command is still sent a second time: the back end gets its answer as code 2, a no,
        // though nobody was asked.
        EXPECT_EQ(captured16(sent[1], 0x1bd5c), 2) << asked;
        // The script sets no counters, so the line looked for is the one with 0.
        EXPECT_FALSE(shows(clpLine(4051, {"0"}))) << "no summary after a no: " << clptest::screen();
    }
}

TEST_F(ClpImportHandler, AFolderTheBackEndRefusesIsReportedWithoutASummary) {
    // The refusal is told by the 2-byte field at 0x1be68 and not by the SQLCODE, which stays 0. A
    // handler that looked at the SQLCODE alone would go on to the summary.
    fresh("reply 32\nset 0x1be68 2 1\nsqlcode 0\nend\n");
    ASSERT_EQ(statement("IMPORT FROM f.del OF DEL INSERT INTO t"), 0);
    EXPECT_TRUE(shows(clpText(1019, {std::filesystem::current_path().string()}))) << clptest::screen();
    // The refusal must also reach the exit flags, as a system error.
    EXPECT_NE(clp_exit_flags & CLP_EXIT_SYSTEM, 0u);
    EXPECT_FALSE(shows(clpLine(4051, {"0"})));
}

// Six 8-byte counters again, from 0x1ad78 to 0x1ada0, with the values 7, 0, 6, 1, 0 and 7.
constexpr char kLoadCounters[] = "set 0x1ad78 8 7\nset 0x1ad80 8 0\nset 0x1ad88 8 6\nset 0x1ad90 8 1\n"
                                 "set 0x1ad98 8 0\nset 0x1ada0 8 7\n";

TEST_F(ClpLoadHandler, TheSummaryFollowsADoneLoadButNotACancelledOne) {
    fresh(std::string("reply 44\nsqlcode 3107\n") + kLoadCounters + "end\n");
    ASSERT_EQ(statement("LOAD FROM f.del OF DEL INSERT INTO t"), 0);
    // The lines follow the order of the counters and not that of the message numbers: LOAD uses
    // 4057 and 4058 where IMPORT uses 4053 and 4054, so 4057 stands before 4055.
    EXPECT_TRUE(inOrder(clptest::screen(), {clpLine(4051, {"7"}), clpLine(4052, {"0"}), clpLine(4057, {"6"}),
                                            clpLine(4055, {"1"}), clpLine(4058, {"0"}), clpLine(4056, {"7"})}))
        << clptest::screen();
    std::vector<std::string> sent = blocksOf(44);
    ASSERT_EQ(sent.size(), 1u);
    // Without WITHOUT PROMPTING the first call carries reply code 0 at 0x1ad3e. The field at
    // 0x1bfa2 is 1 on a first call and 0 on the call that answers a question.
    EXPECT_EQ(captured16(sent[0], 0x1ad3e), 0);
    EXPECT_EQ(captured16(sent[0], 0x1bfa2), 1);

    // A question answered "c" (choice 4) sends reply code 2: no summary.
    fresh(std::string("reply 44 when 0x1bfa2 2 1 once\nsqlcode 3108\nend\nreply 44 when 0x1bfa2 2 0\nsqlcode 0\n") +
          kLoadCounters + "end\n");
    clp_options.opt_o = 1;
    g_answers = {"c"};
    ASSERT_EQ(statement("LOAD FROM f.del OF DEL INSERT INTO t"), 0);
    EXPECT_EQ(g_questions, 1);
    sent = blocksOf(44);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(captured16(sent[1], 0x1ad3e), 2);
    // The second reply sets the same counters as the finished load above, so it is the cancel, and
    // not a lack of numbers, that keeps the summary away.
    EXPECT_FALSE(shows(clpLine(4057, {"6"}))) << clptest::screen();
}

// A back end that sends the report as message lines itself: they are
// shown, and no summary of the front end's follows.
TEST_F(ClpLoadHandler, TheBackEndsOwnReportLinesReplaceTheSummary) {
    // The 4-byte field at 0x1c174 goes with the message line that the peer sends. The counters are
    // filled in as well, so the missing summary below cannot be put down to empty counters.
    fresh(std::string("reply 44\nsqlcode 0\nset 0x1c174 4 1\n") + kLoadCounters +
          "line partition 0: 6 rows loaded\nlast\nend\n");
    ASSERT_EQ(statement("LOAD FROM f.del OF DEL INSERT INTO t"), 0);
    EXPECT_TRUE(shows("partition 0: 6 rows loaded")) << clptest::screen();
    EXPECT_FALSE(shows(clpLine(4057, {"6"}))) << clptest::screen();
}

TEST_F(ClpLoadHandler, WithoutPromptingTheFirstReplyCodeIs3) {
    fresh("reply 44\nsqlcode 0\nend\n");
    ASSERT_EQ(statement("LOAD FROM f.del OF DEL INSERT INTO t WITHOUT PROMPTING"), 0);
    const std::vector<std::string> sent = blocksOf(44);
    ASSERT_EQ(sent.size(), 1u);
    // Compare the plain LOAD above, whose first block carries 0 in this field.
    EXPECT_EQ(captured16(sent[0], 0x1ad3e), 3);
}

TEST_F(ClpLoadHandler, AnAnswerOfTheFrontEndsCatalogueIsRecordedAs504Or901) {
    // With the 4-byte field at 0x1c1b8 set, the SQLCODE is taken as a message number of the front
    // end's catalogue. What the SQLCA then holds is another code: 1028 becomes -504 and 1019
    // becomes -901. The summary is left out although the counters are set.
    for (const auto& [answer, recorded] : std::vector<std::pair<int32_t, int32_t>>{{1028, -504}, {1019, -901}}) {
        fresh("reply 44\nsqlcode " + std::to_string(answer) + "\nset 0x1c1b8 4 1\n" + kLoadCounters + "end\n");
        ASSERT_EQ(statement("LOAD FROM f.del OF DEL INSERT INTO t"), 0);
        EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, recorded);
        EXPECT_FALSE(shows(clpLine(4057, {"6"}))) << clptest::screen();
    }
}

// The local files of these tests are in a folder of their own, not in the
// working folder, which another run of the same program may share.
TEST_F(ClpLoadHandler, AnExistingLocalMessageFileReceivesTheSummaryAtItsEnd) {
    const zqtest::ScratchFolder local("clpload");
    const std::string file = local.file("load.msg");
    {
        // The inner block closes the stream, so the line is in the file before LOAD opens it.
        std::ofstream out(file);
        out << "earlier line\n";
    }
    fresh(std::string("reply 44\nsqlcode 0\n") + kLoadCounters + "end\n");
    ASSERT_EQ(statement("LOAD FROM f.del OF DEL MESSAGES " + file + " INSERT INTO t"), 0);
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    // Searching backwards from position 0 can match at the start alone, so 0 means that the old
    // line is still first: the file was extended and not written anew.
    EXPECT_EQ(content.str().rfind("earlier line\n", 0), 0u) << "[" << content.str() << "]" << clptest::screen();
    EXPECT_NE(content.str().find(clpLine(4057, {"6"})), std::string::npos) << content.str();
    std::filesystem::remove(file);
}

// LOAD's partition message files beside the temporary one go with it; a
// link and a file of another name stay.
TEST_F(ClpLoadHandler, PartitionMessageFilesAreRemovedButNotThroughLinks) {
    fresh("reply 44\nsqlcode 0\nend\n");
    ASSERT_EQ(statement("LOAD QUERY TABLE t"), 0);  // names the temporary file without running LOAD
    // The test relies on the LOAD below using the same temporary name as this LOAD QUERY; the
    // partition files must carry that name before LOAD runs.
    const std::string temporary = text(0x4);
    std::string native = temporary;
    // The stored name may hold backslashes, while the file calls here need slashes.
    for (char& c : native)
        if (c == '\\') c = '/';
    // Lies in the same folder but does not begin with the temporary name, so a removal that went
    // by folder alone would be caught.
    const std::string other = std::filesystem::path(native).parent_path().string() + "/other.msg";
    const zqtest::ScratchFolder local("clpload");
    const std::string target = local.file("target.txt");
    for (const std::string& f : {native + ".000", native + ".001", other, target}) std::ofstream(f) << "x";
    // The link's name does begin with the temporary name, so nothing but its being a link keeps it
    // from removal.
    std::filesystem::create_symlink(target, native + ".link");
    ASSERT_EQ(statement("LOAD FROM f.del OF DEL INSERT INTO t"), 0);
    EXPECT_FALSE(std::filesystem::exists(native + ".000"));
    EXPECT_FALSE(std::filesystem::exists(native + ".001"));
    EXPECT_TRUE(std::filesystem::exists(other));
    // is_symlink looks at the link itself, whereas exists would follow it. The target is checked
    // separately, as a removal through the link would take that file and leave the link.
    EXPECT_TRUE(std::filesystem::is_symlink(native + ".link"));
    EXPECT_TRUE(std::filesystem::exists(target));
    for (const std::string& f : {native + ".link", other, target}) std::filesystem::remove(f);
}

TEST_F(ClpQueryLoadHandler, TheTableStateIsShownByItsBits) {
    // The shown messages must appear in the order given; the hidden ones must be nowhere on the
    // screen.
    struct Row {
        uint32_t state;
        std::vector<int32_t> shown, hidden;
    };
    // Message 4060 opens the state in all three rows. A state of 0 has its own line, 4061, which
    // disappears as soon as a bit is set. 0x401 has two bits set and brings two lines, 4062 and
    // 4072; 0x800 brings 4065.
    for (const Row& r : std::vector<Row>{{0x401, {4060, 4062, 4072}, {4061}},
                                          {0x0, {4060, 4061}, {4062, 4065}},
                                          {0x800, {4060, 4065}, {4061}}}) {
        // The script takes decimal values as well as hexadecimal ones: 0x401 is sent as 1025.
        fresh("reply 45\nsqlcode 0\nset 0x530 4 " + std::to_string(r.state) + "\nend\n");
        ASSERT_EQ(statement("LOAD QUERY TABLE t"), 0);
        std::vector<std::string> texts;
        for (int32_t m : r.shown) texts.push_back(clpLine(m));
        EXPECT_TRUE(inOrder(clptest::screen(), texts)) << r.state << clptest::screen();
        for (int32_t m : r.hidden) EXPECT_FALSE(shows(clpLine(m))) << r.state << clptest::screen();
    }
}

TEST_F(ClpQueryLoadHandler, TheSevenCountersWhenAnyIsSet) {
    fresh("reply 45\nsqlcode 0\nset 0x500 4 5\nset 0x52c 4 2\nend\n");
    ASSERT_EQ(statement("LOAD QUERY TABLE t"), 0);
    EXPECT_TRUE(inOrder(clptest::screen(), {clpLine(4051, {"5"}), clpLine(4052, {"0"}), clpLine(4057, {"0"}),
                                            clpLine(4055, {"0"}), clpLine(4058, {"0"}), clpLine(4056, {"0"}),
                                            clpLine(4059, {"2"}), clpLine(4060)}))
        << clptest::screen();

    fresh("reply 45\nsqlcode 0\nset 0x530 4 1\nend\n");
    ASSERT_EQ(statement("LOAD QUERY TABLE t"), 0);
    EXPECT_FALSE(shows(clpLine(4051, {"0"}))) << "the state alone is no counter: " << clptest::screen();
}

}  // namespace

namespace {

// Writes the peer's answer to LIST INDOUBT as script lines, and works out the identifier lines
// that the screen should show for it.
class ClpIndoubt : public DataMoveRig {
protected:
    // The script lines that make entry n (from 1) of LIST INDOUBT a good
    // one: local, state `state`, role RM, an identifier of g + b bytes.
    static std::string entry(uint32_t n, char state, uint32_t g = 4, uint32_t b = 0) {
        // The reply begins with a 4-byte count, followed by entries of 232 bytes: entry 1 is at 4,
        // entry 2 at 236. The two identifier lengths lie at +0x8 and +0xc of an entry, the data
        // from +0x10 and the state at +0xdc.
        const uint32_t at = 0x4 + (n - 1) * 232;
        auto set = [](uint32_t offset, int width, uint64_t value) {
            return "set " + std::to_string(offset) + " " + std::to_string(width) + " " + std::to_string(value) + "\n";
        };
        return set(at + 0x8, 4, g) + set(at + 0xc, 4, b) + set(at + 0x10, 1, 0xab) + set(at + 0xdc, 1, state);
    }
    static std::string list(const std::string& entries, uint32_t count) {
        // The peer gives the list when the field at 0xe804 is 0; a commit sends 1 there and needs
        // a reply of its own. The count is written apart from the entries, so a test can claim
        // more entries than it supplies.
        return "reply 40 when 0xe804 4 0\nsqlcode 0\nset 0 4 " + std::to_string(count) + "\n" + entries + "end\n";
    }
    // The identifier line of an entry whose data begins with 0xAB.
    static std::string firstIdLine(size_t bytes) {
        // The identifier starts at +4 of the entry, so the entry's +0x8 and +0x10 are 4 and 12
        // here. With 12 bytes before the data and G = 4, B = 0, it is 16 bytes long. Bytes must be
        // at least 13 for the data byte to fit.
        std::vector<uint8_t> id(bytes, 0);
        id[4] = 4;  // G = 4 at +4 of the identifier
        id[12] = 0xab;
        return clp_indoubt_hex_lines(id.data(), id.size()).at(0);
    }
};

TEST_F(ClpIndoubt, HexadecimalLinesGroupEightBytesAndHoldThirtyTwo) {
    std::vector<uint8_t> id(40);
    for (size_t i = 0; i < id.size(); ++i) id[i] = static_cast<uint8_t>(i);
    const std::vector<std::string> sixteen = clp_indoubt_hex_lines(id.data(), 16);
    ASSERT_EQ(sixteen.size(), 1u);
    // A blank follows each group, the last one too.
    EXPECT_EQ(sixteen[0], "0001020304050607 08090A0B0C0D0E0F ");
    const std::vector<std::string> forty = clp_indoubt_hex_lines(id.data(), 40);
    ASSERT_EQ(forty.size(), 2u);
    // Eight bytes take 16 digits and a blank, 17 characters; the four groups of a full line make
    // 68. The remaining 8 of the 40 bytes go on the second line.
    EXPECT_EQ(forty[0].size(), 4u * 17);
    EXPECT_EQ(forty[1], "2021222324252627 ");
}

// G = 4 and B = 0: 16 bytes; lengths that claim more than the entry holds
// show its 148 bytes and no more.
TEST_F(ClpIndoubt, TheIdentifierIsShownWithinItsField) {
    // The lengths of entry 2 add up to 0xfffffffe. With the 12 bytes before the data, a 32-bit sum
    // would wrap round to 10 and look short, so the limit must hold against overflow too.
    fresh(list(entry(1, 'P') + entry(2, 'P', 0x7fffffff, 0x7fffffff), 2));
    clp_options.opt_o = 1;
    ASSERT_EQ(statement("LIST INDOUBT TRANSACTIONS"), 0);
    EXPECT_TRUE(shows(clpLine(5304, {firstIdLine(16)}))) << clptest::screen();
    EXPECT_EQ(count(clpLine(5305, {"00000000 "})), 0u) << "entry 1 has one line: " << clptest::screen();
    // 148 bytes: a first line and four more, the last of 20 bytes.
    std::vector<uint8_t> bounded(148, 0);
    // Both lengths are 0x7fffffff with the low byte first: ff ff ff 7f at 4 and again at 8. They
    // are shown as received, though the number of bytes shown is cut to 148.
    for (size_t i : {4u, 5u, 6u, 8u, 9u, 10u}) bounded[i] = 0xff;
    bounded[7] = bounded[11] = 0x7f;
    bounded[12] = 0xab;
    const std::vector<std::string> lines = clp_indoubt_hex_lines(bounded.data(), bounded.size());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(shows(clpLine(5304, {lines[0]}))) << clptest::screen();
    EXPECT_EQ(count(clpLine(5305, {lines[1]})), 3u) << clptest::screen();
    const std::string last = clpLine(5305, {lines[4]});
    EXPECT_TRUE(shows(last + "\n") || shows(last + "\r\n")) << "the 20 bytes end the identifier: " << clptest::screen();
}

TEST_F(ClpIndoubt, MoreThan256EntriesShowTheFirst256After1041) {
    // The reply holds 256 entries but claims 300, so message 1041 gives the difference, 44.
    std::string entries;
    for (uint32_t n = 1; n <= 256; ++n) entries += entry(n, 'P');
    fresh(list(entries, 300));
    clp_options.opt_o = 1;
    ASSERT_EQ(statement("LIST INDOUBT TRANSACTIONS"), 0);
    EXPECT_TRUE(shows(clpLine(1041, {"44"}))) << clptest::screen().substr(0, 400);
    const std::string local = clpLine(5335);
    EXPECT_TRUE(shows(clpLine(5300, {"256", local})));
    EXPECT_FALSE(shows(clpLine(5300, {"257", local})));
}

TEST_F(ClpIndoubt, WithOptionOOffOnlyTheResultIsReported) {
    fresh(list(entry(1, 'P'), 1));
    clp_options.opt_o = 0;
    // A commit and its confirmation are on offer, so a dialogue that did start would send a second
    // block. One block and no question show that it did not.
    g_answers = {"c 1", "y", "q"};
    ASSERT_EQ(statement("LIST INDOUBT TRANSACTIONS WITH PROMPTING"), 0);
    EXPECT_FALSE(shows(clpLine(5300, {"1", clpLine(5335)}))) << clptest::screen();
    EXPECT_EQ(g_questions, 0);
    EXPECT_EQ(blocksOf(40).size(), 1u);
}

// The dialogue: c alone asks for a number, c 2 commits entry 2 after its
// question, x 2 is no command, f 1 on a prepared entry is refused without a
// question, Q ends it.
TEST_F(ClpIndoubt, TheDialogueCommitsAndRefuses) {
    // The second reply answers the commit, which is marked by 1 at 0xe804.
    fresh(list(entry(1, 'P') + entry(2, 'P'), 2) + "reply 40 when 0xe804 4 1\nsqlcode 0\nend\n");
    clp_options.opt_o = 1;
    g_answers = {"c", "c 2", "y", "x 2", "f 1", "", "Q", "c 1"};
    ASSERT_EQ(statement("LIST INDOUBT TRANSACTIONS WITH PROMPTING"), 0);
    // Entry 2 is already on the screen from the list, but the search for it starts behind message
    // 1042, so it has to be shown again for the commit. The commit is reported as done under its
    // own name before the dialogue goes on with x.
    EXPECT_TRUE(inOrder(clptest::screen(), {clpLine(5330).substr(0, 20), clpLine(1042), clpLine(5300, {"2", clpLine(5335)}),
                                            clpLine(1000, {"COMMIT INDOUBT TRANSACTION"}), clpLine(1043, {"x"}),
                                            clpLine(1046, {"1"})}))
        << clptest::screen();
    const std::vector<std::string> sent = blocksOf(40);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(captured32(sent[1], 0xe804), 1u);
    EXPECT_EQ(captured32(sent[1], 0xe808), 2u);
    EXPECT_EQ(g_questions, 7) << "one question for the commit, none for the refused forget; c 1 is never read";
    // The commit reports itself as COMMIT INDOUBT TRANSACTION, so the statement's own name must be
    // back in place once the dialogue ends.
    EXPECT_STREQ(cmd_name, "LIST INDOUBT TRANSACTIONS");
}

TEST_F(ClpIndoubt, InTheDrdaDialogueForgetIsNoCommand) {
    auto drdaEntry = [](uint32_t n) {
        // This list has another layout: entries of 248 bytes from 0x10 on, so entry 1 starts at
        // 16.
        const uint32_t at = 0x10 + (n - 1) * 248;
        return "set " + std::to_string(at + 0xf5) + " 1 82\nset " + std::to_string(at + 0xf6) + " 1 73\nset " +
               std::to_string(at + 0xf7) + " 1 67\n";
    };
    fresh("reply 38\nsqlcode 0\nset 0 4 1\n" + drdaEntry(1) + "end\n");
    clp_options.opt_o = 1;
    g_answers = {"f 1", "f", "q"};
    ASSERT_EQ(statement("LIST DRDA INDOUBT TRANSACTIONS WITH PROMPTING"), 0);
    // Just the first three characters are compared; the rest of the line is left open.
    EXPECT_TRUE(shows(clpLine(9201, {"1", std::string(8, '\0'), std::string(8, '\0'), "AR"}).substr(0, 3)));
    // f is refused with its number and without it, both times as an unknown command. The letter is
    // thus judged before the number, unlike c alone in the local dialogue, which is asked for one.
    EXPECT_EQ(count(clpLine(1043, {"f"})), 2u) << clptest::screen();
}

}  // namespace

namespace {

class ClpDataMoveClausesCapture : public DataMoveRig {};

// The records and their blocks as the back end receives them.
TEST_F(ClpDataMoveClausesCapture, TheRecordsAndBlocksReachTheBackEndAsParsed) {
    // A field of the control block: with a width, a number of that many bytes, low byte first;
    // with width 0, a text.
    struct Expect {
        uint32_t offset;
        uint32_t width;  // 0: a text
        uint64_t number = 0;
        std::string text = {};
    };
    // A block sent after the control block: textAt is where the text starts in an entry, 4 for
    // entries that begin with a length word and 0 for the others.
    struct Block {
        int slot;
        uint32_t entrySize, textAt;
        std::vector<std::string> entries;
    };
    struct Row {
        std::string statement;
        int32_t id;
        std::vector<Expect> fields;
        std::vector<Block> blocks = {};
    };
    // Two lengths fill their entries up to one last byte: 4 + 215 + 1 makes the 220 of a path
    // entry, and 260 + 1 the 261 of a file entry.
    const std::string path216(216, 'p'), path215(215, 'p'), file260(260, 'r');
    // Numbers are stored by value and lists with their count: ROWCOUNT 005 arrives as 5, and
    // METHOD L (1 5, 7 10) as 'L', 2 and then 1, 5, 7, 10. Statement texts have their length in
    // front, 13 for "INSERT INTO t". RESTARTCOUNT b is told from a number by the letter 'B' and a
    // count of 0, against 'L' and 100. A range is written out: 1 TO 3 becomes three entries in
    // block 10.
    const std::vector<Row> rows = {
        {"IMPORT FROM f OF ASC METHOD L (1 5, 7 10) COMMITCOUNT AUTOMATIC INSERT INTO t", 32,
         {{0x0, 2, 'L'}, {0x2, 2, 2}, {0x9b44, 2, 1}, {0x9b46, 2, 5}, {0x9b48, 2, 7}, {0x9b4a, 2, 10},
          {0x1fa4, 0, 0, "f"}, {0x1ab18, 0, 0, "ASC"}, {0xab16, 0, 0, "INSERT INTO t"}},
         {{1, 4, 0, {"\xff\xff\xff\xff"}}}},
        {"IMPORT FROM f OF DEL MODIFIED BY coldel; METHOD N (a, b) ROWCOUNT 005 INSERT INTO t", 32,
         {{0x0, 2, 'N'}, {0x2, 2, 2}, {0x20a9, 0, 0, "a"}, {0x20a9 + 31, 0, 0, "b"}, {0x1ab28, 2, 7},
          {0x1ab2a, 0, 0, "coldel;"}, {0x1bc00, 8, 5}, {0xab14, 2, 13}}},
        {"LOAD FROM f, g OF DEL METHOD P (3, 1) INSERT INTO t ALLOW READ ACCESS", 44,
         {{0x0, 1, 'S'}, {0x18, 2, 'P'}, {0x1a, 2, 2}, {0x1c, 2, 3}, {0x24, 2, 1}, {0x1ad6e, 2, 1}, {0x4, 4, 2},
          {0x1fbe, 0, 0, "INSERT INTO t"}},
         {{0, 260, 4, {"f", "g"}}}},
        {"LOAD CLIENT FROM a.del OF DEL LOBS FROM /l RESTARTCOUNT b INSERT INTO t "
         "STATISTICS YES WITH DISTRIBUTION AND DETAILED INDEXES ALL COPY YES USE KWF OPEN 3 SESSIONS",
         44,
         {{0x0, 1, 'C'}, {0x1ad74, 1, 'B'}, {0x1ad48, 8, 0}, {0x1ad75, 1, 'A'}, {0x1adb4, 1, 'A'}, {0x1adb8, 4, 3}},
         {{0, 260, 4, {"a.del"}}, {1, 220, 4, {"/l"}}}},
        {"LOAD FROM c1 OF CURSOR RESTARTCOUNT 100 INSERT INTO t STATISTICS YES FOR DETAILED INDEXES ALL "
         "COPY YES LOAD mylib",
         44,
         {{0x0, 1, 'Q'}, {0x1aa1c, 0, 0, "CURSOR"}, {0x1ad74, 1, 'L'}, {0x1ad48, 8, 100}, {0x1ad75, 1, 'X'},
          {0x1adb4, 1, 'O'}, {0x1adb8, 4, 1}, {0x1adc4, 0, 0, "mylib"}},
         {{0, 260, 4, {"c1"}}}},
        {"LOAD FROM f OF DEL INSERT INTO t STATISTICS YES MODE PARTITION_ONLY MAX_NUM_PART_AGENTS 65535 "
         "PORT_RANGE (6000, 6063) OUTPUT_DBPARTNUMS (1 TO 3)",
         44,
         {{0x1ad75, 1, 'T'}, {0x1c0f8, 2, 1}, {0x1c0fa, 2, 65535}, {0x1c0d8, 2, 6000}, {0x1c0da, 2, 6063},
          {0x1c0c4, 4, 0xc0b}, {0x1c0cc, 2, 3}, {0x1c10a, 2, 578}},
         {{0, 260, 4, {"f"}}, {10, 2, 0, {"\x01", "\x02", "\x03"}}}},
        {"LOAD FROM f OF DEL INSERT INTO t MAP_FILE_OUTPUT /m", 44, {{0x1c0c4, 4, 0x100}},
         {{0, 260, 4, {"f"}}, {6, 261, 0, {"/m"}}}},
        {"LOAD FROM f OF DEL INSERT INTO t REDIRECT_PART_OUTPUT " + file260, 44, {{0x1c0c4, 4, 0x80000}},
         {{0, 260, 4, {"f"}},
          {13, 261, 0, {file260}},
          {14, 1, 0, {"LOAD FROM f OF DEL INSERT INTO t REDIRECT_PART_OUTPUT " + file260}}}},
        {"EXPORT TO f OF DEL LOBS TO /p1, " + path215 + " LOBFILE a, b MODIFIED BY lobsinfile SELECT * FROM t", 19,
         {{0x20b0, 4, 2}, {0x20bc, 4, 2}, {0x19b66, 0, 0, "lobsinfile"}, {0x9b52, 0, 0, "SELECT * FROM t"},
          {0x9b50, 2, 15}, {0x19b54, 0, 0, "DEL"}},
         {{0, 220, 4, {"/p1", path215}}, {1, 260, 4, {"a", "b"}}}},
        {"LOAD QUERY TABLE t SUMMARYONLY SHOWDELTA", 45, {{0x4fc, 4, 1}, {0x53c, 4, 2}, {0x318, 0, 0, "T"}}},
    };
    for (const Row& row : rows) {
        // A new script for each row, so that the blocks found afterwards belong to this statement
        // alone.
        fresh("reply " + std::to_string(row.id) + "\nsqlcode 0\nend\n");
        ASSERT_EQ(statement(row.statement), 0) << row.statement;
        const std::vector<std::string> sent = blocksOf(row.id);
        ASSERT_EQ(sent.size(), 1u) << row.statement << "\n" << clptest::screen();
        for (const Expect& f : row.fields) {
            if (f.width == 0) {
                EXPECT_EQ(capturedText(sent[0], f.offset), f.text) << row.statement << " +" << std::hex << f.offset;
                continue;
            }
            uint64_t v = 0;
            // The offsets count from the command's parameters, which lie inside the captured
            // block, so their own offset is added. The cast to uint8_t keeps a byte of 0x80 or
            // more from being sign-extended over the higher bytes.
            for (uint32_t i = 0; i < f.width; ++i)
                v |= static_cast<uint64_t>(static_cast<uint8_t>(sent[0][CLPF_cmd_parms.offset + f.offset + i])) << (8 * i);
            EXPECT_EQ(v, f.number) << row.statement << " +" << std::hex << f.offset;
        }
        // The blocks follow their control block in slot order; each holds
        // its length word, then its entries.
        std::vector<std::string> names;
        for (const std::string& name : captured())
            if (name.find("-block-") != std::string::npos) names.push_back(name);
        // Comparing the number of blocks first keeps the indexes below in range, and makes a row
        // that lists no blocks demand that none was sent.
        ASSERT_EQ(names.size(), row.blocks.size()) << row.statement;
        for (size_t b = 0; b < row.blocks.size(); ++b) {
            const Block& block = row.blocks[b];
            EXPECT_NE(names[b].find("-block-" + std::to_string(block.slot) + ".bin"), std::string::npos) << names[b];
            const std::string bytes = read(names[b]);
            for (size_t e = 0; e < block.entries.size(); ++e) {
                // The first 4 bytes are the block's length word. For "g" in LOAD FROM f, g this
                // gives 4 + 1 * 260 + 4 = 268.
                const size_t at = 4 + e * block.entrySize + block.textAt;
                // substr throws when it starts beyond the end, so a block that is too short must
                // stop the test here.
                ASSERT_LE(at + block.entries[e].size(), bytes.size()) << row.statement;
                EXPECT_EQ(bytes.substr(at, block.entries[e].size()), block.entries[e]) << row.statement << " block " << block.slot;
            }
        }
    }
}

}  // namespace
