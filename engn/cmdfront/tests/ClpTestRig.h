// The front end's test rig: a reset front end whose screen output is
// captured through the put-string callback, and settings that go again
// with the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clpfront.h"
#include "sqloenv.h"

namespace clptest {

inline std::string& screen() {
    static std::string text;
    return text;
}

inline void capture(const char* text) { screen() += text; }

class ClpTest : public ::testing::Test {
protected:
    void SetUp() override {
        clpResetForTests();
        screen().clear();
        clp_set_putstr_callback(capture);
    }
    void TearDown() override {
        for (int number : m_variables) sqloputenv2(number, nullptr);
        clpResetForTests();
    }
    // Sets a variable of the layer for this process, until the test ends.
    void setVariable(int number, const char* value) {
        sqloputenv2(number, value);
        m_variables.push_back(number);
    }

private:
    std::vector<int> m_variables;
};

}  // namespace clptest
