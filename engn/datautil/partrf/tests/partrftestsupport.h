// The three sub-agents asked as a load query asks them: node 0 of the
// engine harness opens a channel to a node, sends the request section and
// receives the reply; and a load's files and load-list entry made on a
// node as a load leaves them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"
#include "sqlusAskNode.h"
#include "sqlusSubAgent.h"
#include "sqluint.h"

namespace partrftest {

template <class Request, class Reply>
int ask(sqle_agent_privatecb* agent, int32_t node, uint32_t subRequest, Request& request, Reply& reply, sqlca* ca) {
    return sqlusAskSubAgent(agent, request.pool(), node, subRequest, &request, &reply, ca);
}

inline SQLU_NAME_BLOCK* nameBlock(const char* text) {
    const size_t n = std::strlen(text);
    auto* b = static_cast<SQLU_NAME_BLOCK*>(std::malloc(sizeof(SQLU_NAME_BLOCK) + n));
    b->length = uint16_t(n);
    std::memcpy(b->text, text, n);
    return b;
}

// The base name of the table's load files on the agent's node (its
// folders made).
inline std::string loadBase(sqle_agent_privatecb* agent, uint16_t pool, uint16_t table) {
    char path[SQLU_TEMP_PATH_SIZE] = {};
    int32_t created = 0;
    EXPECT_EQ(sqluGetLoadTempPath(nullptr, 1, &created, agent, path, pool, table, 0), 0);
    return path;
}

// A load of the table on the agent's node as it runs: its load-list entry
// with `progress` as the live record, and its location file.
inline std::string runningLoad(sqle_agent_privatecb* agent, uint16_t pool, uint16_t table,
                               const uint32_t (&progress)[SQLU_LOAD_PROGRESS_SIZE / 4]) {
    SQLU_NAME_BLOCK* s = nameBlock("KVTOWNER");
    SQLU_NAME_BLOCK* t = nameBlock("PARTED");
    SQLU_LOAD_LIST_ELEM* e = nullptr;
    EXPECT_EQ(sqlullstCreate(agent->database, pool, table, s, t, agent->application->handle, &e), 0);
    std::free(s);
    std::free(t);
    if (e) std::memcpy(e->progress, progress, sizeof progress);
    const std::string base = loadBase(agent, pool, table);
    sqlca ca;
    sqloinca(&ca);
    EXPECT_EQ(sqluWriteLocFile(base.c_str(), pool, table, agent, &ca), 0);
    return base;
}

inline void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char('A' + (i * 7 + seed + i / 251) % 26);
    return s;
}

}  // namespace partrftest
