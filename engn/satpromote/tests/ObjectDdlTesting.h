// Test support of the definition statements on the fixture servers: a
// connection made current on a server as a promotion makes it, and one
// promotion's processed-object list and model script, through which
// generateObjectDdl runs as the replication-row generators call it.
#pragma once

#include "PromoteCallTesting.h"
#include "objectddl.h"

namespace satpromotetest {

class ObjectDdlTest : public PromoteCallTest {
protected:
    void TearDown() override {
        satpromote::freeProcessedObjectList(m_processed);
        m_processed = nullptr;
        PromoteCallTest::TearDown();
    }
    // Connection B on the server, current for the static statements.
    void use(const std::string& alias) {
        m_pair = std::make_unique<CliPair>();
        satpromote::StepCode code;
        sqlca ca = satpromote::cleanSqlca();
        ASSERT_EQ(satpromote::connectServer(m_pair->env, m_pair->dbc, alias.c_str(), "", "", nullptr, code, ca), 0)
            << alias << " " << code.view() << " " << ca.sqlcode;
    }
    // One object's statements into the script: the result, its step code in `code`.
    int generate(const char* server, const char* tag, const char* schema, const char* table, int16_t kind = 3) {
        start();
        code.set("NO_ERR");
        ca = satpromote::cleanSqlca();
        return satpromote::generateObjectDdl(&m_processed, server, tag, schema, table, kind, &m_script, code, ca);
    }
    // A new promotion's list and script (kept while they are there).
    void start() {
        if (!m_processed) m_processed = satpromote::newProcessedObjectList();
        if (!m_script.data) {
            EXPECT_TRUE(m_script.create(64 * 1024));
        }
    }
    void restart() {
        satpromote::freeProcessedObjectList(m_processed);
        m_processed = nullptr;
        m_script.release();
        start();
    }
    std::string script() const { return std::string(m_script.text()); }
    static size_t occurrences(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    std::unique_ptr<CliPair> m_pair;
    satpromote::ProcessedObjectList* m_processed = nullptr;
    satpromote::PromoteScript m_script;
    satpromote::StepCode code;
    sqlca ca{};
};

}  // namespace satpromotetest
