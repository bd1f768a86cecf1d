// The local commands' handlers: ECHO, the operating-system escape, the
// SQLSTATE help, QUIT, RUNCMD and EDIT through the statement loop.
#include <fstream>

#include "ClpLocalRig.h"

namespace {

using clptest::localAnswers;
using clptest::screen;

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class ClpLocalCommands : public clptest::ClpLocalTest {};

TEST_F(ClpLocalCommands, EchoPrintsItsTextAsTyped) {
    const struct {
        std::string statement;
        std::string shown;
    } cases[] = {
        {"ECHO  a", " a\n"},
        {"ECHO", "\n"},
        {"echo It's \"Mixed\"   case", "It's \"Mixed\"   case\n"},
        {"ECHO text\r\n", "text\n"},
    };
    for (const auto& c : cases) {
        screen().clear();
        EXPECT_EQ(statement(c.statement), 0) << c.statement;
        EXPECT_EQ(screen(), c.shown) << c.statement;
    }
    // Also into the report file.
    clp_options.opt_r = 1;
    std::snprintf(clp_options.opt_r_file, sizeof clp_options.opt_r_file, "%s", m_files.file("report.txt").c_str());
    ASSERT_EQ(clp_open_appending(clp_options.opt_r_file, clp_report_file), 0);
    EXPECT_EQ(statement("ECHO  to the report"), 0);
    clp_close_option_files();
    EXPECT_EQ(m_files.read("report.txt"), " to the report\n");
}

TEST_F(ClpLocalCommands, TheEscapeRunsTheTypedTextWithTheSystemShell) {
    const std::string made = m_files.file("made by the shell");
    EXPECT_EQ(statement("! touch '" + made + "'"), 0) << screen();
    EXPECT_TRUE(std::filesystem::exists(made));
    // Its own status is not reported, and the loop goes on.
    screen().clear();
    EXPECT_EQ(statement("!exit 3"), 0);
    EXPECT_EQ(clp_exit_flags.load(), 0u);
    // Nothing after it: 530 as the expected item, and nothing runs.
    screen().clear();
    EXPECT_EQ(statement("!"), 0);
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, -104);
    EXPECT_TRUE(shows(firstLine(message(kClpCatalogue, 530)))) << screen();
}

TEST_F(ClpLocalCommands, TheSqlstateHelpPrintsTheStatesText) {
    char text[32767] = {};
    ASSERT_GT(sqlogstt(text, sizeof text, 79, "42601"), 0);
    EXPECT_EQ(statement("? SQLSTATE 42601"), 0);
    EXPECT_EQ(screen(), std::string("\n") + text + "\n");
    EXPECT_EQ(clp_request_active.load(), 0);
    screen().clear();
    EXPECT_EQ(statement("? ZZ999"), 0);
    EXPECT_EQ(screen(), message(kClpCatalogue, 1050, {"ZZ999"}));
}

TEST_F(ClpLocalCommands, QuitStopsTheInputAndReportsSuccess) {
    EXPECT_EQ(statement("QUIT"), 0);
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_QUIT);
    EXPECT_EQ(clp_stop_input.load(), 1);
    EXPECT_EQ(screen(), message(kClpCatalogue, 1000, {"QUIT"}));
    EXPECT_TRUE(captured().size() <= 1u) << "only the back end's pid file, never a request";
    for (int32_t id : {CLP_CMD_START_USING, CLP_CMD_STOP_USING}) {
        screen().clear();
        EXPECT_EQ(run(id), 0);
        EXPECT_EQ(screen(), "");
    }
}

TEST_F(ClpLocalCommands, RuncmdRunsAStatementOfTheHistoryAgain) {
    clp_options.opt_p = 0;
    EXPECT_EQ(typed("ECHO one\nECHO two\nR -2\nRUNCMD\nR 9\n"), 0);
    // R -2 is the statement before last (ECHO one), shown before it runs;
    // RUNCMD alone the last one, which R -2 stored again; R 9 is none.
    EXPECT_EQ(screen(), "one\ntwo\nECHO one\none\nECHO one\none\n" + message(kClpCatalogue, 10220) + "\n")
        << "the blank line of option f follows a statement that is not ECHO";
    EXPECT_EQ(clp_history_count, 5);  // ECHO one, ECHO two and the two re-runs
}

TEST_F(ClpLocalCommands, EditRunsTheEditedStatementAfterTheQuestion) {
    // The editor of the test replaces the file with another statement and
    // notes the file's name and mode.
    const std::string noted = m_files.file("noted");
    setVariable(SQLO_ENV_CLP_EDITOR, program("editor", "stat -c '%n %a' \"$1\" > '" + noted + "'\n"
                                                        "printf 'ECHO edited\\n' > \"$1\"\n")
                                          .c_str());
    localAnswers() = {"y"};
    EXPECT_EQ(typed("ECHO first\nEDIT\n"), 0) << screen();
    EXPECT_EQ(screen(), "first\nECHO edited\nedited\n") << "the question, then the edited statement's run";
    EXPECT_EQ(clptest::localQuestions(), std::vector<std::string>{firstLine(message(kClpCatalogue, 4027)) + " "});
    std::ifstream in(noted);
    std::string name, mode;
    in >> name >> mode;
    EXPECT_EQ(name.rfind(m_temp.path().string(), 0), 0u) << name;
    EXPECT_EQ(mode, "600");
    EXPECT_TRUE(temporaryFolderEmpty());
    EXPECT_EQ(clp_exit_flags.load(), 0u);

    // The answer no runs nothing.
    screen().clear();
    localAnswers() = {"n"};
    EXPECT_EQ(typed("ECHO first\nEDIT\n"), 0);
    EXPECT_EQ(screen(), "first\nECHO edited\n\n\n") << "the statement is shown, not run";
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ClpLocalCommands, EditFailuresRunNothingAndLeaveNoFile) {
    const std::string emptying = program("emptying", ": > \"$1\"\n");
    const struct {
        std::string why;
        std::string editor;
        int32_t message;  // 0: nothing shown after the first statement
        uint32_t flags;
    } cases[] = {
        {"an editor that empties the file", emptying, 0, 0},
        {"a missing editor", m_files.file("no such editor"), 10221, 0},
    };
    for (const auto& c : cases) {
        screen().clear();
        clp_exit_flags = 0;
        setVariable(SQLO_ENV_CLP_EDITOR, c.editor.c_str());
        localAnswers() = {"y", "y"};
        EXPECT_EQ(typed("ECHO first\nEDIT\n"), 0) << c.why;
        const std::string expected =
            "first\n" + (c.message ? message(kClpCatalogue, c.message, {c.editor}) : "") + "\n";
        EXPECT_EQ(screen(), expected) << c.why;
        EXPECT_EQ(clp_exit_flags.load(), c.flags) << c.why;
        EXPECT_TRUE(temporaryFolderEmpty()) << c.why;
    }
    // As command words: 10223 and bit 8.
    screen().clear();
    clp_exit_flags = 0;
    EXPECT_EQ(words("EDIT"), 0);
    EXPECT_EQ(screen(), message(kClpCatalogue, 10223, {"EDIT"}));
    EXPECT_EQ(clp_exit_flags.load(), static_cast<uint32_t>(CLP_EXIT_SYSTEM));
    EXPECT_TRUE(temporaryFolderEmpty());
}

}  // namespace
