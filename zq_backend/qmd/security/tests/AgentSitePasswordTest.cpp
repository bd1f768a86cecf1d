// A site's password, in any form, never appears in a trace line or in a
// failure record: the runtime's and the library's traces at their fullest
// while sites are stored, loaded and listed, and the records of the
// failures that a password can be part of.
#include <gtest/gtest.h>

#include <string>

#include "agentsitetesting.h"
#include "passwordcipher.h"
#include "qmdtrace.h"
#include "trace.h"

namespace {

using sitetest::text;

// Distinct enough that no other text of a run holds it.
constexpr const char* kPassword = "Qz7#pw";

// The texts of a failure record.
std::string recordTexts(const ZQRC& rc) {
    std::string all = text(rc.GetMethodName()) + "|" + text(rc.GetComment()) + "|" +
                      text(rc.GetSystemMessage()) + "|" + text(rc.GetExecutableName());
    for (int i = 0; i < ZQRC::kTokens; ++i) all += "|" + text(rc.token(i));
    return all;
}

class AgentSitePassword : public sitetest::SiteDatabase {
protected:
    void TearDown() override {
        setDebugQMD(0);
        setDebugBasert(0);
        SiteDatabase::TearDown();
    }
};

TEST_F(AgentSitePassword, NoTraceLineHoldsAPasswordInAnyForm) {
    std::string olderClear;
    const std::string older = irtest::olderForm(olderClear);
    writeSite({.id = "0000000001", .name = "older", .password = older, .encrypted = 1});
    const std::string stored = irtest::storedForm(u"Qz7#pw");
    setDebugQMD(5);
    setDebugBasert(5);
    testing::internal::CaptureStdout();
    {
        AgentSite site;
        createSite(site, "site", "", kPassword);
        ASSERT_EQ(site.setSitePassword(ZQSTRING(kPassword) + "-over-the-limit"), qmd::kTooLong);
        ASSERT_EQ(site.setSitePassword(kPassword), 0);
        ASSERT_EQ(site.update(), 0);
        AgentSite loaded;
        ASSERT_EQ(loaded.retrieve("site"), 0);
        ASSERT_EQ(loaded.listFirstEncryptedNonBinary(), 0);
        ASSERT_EQ(loaded.setSitePassword(loaded.getOldSitePassword()), 0);
        ASSERT_EQ(loaded.update(), 0);
        ASSERT_EQ(walk(loaded, loaded.listFirst()).size(), 2u);
    }
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find("AgentSite::create"), std::string::npos) << "the trace was written";
    EXPECT_EQ(trace.find(kPassword), std::string::npos);
    EXPECT_EQ(trace.find(olderClear), std::string::npos);
    EXPECT_EQ(trace.find(older), std::string::npos);
    EXPECT_EQ(trace.find(stored), std::string::npos);
}

TEST_F(AgentSitePassword, NoFailureRecordHoldsThePassword) {
    AgentSite site;
    createSite(site, "site", "", kPassword);
    AgentSite same;
    ASSERT_EQ(same.setName("site"), 0);
    ASSERT_EQ(same.setSitePassword(kPassword), 0);
    const ZQRC duplicate = same.create(1);
    EXPECT_EQ(duplicate, qmd::kDuplicateName);
    const ZQRC tooLong = site.setSitePassword(ZQSTRING(kPassword) + "-over-the-limit");
    EXPECT_EQ(tooLong, qmd::kTooLong);
    // A system key that cannot be read fails the store and the load alike.
    ASSERT_EQ(site.setSitePassword(kPassword), 0);
    useKeyFile("0123456789abcdef", 0644);
    const ZQRC store = site.update();
    EXPECT_EQ(store.GetCode(), 9175);
    EXPECT_EQ(store.token(0), ZQSTRING("AgentSite"));
    EXPECT_EQ(store.token(1), ZQSTRING("site"));
    AgentSite loaded;
    const ZQRC load = loaded.retrieve("site");
    EXPECT_EQ(load.GetCode(), 9175);
    EXPECT_FALSE(loaded.isValid()) << "a load that cannot decipher changes nothing";
    for (const ZQRC* rc : {&duplicate, &tooLong, &store, &load})
        EXPECT_EQ(recordTexts(*rc).find(kPassword), std::string::npos) << recordTexts(*rc);
}

}  // namespace
