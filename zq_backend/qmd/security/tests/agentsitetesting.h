// What the control-database tests of agent sites share: a fresh complete
// schema per test (with the system key, the older password form and the
// stored binary form of the source tests), sites stored through the class,
// and rows of older releases and relationship rows written around it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "irtesting.h"

namespace sitetest {

using Names = std::vector<std::string>;

std::string text(const ZQSTRING& s);

// A row of AGENTSITE as an older release wrote it.
struct RawSite {
    std::string id{};
    std::string name{};
    std::string hostName{};
    std::optional<std::string> password{};  // the older column, as stored; NULL when unset
    std::optional<int> encrypted{};         // NULL when unset
    std::optional<std::string> binaryPassword{};
};

class SiteDatabase : public irtest::IRDatabase {
protected:
    // The test classes of the persistence base claim kinds 1 and 12 for
    // themselves; here a step and a site are the library's own.
    void SetUp() override;

    // A site stored by create with these values.
    void createSite(AgentSite& site, const char* name, const char* hostName = "",
                    const char* password = "");
    void writeSite(const RawSite& row);
    // A column of the named site's row.
    std::optional<std::string> siteBytes(const char* column, const std::string& name);
    std::string siteText(const char* column, const std::string& name);
    long long siteNumber(const char* column, const std::string& name);
    long long siteRows();
    void relate(const char* relation, const std::string& source, const std::string& target);
    long long relationRows(const char* relation);
    // The names of the rows a listing delivers from its first result on; the
    // walk must end with 3142.
    Names walk(AgentSite& site, ZQRC first, ZQRC (AgentSite::*next)() = &AgentSite::listNext);
};

}  // namespace sitetest
