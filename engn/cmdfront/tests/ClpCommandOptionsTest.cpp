// UPDATE COMMAND OPTIONS (the options and their files follow the copy; the
// back end is told only of the options it acts on; a failure keeps the old
// options) and LIST COMMAND OPTIONS.
#include <unistd.h>

#include <functional>

#include "ClpLocalRig.h"

namespace {

using clptest::screen;

std::string inQuotes(const std::string& path) { return "\"" + path + "\""; }

class ClpUpdateOptions : public clptest::ClpLocalTest {
protected:
    // The return value alone does not show that the clauses were taken: a refused clause such as
    // "E ON" also returns 0, with -104 in the sqlca. Tests that care read both.
    int update(const std::string& clauses) { return statement("UPDATE COMMAND OPTIONS USING " + clauses); }
    // The control blocks of UPDATE COMMAND OPTIONS that the back end received.
    size_t updatesSent() const {
        // Adds 1 for each captured name that holds cmdcb-78, so the result is a running total and
        // not the count of the last statement.
        size_t n = 0;
        for (const std::string& name : captured()) n += name.find("cmdcb-78") != std::string::npos;
        return n;
    }
};

TEST_F(ClpUpdateOptions, EachClauseChangesTheLiveOptions) {
    const std::string out = m_files.file("out.txt");
    // The rows share the live options and build on one another: Z OFF can show the file closing
    // because Z ON opened it in the row before, and the first row relies on C being on and E off
    // at the start.
    const struct {
        std::string clauses;
        std::function<bool()> holds;
    } cases[] = {
        {"V ON", [] { return clp_options.opt_v == 1 && clp_options.opt_c == 1 && clp_options.opt_e == 0; }},
        {"E ON c", [] { return clp_options.opt_e == 2; }},
        {"E ON s", [] { return clp_options.opt_e == 1; }},
        {"Z ON " + inQuotes(out),
         [&] { return clp_options.opt_z == 1 && out == clp_options.opt_z_file && clp_output_file >= 0; }},
        {"Z OFF", [] { return clp_options.opt_z == 0 && !*clp_options.opt_z_file && clp_output_file < 0; }},
        {"A ON C OFF", [] { return clp_options.opt_a == 1 && clp_options.opt_c == 0; }},
    };
    for (const auto& c : cases) {
        screen().clear();
        EXPECT_EQ(update(c.clauses), 0) << c.clauses << ": " << screen();
        EXPECT_TRUE(c.holds()) << c.clauses;
        EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, 0) << c.clauses;
    }
    EXPECT_TRUE(std::filesystem::exists(out));
    // A refused clause changes nothing.
    const ClpOptions before = clp_options;
    // E needs c or s after ON.
    EXPECT_EQ(update("E ON"), 0);
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, -104);
    EXPECT_EQ(std::memcmp(&before, &clp_options, sizeof before), 0);
}

TEST_F(ClpUpdateOptions, TheReportFileStaysOpenForTheSameNameOnly) {
    // The two names differ in the case of one letter, so the test needs a file system that keeps
    // them apart.
    const std::string first = m_files.file("report.txt"), other = m_files.file("Report.txt");
    ASSERT_EQ(update("R ON " + inQuotes(first)), 0) << screen();
    const SQLO_FHANDLE handle = clp_report_file;
    ASSERT_GE(handle, 0);
    EXPECT_EQ(statement("ECHO one"), 0);
    EXPECT_EQ(update("R ON " + inQuotes(first)), 0);
    EXPECT_EQ(clp_report_file, handle) << "the same name keeps the file open";
    EXPECT_EQ(statement("ECHO two"), 0);
    // Another letter case is another file here.
    EXPECT_EQ(update("R ON " + inQuotes(other)), 0);
    EXPECT_EQ(statement("ECHO three"), 0);
    // Once the report is off, "four" must reach neither file; the exact texts below would show it.
    EXPECT_EQ(update("R OFF"), 0);
    EXPECT_LT(clp_report_file, 0);
    EXPECT_EQ(statement("ECHO four"), 0);
    EXPECT_EQ(m_files.read("report.txt"), "one\ntwo\n");
    EXPECT_EQ(m_files.read("Report.txt"), "three\n");
}

