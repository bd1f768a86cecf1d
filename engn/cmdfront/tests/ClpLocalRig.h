// The local commands' test rig: the front end beside the back-end peer
// (ClpBackEndTest), statements run through the real parse and dispatch, a
// script of statements read as the option f file (as typed at the prompt),
// the answers of the yes/no question, and a temporary folder of its own
// (TMPDIR) to show that EDIT leaves nothing behind.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ClpBackEndRig.h"
#include "clplocal.h"
#include "clpreaderstate.h"

namespace clptest {

inline std::vector<std::string>& localAnswers() {
    static std::vector<std::string> given;
    return given;
}

// The questions asked, by the first line of their prompt.
inline std::vector<std::string>& localQuestions() {
    static std::vector<std::string> asked;
    return asked;
}

inline int localAnswer(const char* prompt, char* buffer, int size) {
    const std::string text = prompt ? prompt : "";
    localQuestions().push_back(text.substr(0, text.find('\n')));
    if (localAnswers().empty()) return 0;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", localAnswers().front().c_str());
    localAnswers().erase(localAnswers().begin());
    return 1;
}

class ClpLocalTest : public ClpBackEndTest {
protected:
    void SetUp() override {
        ClpBackEndTest::SetUp();
        const char* tmp = getenv("TMPDIR");
        m_savedTmp = tmp ? tmp : "";
        m_hadTmp = tmp != nullptr;
        setenv("TMPDIR", m_temp.path().c_str(), 1);
        localAnswers().clear();
        localQuestions().clear();
        clp_set_getstr_callback(localAnswer);
        ASSERT_EQ(clp_history_init(), 0);
    }
    void TearDown() override {
        m_hadTmp ? setenv("TMPDIR", m_savedTmp.c_str(), 1) : unsetenv("TMPDIR");
        ClpBackEndTest::TearDown();
    }
    // One statement through the parse and its handler.
    int statement(const std::string& text) {
        std::snprintf(clp_cmd_text, sizeof clp_cmd_text, "%s", text.c_str());
        const int rc = zqtest::within("the statement " + text, [] { return clp_dispatch(); });
        noteBackEnd();
        return rc;
    }
    // The statements of `script`, read as the option f file.
    int typed(const std::string& script) {
        clp_options.opt_f = 1;
        std::snprintf(clp_options.opt_f_file, sizeof clp_options.opt_f_file, "%s",
                      m_files.write("typed.clp", script).c_str());
        char program[] = "clp";
        char* argv[] = {program, nullptr};
        const int rc = zqtest::within("the script", [&] { return clp_run_input(1, 1, argv); });
        clp_options.opt_f = 0;
        return rc;
    }
    // One statement as the command's words.
    int words(std::string text) {
        char program[] = "clp";
        char* argv[] = {program, text.data(), nullptr};
        return zqtest::within("the words " + text, [&] { return clp_run_input(1, 2, argv); });
    }
    // An executable shell script of the test (an editor, say).
    std::string program(const std::string& name, const std::string& body) {
        const std::string path = m_files.write(name, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0700);
        return path;
    }
    bool temporaryFolderEmpty() const { return std::filesystem::is_empty(m_temp.path()); }

    const zqtest::ScratchFolder m_files{"clplocal"};
    const zqtest::ScratchFolder m_temp{"clplocaltmp"};

private:
    std::string m_savedTmp;
    bool m_hadTmp = false;
};

}  // namespace clptest
