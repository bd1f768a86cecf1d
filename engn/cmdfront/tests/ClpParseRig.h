// Parses through the parse-only entry (atld_clp_api) with the front end's
// grammar or the tests' clause grammar, and reads what a parse left: the
// parameter area by the entry's pointer, the sqlca and its tokens. The entry
// sets a mode for the life of the process, so these tests have a program of
// their own.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "ClpClauseGrammar.h"
#include "ClpTestRig.h"
#include "KvtTestInstall.h"
#include "clplexer.h"
#include "clpparser.h"
#include "kvtfault.h"
#include "sqlomsg.h"

namespace clptest {

// A message's text as the report puts it into a token: its first line.
inline std::string firstLine(const char* catalogue, int32_t number) {
    sqlca ca;
    clp_init_sqlca(&ca);
    ca.sqlcode = number;
    char text[4096];
    sqlaintp_api(text, sizeof text, 79, catalogue, &ca);
    std::string out = text;
    return out.substr(0, out.find('\n'));
}

// The tokens of an sqlca, split at their 0xFF separators.
inline std::vector<std::string> tokensOf(const sqlca& ca) {
    std::vector<std::string> out(1);
    for (int i = 0; i < ca.sqlerrml; ++i) {
        if (static_cast<unsigned char>(ca.sqlerrmc[i]) == 0xFF) out.emplace_back();
        else out.back() += ca.sqlerrmc[i];
    }
    return out;
}

// What a parse left. The entry answers 0 after a parse of any outcome: the
// caller reads the sqlca.
struct Parsed {
    int rc = -1;
    sqlca ca{};
    const uint8_t* parms = nullptr;
    int16_t temporary = -1;

    std::string text(uint32_t offset) const { return reinterpret_cast<const char*>(parms + offset); }
    uint64_t number(uint32_t offset, uint32_t width) const {
        uint64_t v = 0;
        for (uint32_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(parms[offset + i]) << (8 * i);
        return v;
    }
    int16_t number16(uint32_t offset) const { return static_cast<int16_t>(number(offset, 2)); }
};

class ClpParseTest : public ClpTest {
protected:
    // `libraries` are linked into the install's lib/ (the health registry,
    // say, which a parse loads).
    explicit ClpParseTest(const std::vector<std::string>& libraries = {}) : m_install{1, {}, libraries} {}
    void TearDown() override {
        kvtFaultReset();
        ClpTest::TearDown();
    }
    // One statement through atld_clp_api, with the clause grammar when asked.
    Parsed parse(const std::string& statement, bool clauses = false) {
        clpSetGrammarForTests(clauses ? clpt_install : nullptr);
        std::string program = "load", word = statement;
        std::vector<char*> argv{program.data(), word.data()};
        Parsed p;
        void* parms = nullptr;
        p.rc = atld_clp_api(static_cast<int>(argv.size()), argv.data(), &parms, &p.temporary, &p.ca);
        p.parms = static_cast<const uint8_t*>(parms);
        return p;
    }
    Parsed clause(const std::string& statement) { return parse(statement, true); }

    const zqtest::KvtTestInstall m_install;
};

}  // namespace clptest