TEST_F(ClpUpdateOptions, TheHistoryFileBeginsWithTheStatementThatNamedIt) {
    const std::string log = m_files.file("statements.log");
    const std::string switched = "UPDATE COMMAND OPTIONS USING L ON " + inQuotes(log);
    ASSERT_EQ(statement(switched), 0) << screen();
    ASSERT_NE(clp_history_stream, nullptr);
    // The stream is gone by the time this statement could be logged, whereas the one that opened
    // it is written as the first entry.
    EXPECT_EQ(update("L OFF"), 0);
    EXPECT_EQ(clp_history_stream, nullptr);
    const std::string text = m_files.read("statements.log");
    EXPECT_NE(text.find(" " + switched + "\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("L OFF"), std::string::npos) << "the stream closed before it was logged: " << text;
}

TEST_F(ClpUpdateOptions, AFileThatCannotBeOpenedKeepsTheOldOptions) {
    clp_result_mode = 1;  // a file error ends the process otherwise
    const std::string good = m_files.file("kept.txt");
    ASSERT_EQ(update("R ON " + inQuotes(good)), 0);
    const SQLO_FHANDLE kept = clp_report_file;
    // A path below a plain file fails for root too, so the loop has at least one path to try.
    std::vector<std::string> refused = {m_files.write("plain", "") + "/r.txt"};  // a file as the folder
    // Root is not held back by folder permissions, so the locked folder is a case for other users
    // only.
    if (geteuid() != 0) {
        const std::string locked = m_files.folder("locked");
        chmod(locked.c_str(), 0500);
        refused.push_back(locked + "/r.txt");
    }
    for (const std::string& path : refused) {
        const ClpOptions before = clp_options;
        screen().clear();
        // V ON could be carried out by itself; it stands here to show that the failed file holds
        // back the rest of the statement too.
        EXPECT_NE(update("R ON " + inQuotes(path) + " V ON"), 0) << path;
        EXPECT_EQ(std::memcmp(&before, &clp_options, sizeof before), 0) << path;
        EXPECT_EQ(clp_report_file, kept) << path;
        EXPECT_TRUE(shows(path)) << screen();
    }
    // Nor does an output or history file that fails after a good one.
    const ClpOptions before = clp_options;
    // z.txt can be opened, the history file cannot. The output handle must still be negative
    // afterwards, so a file opened earlier in the same statement may not stay in use.
    EXPECT_NE(update("Z ON " + inQuotes(m_files.file("z.txt")) + " L ON " + inQuotes(refused[0])), 0);
    EXPECT_EQ(std::memcmp(&before, &clp_options, sizeof before), 0);
    EXPECT_LT(clp_output_file, 0);
    EXPECT_EQ(clp_history_stream, nullptr);
}

TEST_F(ClpUpdateOptions, TheBackEndIsToldOnlyOfTheOptionsItActsOn) {
    // Scripts a reply with sqlcode 0 for blocks 24 and 78; 78 is the number that updatesSent()
    // counts.
    fresh("reply 24\nsqlcode 0\nend\nreply 78\nsqlcode 0\nend\n");
    ASSERT_EQ(statement("GET AUTHORIZATIONS"), 0) << screen();  // the link is ready from here on
    ASSERT_EQ(bp_link_state.load(), 3);
    // The sent column is a running total. C OFF raises it from 0 to 1, and W, E, X and the first G
    // ON take it to 5. The second G ON changes no value and leaves it at 5, as do O and P.
    const struct {
        const char* clauses;
        size_t sent;
    } cases[] = {{"V ON", 0}, {"A ON S ON N OFF", 0}, {"C OFF", 1}, {"W OFF", 2}, {"E ON s", 3}, {"X ON", 4},
                 {"G ON", 5}, {"G ON", 5}, {"O ON P OFF", 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(update(c.clauses), 0) << c.clauses << ": " << screen();
        EXPECT_EQ(updatesSent(), c.sent) << c.clauses;
    }
    // What went is the new block.
    const std::string block = lastCaptured("cmdcb-78.bin");
    ASSERT_EQ(block.size(), CLP_CMDCB_SIZE);
    EXPECT_EQ(static_cast<uint8_t>(block[CLPF_cmd_parms.offset + CLPF_opt_g.offset]), 1);
    // C was turned off several statements before the last block went, so the block carries the
    // options in full and not just the newly changed one.
    EXPECT_EQ(static_cast<uint8_t>(block[CLPF_cmd_parms.offset + CLPF_opt_c.offset]), 0);
}

class ClpLocalOptionListing : public clptest::ClpLocalTest {
protected:
    // A message as the listing prints it: unwrapped.
    static std::string line(int32_t number, std::initializer_list<std::string> tokens = {}) {
        const sqlca ca = clp_message_sqlca(number, tokens);
        char out[4096] = {};
        sqlaintp_api(out, sizeof out, 0, kClpCatalogue, &ca);
        return out;
    }
    static std::string onOff(uint8_t value) { return value ? "ON" : "OFF"; }
};

TEST_F(ClpLocalOptionListing, ShowsEveryOptionWithItsValue) {
    clp_options.opt_e = 2;
    clp_options.opt_f = 0;
    clp_options.opt_z = 1;
    std::strcpy(clp_options.opt_z_file, "out.txt");
    // The percent signs would be altered if the text were used as a print format or searched for
    // message tokens; the listing must show them as typed.
    std::strcpy(options_text, "-v %s%n%1");
    EXPECT_EQ(statement("LIST COMMAND OPTIONS"), 0);
    const ClpOptions& o = clp_options;
    std::string expected = "\n" + line(5400) + "\n" +
                           line(5401, {std::to_string(o.bp_start_wait)}) +
                           line(5402, {std::to_string(o.bp_start_tries)}) +
                           line(5403, {std::to_string(o.bp_queue_wait)}) +
                           line(5404, {std::to_string(o.bp_input_wait)}) +
                           line(5405, {"-v %s%n%1"}) + "\n" + line(5406) +
                           line(5407);
    // E in SQLCODE mode, F, L and R off with an empty second part, Z on with its file.
    const std::vector<std::string> tokens = {
        onOff(o.opt_a), onOff(o.opt_c), "ON SQLCODE", "OFF ", "OFF ", onOff(o.opt_n), onOff(o.opt_o), onOff(o.opt_p),
        "OFF ", onOff(o.opt_s), onOff(o.opt_t), onOff(o.opt_v), onOff(o.opt_w), onOff(o.opt_x), "ON out.txt"};
    // Message numbers follow the order of the tokens: index 2, the E option, is 5410, and index
    // 14, the Z option, is 5422. Moving a token shifts it to another message.
    for (size_t i = 0; i < tokens.size(); ++i)
        expected += line(static_cast<int32_t>(5408 + i), {tokens[i]});
    expected += "\n";
    EXPECT_EQ(screen(), expected);
}

}  // namespace
