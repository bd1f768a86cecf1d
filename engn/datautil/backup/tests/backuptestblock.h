// A backup agent's control block made for a test request, and the tokens
// of an sqlca, shared by the backup set-up suites.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sqleagent.h"
#include "sqlu.h"
#include "sqlubackup.h"

namespace backuptest {

inline std::vector<std::string> tokens(const sqlca& ca) {
    std::vector<std::string> out(1);
    for (int i = 0; i < ca.sqlerrml; ++i) {
        if (uint8_t(ca.sqlerrmc[i]) == 0xFF) out.emplace_back();
        else out.back() += ca.sqlerrmc[i];
    }
    return out;
}

// A request for `sessions` sessions of media type `type` (local targets
// "<targets>/target<n>") and the block made for it; `edit` changes the
// request before the block copies it.
struct Block {
    SQLU_BAPP_CB request;
    sqlu_media_list media{};
    std::vector<sqlu_media_entry> local;
    std::vector<sqlu_tablespace_entry> names;
    sqlu_tablespace_bkrst_list list{};
    SQLU_BAGT_CB* cb = nullptr;

    Block(char type, int sessions, uint32_t parallelism = 1, sqle_agent_privatecb* agent = nullptr,
          std::vector<std::string> spaces = {}, uint32_t bufferPages = 16,
          const std::function<void(SQLU_BAPP_CB&)>& edit = {}, const std::string& targets = "/tmp")
        : local(size_t(sessions)) {
        media.media_type = type;
        media.sessions = sessions;
        for (int i = 0; i < sessions; ++i)
            std::snprintf(local[size_t(i)].media_entry, 216, "%s/target%d", targets.c_str(), i);
        media.target.media = local.data();
        request.mediaList = &media;
        request.bufferPages = bufferPages;
        std::snprintf(request.dbAlias, sizeof request.dbAlias, "SAMPLE");
        // The image names its database as the route-in's backup does: a
        // restore accepts only an image of the alias it restores from.
        std::snprintf(request.name, sizeof request.name, "SAMPLE");
        for (const std::string& s : spaces) {
            sqlu_tablespace_entry e{};
            std::snprintf(e.tablespace_entry, sizeof e.tablespace_entry, "%s", s.c_str());
            names.push_back(e);
        }
        if (!spaces.empty()) {
            request.backupType = 3;
            list = {uint32_t(names.size()), names.data()};
            request.tablespaceList = &list;
        }
        if (edit) edit(request);
        sqlca ca{};
        // The database's code page, as the agent's initialisation finds it in its configuration.
        if (agent) agent->database->codepageCache = 1208;
        EXPECT_EQ(sqlubAllocAgentCB(&cb, &request, parallelism, agent, false, &ca), 0);
        if (cb) cb->releaseLevel = SQLUB_UPPER_CASE_LEVEL;
    }
    ~Block() {
        if (cb && cb->engineAgent) sqlubReleaseTablespaces(cb);
        sqlubFreeAgentCB(cb);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};

}  // namespace backuptest
