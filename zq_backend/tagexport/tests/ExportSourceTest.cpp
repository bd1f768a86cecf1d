// The export of sources and targets: the golden file of a source with two
// tables, served by the default agent site and read by the default group;
// the connect string without its passwords and no password in the file;
// ODBCSTR only with USEODBC "Y"; a warehouse target's groups those that
// write it; a source reached again writes nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "AgentSite.h"
#include "InformationResource.h"
#include "SecurityGroup.h"
#include "Tag_ExpList.h"
#include "connectitems.h"
#include "exportdatatesting.h"

namespace {

using namespace exportdatatest;

// Counts by prefix, so the value does not matter. The lines of an instance come without the four
// blanks they have in the file, hence "ODBCSTR(" here but "    TARGETKEY(" where whole files are
// searched.
long long startingWith(const Lines& lines, const std::string& start) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
}

class ExportSource : public ExportDataTest {
protected:
    // The stored source of the name, changed by change, updated, committed.
    template <class Change>
    void changeSource(const char* name, Change change) {
        // Works on a fresh object read by name, so a change never carries over values from an
        // earlier one. The commit comes before any export the test starts. A failed ASSERT returns
        // from this helper only, and the calling test goes on.
        InformationResource source;
        ASSERT_EQ(source.retrieve(name), 0) << name;
        change(source);
        ASSERT_EQ(source.update(), 0) << name;
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // The NAME lines of the groups exported, in order.
    Lines groupNames() {
        Lines names;
        // Relies on NAME being the first line of a group's instance. A group without lines would
        // have no front().
        for (const Lines& group : instances(tagLines(), "RZTSCGRP")) names.push_back(group.front());
        return names;
    }
};

TEST_F(ExportSource, ASourceWithTwoTablesAndTheDefaultSiteGivesItsGoldenFile) {
    expectGolden("sources", {"Orders (EU)"});
}

TEST_F(ExportSource, ItsGoldenFileReadBackIsExportedTheSame) { expectReadBackGolden("sources", {"Orders (EU)"}); }

// Needs no fixture, as the function works on the text alone. An item is cut together with the
// semicolon after it, not the one before: "DSN=a;UID=b;PWD=c" keeps its last semicolon, while
// "PWD=c;DSN=a;UID=b" starts cleanly at DSN.
TEST(ExportSourceConnectString, EveryPasswordItemIsCutAndTheOtherItemsStayAsStored) {
    const struct {
        const char* stored;
        const char* written;
    } cases[] = {
        {"DSN=a;UID=b;PWD=c", "DSN=a;UID=b;"},
        {"PWD=c;DSN=a;UID=b", "DSN=a;UID=b"},
        {"DSN=a; pwd = c ;UID=b", "DSN=a;UID=b"},
        {"DSN=a;Password=c;PASSWD=d;UID=b", "DSN=a;UID=b"},
        {"DSN=a;PWD={c;d}}e};UID=b", "DSN=a;UID=b"},
        {"DSN=a;PWD={c;d", "DSN=a;"},
        {"DSN=a;UID=PWD;XPWD=1;PWD", "DSN=a;UID=PWD;XPWD=1;PWD"},
        {"DSN = x ; UID=b", "DSN = x ; UID=b"},
        {"", ""},
    };
    // The key is compared without regard to case or the blanks around it, and as a whole: XPWD
    // stays, as does PWD as a value or without "=". In braces a semicolon does not end the item
    // and "}}" does not close it, so {c;d}}e} goes in one piece; a brace left open takes the rest
    // of the string.
    for (const auto& c : cases) EXPECT_EQ(withoutPasswords(c.stored).toAscii(), c.written) << c.stored;
}

TEST_F(ExportSource, NoPasswordOfTheSourceItsSiteOrItsConnectStringReachesTheFile) {
    ASSERT_EQ(importTags(
                  tagText(joined({objectTags("RZTAGENT", {"NAME(A1)", "AGTOSTYP(8)", "AGTUSRID(agent)"}),
                                  sourceTags("S1", {"USERID(loader)"}),
                                  relationTags("LINK", "DATABASE", "NAME(S1) DBNAME(DBS1)", "RZTAGENT", "NAME(A1)")}))),
              0)
        << importLog();
    // The lambda returns nothing, which the ASSERT macros inside it require. The connect string is
    // switched on here, since with the switch off its line would be missing and the search for PWD
    // would prove nothing about it.
    changeSource("S1", [](InformationResource& s) {
        ASSERT_EQ(s.setPassword("Src-Secret-2"), 0);
        ASSERT_EQ(s.setWebPassword("Web-Secret-3"), 0);
        ASSERT_EQ(s.setUseODBCConnectString(1), 0);
        ASSERT_EQ(s.setODBCConnectString("DSN=a;UID=b;PWD=c"), 0);
    });
    // The site's password is kept on the site, not on the source, so it takes its own retrieve,
    // update and commit.
    AgentSite site;
    ASSERT_EQ(site.retrieve("A1"), 0);
    ASSERT_EQ(site.setSitePassword("Site-Secret-1"), 0);
    ASSERT_EQ(site.update(), 0);
    ASSERT_EQ(db.connection().commit(), 0);

    ASSERT_EQ(exportSources({"S1"}), 0);
    const std::string text = folder.read("names.tag");
    // The bare "PWD" is the strictest entry: it fails even if only the value was cut and the key
    // left. It also means that no tag name in this file may contain these letters.
    for (const char* secret : {"Src-Secret-2", "Web-Secret-3", "Site-Secret-1", "PWD=c", "PWD"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    const std::vector<Lines> sources = instances(tagLines(), "DATABASE");
    ASSERT_EQ(sources.size(), 1u);
    // These counts show that the source and its site were written with their user ids, so the
    // secrets are not missing merely because the file is empty.
    EXPECT_EQ(countLines(sources[0], "ODBCSTR(DSN=a;UID=b;)"), 1) << text;
    EXPECT_EQ(countLines(sources[0], "USERID(loader)"), 1) << text;
    EXPECT_EQ(countLines(instances(tagLines(), "RZTAGENT").at(0), "AGTUSRID(agent)"), 1) << text;
}

// The switch decides, not the text: S1 has a string stored but gets no line, S2 has an empty one
// and still gets "ODBCSTR()". S3 shows the parentheses of a value written in quotes.
TEST_F(ExportSource, ODBCSTRIsWrittenWithUSEODBCYAndThenAlsoEmpty) {
    const struct {
        const char* name;
        int use;
        const char* stored;
        const char* line;  // null: none
    } cases[] = {
        {"S1", 0, "DSN=a", nullptr},
        {"S2", 1, "", "ODBCSTR()"},
        {"S3", 1, "DSN=(local)", "ODBCSTR(DSN='('local')')"},
    };
    Lines file, names;
    // Both lists are built in the order of the cases. The checks below pair sources[i] with
    // cases[i], so they depend on the export keeping the order of the names.
    for (const auto& c : cases) file = joined({file, sourceTags(c.name)}), names.push_back(c.name);
    ASSERT_EQ(importTags(tagText(file)), 0) << importLog();
    for (const auto& c : cases)
        changeSource(c.name, [&](InformationResource& s) {
            ASSERT_EQ(s.setUseODBCConnectString(c.use), 0);
            ASSERT_EQ(s.setODBCConnectString(c.stored), 0);
        });
    ASSERT_EQ(exportSources(names), 0);
    const std::vector<Lines> sources = instances(tagLines(), "DATABASE");
    // Must stop the test on a mismatch, because the loop indexes cases with the position in
    // sources.
    ASSERT_EQ(sources.size(), std::size(cases));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(startingWith(sources[i], "ODBCSTR("), cases[i].line ? 1 : 0);
        if (cases[i].line) {
            EXPECT_EQ(countLines(sources[i], cases[i].line), 1);
        }
        EXPECT_EQ(countLines(sources[i], cases[i].use ? "USEODBC(Y)" : "USEODBC(N)"), 1);
        // These tags are expected once whatever the switch says. Since the match is at the start
        // of the line, "DBTYPE(" does not count the DBETYPE or WEBDBTYP lines.
        for (const char* always : {"DBTYPE(", "DBETYPE(", "ISWH(", "WSECFLAG(", "WSSLFLAG(", "CODEPAGE(", "WEBDBTYP("})
            EXPECT_EQ(startingWith(sources[i], always), 1) << always;
    }
}

TEST_F(ExportSource, AWarehouseTargetTakesTheGroupsThatWriteItAndASourceThoseThatReadIt) {
    ASSERT_EQ(importTags(tagText(
                  joined({sourceTags("T1", {"ISWH(Y)"}), sourceTags("S1"), objectTags("RZTSCGRP", {"NAME(Writers)"}),
                          objectTags("RZTSCGRP", {"NAME(Readers)"})}))),
              0)
        << importLog();
    InformationResource target, source;
    SecurityGroup writers, readers;
    ASSERT_EQ(target.retrieve("T1"), 0);
    ASSERT_EQ(source.retrieve("S1"), 0);
    ASSERT_EQ(writers.retrieve("Writers"), 0);
    ASSERT_EQ(readers.retrieve("Readers"), 0);
    // Both groups are related to both databases, one as writer and one as reader. Only ISWH(Y) on
    // T1 can then account for the different group in each export.
    for (InformationResource* ir : {&target, &source}) {
        ASSERT_EQ(writers.addTargetIR(ir, 0), 0);
        ASSERT_EQ(readers.addSourceIR(ir), 0);
    }
    ASSERT_EQ(db.connection().commit(), 0);
    const struct {
        const char* source;
        const char* keys;
        const char* group;
    } cases[] = {{"T1", "NAME(T1) DBNAME(DBT1) ", "Writers"}, {"S1", "NAME(S1) DBNAME(DBS1) ", "Readers"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_EQ(exportSources({c.source}), 0);
        // Compares the whole list, so the other group turning up as well would fail too.
        EXPECT_EQ(groupNames(), Lines{"NAME(" + std::string(c.group) + ")"});
        const Lines lines = tagLines();
        const long long link = positionOf(lines, ":RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE) TARGETYPE(RZTSCGRP)");
        ASSERT_GE(link, 0);
        // The keys sit at fixed distances below the RELTYPE line, source at +2 and target at +3.
        // The blank that ends c.keys gives the expected "DBNAME(DBT1) )".
        EXPECT_EQ(lines.at(static_cast<std::size_t>(link) + 2), "    SOURCEKEY(" + std::string(c.keys) + ")");
        EXPECT_EQ(lines.at(static_cast<std::size_t>(link) + 3), "    TARGETKEY(NAME(" + std::string(c.group) + ") )");
        // The list is static and outlives a run, so it is cleared before the next source is
        // exported in the same test.
        Tag_ExpList::resetForTests();
    }
}

TEST_F(ExportSource, ASourceReachedAgainWritesNothingButItsComment) {
    ASSERT_EQ(importTags(tagText(joined({sourceTags("S1"), tableTags("S1", "dbo", "t1")}))), 0) << importLog();
    ASSERT_EQ(exportSources({"S1", "S1"}), 0);
    const Lines lines = tagLines();
    EXPECT_EQ(instances(lines, "DATABASE").size(), 1u);
    EXPECT_EQ(instances(lines, "TABLES").size(), 1u);
    // The comment comes once for each time the source is named, while the source and its table
    // above come once in all.
    EXPECT_EQ(countLines(lines, ":COMMENT. Exporting Database S1"), 2);
    // The second comment is followed by the next, not by any record.
    const long long second =
        positionOf(lines, ":COMMENT. Exporting Database S1",
                   static_cast<std::size_t>(positionOf(lines, ":COMMENT. Exporting Database S1")) + 1);
    EXPECT_EQ(lines.at(static_cast<std::size_t>(second) + 1), ":COMMENT. Exporting Foreign Keys");
}

}  // namespace
