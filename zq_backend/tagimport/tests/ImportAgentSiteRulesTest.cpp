// The import of agent sites: every parameter read back in its form, the
// limits, the default site, and a stored site that the import never writes.
#include <gtest/gtest.h>

#include <functional>

#include "AgentSite.h"
#include "importtesting.h"
#include "qmdfailure.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// The name and the parameters go into the tag text as they stand, so a caller writes parentheses
// in quoted form: '(' and ')'.
Lines agentSite(const std::string& name, std::initializer_list<std::string> more = {}) {
    return object("RZTAGENT", {"NAME(" + name + ")"}, more);
}

using ImportAgentSiteRules = ImportTest;

// Two sites cover the forms: the first fills the text parameters with escapes, the second holds an
// operating system that is not a number and an empty description.
TEST_F(ImportAgentSiteRules, EveryParameterIsReadBackInItsForm) {
    ASSERT_EQ(import(tagFile({agentSite("Site '('A')'", {"SHRTDESC(a:NL. b)", "LONGDESC(c:TAB. d)", "CONTACT(me '('x')')",
                                                        "AGTUSRID(u'('1')':NL. )", "AGTHOST(h'('1')')", "AGTOSTYP(8)",
                                                        "AGTMODNM(agent'('2')')", "AGTPASWD(Tag-Secret-3)"}),
                              agentSite("Site B", {"AGTOSTYP(linux)", "SHRTDESC()"})})),
              0)
        << importLog();
    AgentSite a, b;
    // Finding the site under its plain name is the check of NAME: "Site '('A')'" in the file is
    // stored as "Site (A)".
    ASSERT_EQ(a.retrieve("Site (A)"), 0);
    ASSERT_EQ(b.retrieve("Site B"), 0);
    ZQRC rc;
    // NAME, the descriptions and the contact are decoded (":NL." becomes a line break, ":TAB." a
    // tab). The user id, host and module name keep their escapes as written, so "h'('1')'" comes
    // back unchanged.
    expectReadBack({
        {"SHRTDESC", [&] { return text(a.getShortDescription()); }, "a\nb"},
        {"LONGDESC", [&] { return text(a.getLongDescription(rc)); }, "c\td"},
        {"CONTACT text", [&] { return text(a.getContact()); }, "me (x)"},
        {"AGTUSRID raw", [&] { return text(a.getSiteUserId()); }, "u'('1')':NL. "},
        {"AGTHOST raw", [&] { return text(a.getSiteHostName()); }, "h'('1')'"},
        {"AGTOSTYP", [&] { return std::to_string(a.getSiteOS()); }, "8"},
        {"AGTMODNM raw", [&] { return text(a.getModuleName()); }, "agent'('2')'"},
        {"no password parameter", [&] { return text(a.getSitePassword()); }, ""},
        {"AGTOSTYP not a number", [&] { return std::to_string(b.getSiteOS()); }, "0"},
        {"empty SHRTDESC", [&] { return text(b.getShortDescription()); }, ""},
    });
    // AGTPASWD was in the file, yet the stored password is empty; the log tells the operator which
    // site lacks one.
    const std::string log = importLog();
    EXPECT_NE(log.find("agent site Site (A) was created without a password"), std::string::npos) << log;
}

TEST_F(ImportAgentSiteRules, AValueOverItsLimitFailsWith3110NamingTheParameter) {
    const auto over = [](const char* parm, std::size_t limit) {
        // One character above the limit is the smallest value that must fail: NAME gets 81 for its
        // limit of 80.
        return OverLimit{agentSite("S", {std::string(parm) + "(" + std::string(limit + 1, 'x') + ")"}), parm};
    };
    expectOverLimit({over("NAME", 80), over("SHRTDESC", 254), over("CONTACT", 64), over("AGTUSRID", 128),
                     over("AGTHOST", 200), over("AGTMODNM", 254)});
    // A refused site leaves no row behind, whichever parameter was too long.
    EXPECT_EQ(number("SELECT count(*) FROM " + table("agentsite")), 0);
}

TEST_F(ImportAgentSiteRules, AStoredSiteAndTheDefaultSiteAreNeverWritten) {
    site("Default Site", true);
    site("Known");
    // The update time is among the columns, so a write that stored equal values would show too.
    const std::string all =
        "SELECT name, update_ts, short_description, siteHostName, contact FROM " + table("agentsite") + " ORDER BY name";
    const std::string before = rows(all);
    // Both sites come with values that differ from the stored ones. The name -99999 stands for the
    // default site.
    ASSERT_EQ(import(tagFile({agentSite("-99999", {"AGTHOST(elsewhere)", "CONTACT(c)"}),
                              agentSite("Known", {"SHRTDESC(changed)", "AGTHOST(h2)"}), source("S1"),
                              link("S1", "RZTAGENT", "-99999"), link("S1", "RZTAGENT", "Known")})),
              0)
        << importLog();
    EXPECT_EQ(rows(all), before);
    // Still two rows: no site called -99999 was created, while both links were stored.
    EXPECT_EQ(number("SELECT count(*) FROM " + table("agentsite")), 2);
    EXPECT_EQ(relations("IR_TO_AgentSite"), 2);
}

// Here the site is the first object of the relation and the source the second; the import refuses
// that pair.
TEST_F(ImportAgentSiteRules, ASiteHasNoRelationRule) {
    const ZQRC rc =
        import(tagFile({agentSite("S"), source("S1"), relation("RZTAGENT", "NAME(S)", "DATABASE", "NAME(S1) DBNAME(DBS1)")}));
    EXPECT_EQ(rc, tagcode::kRelationTarget);
}

}  // namespace
