// The utilities' handlers beside a real back-end peer that answers from its
// script: a statement parsed and dispatched as the statement loop does, the
// questions answered from a list, and the control blocks that reached the
// back end's capture.
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ClpBackEndRig.h"
#include "clphandlers.h"
#include "clpparser.h"

namespace clptest {

inline std::deque<std::string> g_answers;
inline int g_questions = 0;

// The caller's line reader: each question takes the next scripted answer.
inline int answer(const char*, char* buffer, int size) {
    ++g_questions;
    if (g_answers.empty()) return 0;
    std::snprintf(buffer, static_cast<size_t>(size) + 1, "%s", g_answers.front().c_str());
    g_answers.pop_front();
    return 1;
}

class ClpUtilityRig : public ClpBackEndTest {
protected:
    void SetUp() override {
        ClpBackEndTest::SetUp();
        clpSetGrammarForTests(nullptr);
        g_answers.clear();
        g_questions = 0;
        clp_set_getstr_callback(answer);
    }
    void TearDown() override {
        clp_set_getstr_callback(nullptr);
        closeLink();
        ClpBackEndTest::TearDown();
    }
    // One statement parsed and run as the statement loop does.
    int statement(const std::string& text) {
        std::snprintf(clp_cmd_text, sizeof clp_cmd_text, "%s", text.c_str());
        screen().clear();
        const int rc = zqtest::within(text, [] { return clp_dispatch(); });
        noteBackEnd();
        return rc;
    }
    // The captured control blocks of command `id`, in arrival order.
    std::vector<std::string> blocksOf(int32_t id) const {
        std::vector<std::string> out;
        const std::string suffix = "-cmdcb-" + std::to_string(id) + ".bin";
        for (const std::string& name : captured())
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(read(name));
        return out;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(capture() + "/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static uint32_t captured32(const std::string& block, uint32_t offset) {
        uint32_t v = 0;
        kvtGet32(reinterpret_cast<const uint8_t*>(block.data()), block.size(),
                 kvtRecordField{CLPF_cmd_parms.offset + offset, 4}, &v);
        return v;
    }
    static std::string sql(int32_t code, std::initializer_list<std::string> tokens = {}) {
        return message(kSqlCatalogue, code, tokens);
    }
    static std::string clpText(int32_t number, std::initializer_list<std::string> tokens = {}) {
        return message(kClpCatalogue, number, tokens);
    }
};

}  // namespace clptest
