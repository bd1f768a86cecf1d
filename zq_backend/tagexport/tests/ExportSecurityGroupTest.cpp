// The export of security groups with their user functions: the golden file
// of a source read by a group that grants two functions and served by a
// site; a function that two groups grant is written once and each group
// gets its record to it; a group reached again writes nothing; a group
// without functions writes its object and a checkpoint.
#include <gtest/gtest.h>

#include "AgentSite.h"
#include "exportdatatesting.h"

namespace {

using namespace exportdatatest;

class ExportSecurityGroup : public ExportDataTest {};

TEST_F(ExportSecurityGroup, AGroupWithTwoFunctionsAndASiteGivesItsGoldenFile) { expectGolden("security", {"Sales"}); }

TEST_F(ExportSecurityGroup, ItsGoldenFileReadBackIsExportedTheSame) { expectReadBackGolden("security", {"Sales"}); }

Lines grants(const std::string& group, const std::string& function) {
    return relationTags("CONTAIN", "RZTSCGRP", "NAME(" + group + ")", "RZTUFUNC", "NAME(" + function + ")");
}
Lines reads(const std::string& source, const std::string& group) {
    return relationTags("LINK", "DATABASE", "NAME(" + source + ") DBNAME(DB" + source + ")", "RZTSCGRP",
                        "NAME(" + group + ")");
}

TEST_F(ExportSecurityGroup, EachGroupAndFunctionIsWrittenOnceAndEveryGrantHasItsRecord) {
    Lines file =
        joined({objectTags("RZTUFUNC", {"NAME(UFAdministration)"}), objectTags("RZTUFUNC", {"NAME(UFOperations)"})});
    for (const char* group : {"G1", "G2", "G3"})
        file = joined({file, objectTags("RZTSCGRP", {"NAME(" + std::string(group) + ")"})});
    file = joined({file, grants("G1", "UFAdministration"), grants("G1", "UFOperations"),
                   grants("G2", "UFAdministration"), sourceTags("S1"), sourceTags("S2"), reads("S1", "G1"),
                   reads("S1", "G2"), reads("S1", "G3"), reads("S2", "G1")});
    ASSERT_EQ(importTags(tagText(file)), 0) << importLog();
    ASSERT_EQ(exportSources({"S1", "S2"}), 0);
    const Lines lines = tagLines();

    EXPECT_EQ(instances(lines, "RZTSCGRP").size(), 3u);
    EXPECT_EQ(instances(lines, "RZTUFUNC"), (std::vector<Lines>{{"NAME(UFAdministration)"}, {"NAME(UFOperations)"}}));
    const struct {
        const char* group;
        const char* function;
    } records[] = {{"G1", "UFAdministration"}, {"G1", "UFOperations"}, {"G2", "UFAdministration"}};
    for (const auto& r : records) {
        long long found = 0;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            found += lines[i] == "    SOURCEKEY(NAME(" + std::string(r.group) + ") )" &&
                     lines[i + 1] == "    TARGETKEY(NAME(" + std::string(r.function) + ") )";
        EXPECT_EQ(found, 1) << r.group << " " << r.function;
    }
    // G3: its object, then the checkpoint.
    const long long g3 = positionOf(lines, "    NAME(G3)");
    ASSERT_GE(g3, 0);
    EXPECT_TRUE(lines.at(static_cast<std::size_t>(g3) + 4).starts_with(":COMMIT.CHKPID(")) << lines.at(g3 + 4);
    // S2 reaches G1 again: no object, only the source's record.
    const std::size_t s2 = static_cast<std::size_t>(positionOf(lines, ":COMMENT. Exporting Database S2"));
    EXPECT_EQ(instances(Lines(lines.begin() + s2, lines.end()), "RZTSCGRP").size(), 0u);
    EXPECT_GE(positionOf(lines, "    TARGETKEY(NAME(G1) )", s2), 0);
}

class ExportAgentSite : public ExportDataTest {};

TEST_F(ExportAgentSite, ASiteIsWrittenOnceItsOSAlwaysAndItsTextsOnlyWhenGivenAndUnescaped) {
    const Lines file = joined({
        objectTags("RZTAGENT", {"NAME(A1)", "AGTOSTYP(1)"}),
        objectTags("RZTAGENT", {"NAME(A2)", "AGTOSTYP(8)", "AGTHOST(h-2.example)", "AGTUSRID(agent 2)",
                                "AGTMODNM(/opt/zq 2/zqagent)", "CONTACT(Ops '('night')')"}),
        sourceTags("S1"),
        sourceTags("S2"),
        relationTags("LINK", "DATABASE", "NAME(S1) DBNAME(DBS1)", "RZTAGENT", "NAME(A1)"),
        relationTags("LINK", "DATABASE", "NAME(S1) DBNAME(DBS1)", "RZTAGENT", "NAME(A2)"),
        relationTags("LINK", "DATABASE", "NAME(S1) DBNAME(DBS1)", "RZTAGENT", "NAME(-99999)"),
        relationTags("LINK", "DATABASE", "NAME(S2) DBNAME(DBS2)", "RZTAGENT", "NAME(A2)"),
    });
    ASSERT_EQ(importTags(tagText(file)), 0) << importLog();
    AgentSite bare;  // the agent program that a new site takes, cleared
    ASSERT_EQ(bare.retrieve("A1"), 0);
    ASSERT_EQ(bare.setModuleName(""), 0);
    ASSERT_EQ(bare.update(), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_EQ(exportSources({"S1", "S2"}), 0);
    const Lines lines = tagLines();
    // In name order: the default site's stored name comes first.
    EXPECT_EQ(instances(lines, "RZTAGENT"),
              (std::vector<Lines>{{"NAME(A1)", "AGTOSTYP(1)"},
                                  {"NAME(A2)", "CONTACT(Ops '('night')')", "AGTOSTYP(8)", "AGTHOST(h-2.example)",
                                   "AGTUSRID(agent 2)", "AGTMODNM(/opt/zq 2/zqagent)"},
                                  {"NAME(-99999)", "AGTOSTYP(8)", "AGTMODNM(RZT2AGNT)"}}));
    for (const char* site : {"A1", "A2", "-99999"}) {
        const long long name = positionOf(lines, "    NAME(" + std::string(site) + ")");
        ASSERT_GE(name, 0) << site;
        const long long end = positionOf(lines, ":COMMENT.  End RZTAGENT Instance", static_cast<std::size_t>(name));
        EXPECT_TRUE(lines.at(static_cast<std::size_t>(end) + 2).starts_with(":COMMIT.CHKPID(")) << site;
    }
    EXPECT_EQ(countLines(lines, "    TARGETKEY(NAME(A2) )"), 2) << "a record from each source";
}

}  // namespace
