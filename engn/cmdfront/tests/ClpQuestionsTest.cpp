// The questions a command asks (yes or no, and the three-way choice) through
// the caller's line reader and from standard input, under a terminal of its
// own as well; and the current drive and folder handed to the back end.
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>

#include "ClpTestRig.h"
#include "PtySession.h"
#include "sqlomsg.h"
#include "targetpaths.h"

namespace {

// At namespace scope because the line reader callback is a plain function with no argument through
// which a test could hand it the list.
std::deque<std::string> g_answers;
int g_asked = 0;

// An empty list returns 0, which the questions take as the end of the input; 1 means that a line
// was delivered.
int answerFromList(const char*, char* buffer, int size) {
    ++g_asked;
    if (g_answers.empty()) return 0;
    // The size counts characters without the terminating null here, hence the one added for
    // snprintf.
    std::snprintf(buffer, static_cast<size_t>(size) + 1, "%s", g_answers.front().c_str());
    g_answers.pop_front();
    return 1;
}

// The answer words come from the message catalogue, so the tests type whatever words the catalogue
// defines. Only the first line of the message is the word.
std::string word(int32_t number) {
    const sqlca ca = clp_message_sqlca(number);
    char text[200] = {};
    sqlaintp_api(text, sizeof text, 0, kClpCatalogue, &ca);
    std::string w = text;
    return w.substr(0, w.find('\n'));
}

std::string upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for the negative values
    // that a plain char can have.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class ClpQuestions : public clptest::ClpTest {
protected:
    int yesNo(std::deque<std::string> answers) {
        g_answers = std::move(answers);
        g_asked = 0;
        clp_set_getstr_callback(answerFromList);
        // No question answers -1, so a call that leaves the answer unset cannot pass for a yes or
        // a no.
        int answer = -1;
        clp_ask_yes_no(CLP_MSG_RUN_QUESTION, &answer);
        // The mark of a request in progress must be down again however the question ended, the end
        // of input included.
        EXPECT_EQ(clp_request_active.load(), 0);
        return answer;
    }
    int choice(std::deque<std::string> answers) {
        g_answers = std::move(answers);
        clp_set_getstr_callback(answerFromList);
        int answer = -1;
        clp_ask_choice(CLP_MSG_RUN_QUESTION, &answer);
        return answer;
    }
};

TEST_F(ClpQuestions, TheAnswerWordsAreTakenInAnyLetterCase) {
    // For the yes or no question 0 is yes and 1 is no; the choice gives 2, 3 or 4.
    struct Case {
        std::deque<std::string> typed;
        int yesNo, choice;
    };
    const std::string yes = word(4023), no = word(4025);
    // The same typed words go to both questions. A word that a question does not know makes it ask
    // again, then the list runs out and the default comes back: 5111 gives 1 for yes or no, but 2
    // for the choice.
    const Case cases[] = {
        {{upper(yes)}, 0, 4},
        {{"  " + word(4022) + "\t"}, 0, 4},
        {{upper(no)}, 1, 4},
        {{"maybe", yes}, 0, 4},
        {{upper(word(5114))}, 1, 3},
        {{word(5111)}, 1, 2},
        {{upper(word(5116))}, 1, 4},
        {{}, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.empty() ? "<end of input>" : c.typed.front());
        EXPECT_EQ(yesNo(c.typed), c.yesNo);
        EXPECT_EQ(choice(c.typed), c.choice);
    }
    // A callback reads the answers: the question is not printed.
    EXPECT_EQ(clptest::screen(), "");
    EXPECT_EQ(yesNo({"x", "maybe", "z", yes}), 0);
    // Three unknown words and then the yes make four calls of the reader, so there is no limit of
    // three tries.
    EXPECT_EQ(g_asked, 4);
}

TEST_F(ClpQuestions, AStopGivesTheDefaultAnswerAtOnce) {
    // With the stop flag up the reader is not called at all, even though a yes is waiting in the
    // list, and the defaults 1 and 4 come back.
    clp_stop_input = 1;
    EXPECT_EQ(yesNo({word(4023)}), 1);
    EXPECT_EQ(g_asked, 0);
    EXPECT_EQ(choice({word(5111)}), 4);
}

TEST_F(ClpQuestions, TheCurrentFolderAndAnEmptyDrive) {
    // The drive starts as "x" so that the empty string afterwards proves that the call wrote it.
    char drive[3] = "x", folder[261] = {};
    EXPECT_EQ(clp_get_current_dir(drive, folder), 0);
    EXPECT_STREQ(drive, "");
    EXPECT_EQ(std::string(folder), std::filesystem::current_path().string());
    EXPECT_EQ(clp_get_current_dir_stack(drive, folder), 0);
}

std::vector<std::string> g_ran;

TEST_F(ClpQuestions, AStatementRunAgainRunsOnceAfterYesAndNotAfterNo) {
    clpSetDispatcherForTests([] {
        g_ran.push_back(clp_cmd_text);
        return 0;
    });
    for (const std::string& answer : {word(4023), word(4025)}) {
        g_ran.clear();
        g_answers = {answer};
        clp_set_getstr_callback(answerFromList);
        // The text and the stop flag are set anew for each answer, so the first round cannot
        // decide what the second one does.
        std::strcpy(clp_cmd_text, "select * from t");
        clp_stop_input = 0;
        EXPECT_EQ(clp_statement_loop(0, 1), 0);
        // The loop returns 0 for yes and no alike, so only the dispatcher's list shows whether the
        // statement ran.
        EXPECT_EQ(g_ran, answer == word(4023) ? std::vector<std::string>{"select * from t"} : std::vector<std::string>{})
            << answer;
    }
}

TEST(ClpQuestionsTerminal, AnAnswerInAnotherCaseIsTakenAndTheEndOfInputAnswersNo) {
    {
        // Each session has a block of its own, so the first terminal is gone before the next one
        // starts.
        zqtest::PtySession pty({CLPDRIVER_PROGRAM, "yesno"});
        ASSERT_TRUE(pty.expect("(y/n)")) << pty.screen();
        pty.send("YeS");
        pty.enter();
        EXPECT_TRUE(pty.expect("answer=0")) << pty.screen();
        EXPECT_EQ(pty.wait(), 0);
    }
    {
        zqtest::PtySession pty({CLPDRIVER_PROGRAM, "yesno"});
        ASSERT_TRUE(pty.expect("(y/n)")) << pty.screen();
        pty.send("perhaps");
        pty.enter();
        ASSERT_TRUE(pty.expect("(y/n)")) << pty.screen();  // asked again
        // A terminal takes this character as the end of input only at the start of a line, which
        // is why the word before it was completed with Enter.
        pty.send("\x04");                                  // the end of the input
        EXPECT_TRUE(pty.expect("answer=1")) << pty.screen();
        EXPECT_EQ(pty.wait(), 0);
    }
}

}  // namespace
