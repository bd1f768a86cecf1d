// Test support of the promotion's row generators: an object-DDL step of
// the test in the step table, which records its calls, writes one CREATE
// TABLE per named object (so that a script it is part of runs on a
// satellite) and records the object as the generators do.
#pragma once

#include <string>
#include <vector>

#include "PromoteCallTesting.h"

namespace satpromotetest {

struct DdlSeen {
    std::vector<std::string> calls;  // "server tag schema.table kind"
    int result = 0;                  // 0, -1, or a failure with code "21FTBL"
};
inline DdlSeen g_ddl;

inline int testObjectDdl(satpromote::ProcessedObjectList** processed, const char* server, const char* tag,
                         const char* schema, const char* table, int16_t kind, satpromote::PromoteScript* script,
                         satpromote::StepCode& code, sqlca&) {
    using namespace satpromote;
    g_ddl.calls.push_back(std::string(server) + " " + tag + " " + schema + "." + table + " " + std::to_string(kind));
    if (g_ddl.result > 0) {
        code.set("21FTBL");
        return g_ddl.result;
    }
    if (findProcessedObject(server, schema, table, nullptr, processed ? *processed : nullptr) == kWrittenSameTableSpace)
        return kOk;
    if (!strchr(table, '%')) {
        const std::string create = "CREATE TABLE \"" + std::string(schema) + "\".\"" + table + "\" (ID INTEGER);";
        if (int rc = writeScriptLine(create.c_str(), *script); rc != kOk) return rc;
    }
    (void)addProcessedObject(server, schema, table, nullptr, 'T', kind, processed, code);
    if (g_ddl.result < 0) code.set("IMP_TS");
    return g_ddl.result;
}

class PromoteRowsTest : public PromoteCallTest {
protected:
    void SetUp() override {
        PromoteCallTest::SetUp();
        g_ddl = DdlSeen{};
        satpromote::promoteSteps().objectDdl = testObjectDdl;
    }
    std::string ddlCalls() const {
        std::string out;
        for (const std::string& c : g_ddl.calls) out += c + "\n";
        return out;
    }
};

}  // namespace satpromotetest
