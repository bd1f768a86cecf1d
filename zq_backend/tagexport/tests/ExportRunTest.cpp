// The export run's failures: an empty or unreadable control file, a name no
// definition has, a definition without its exporter, and results other than
// 0 that exporters and passes return, a list read failing for real among
// them. Each ends the run with the failure lines and the footer in the tag
// file after what was written before.
#include <gtest/gtest.h>

#include "AgentSite.h"
#include "InformationResource.h"
#include "exportcodes.h"
#include "exportruntesting.h"

namespace {

using namespace exportruntest;

class ExportRun : public ExportRunTest {};

// What a run wrote: the header, the failure lines of rc and the footer.
void expectOnlyFailure(const Lines& all, const ZQRC& rc, const Lines& failure) {
    ASSERT_EQ(all.size(), 8u + 3u + 4u);
    EXPECT_EQ(all[0], ":DISKCNTL.SEQUENCE( 1,-)");
    EXPECT_EQ(Lines(all.begin() + 8, all.begin() + 11), failure) << rc.GetCode();
    EXPECT_TRUE(all[12].starts_with(":COMMENT. End of Tag file: "));
}

TEST_F(ExportRun, AnEmptyOrUnreadableControlFileFailsAfterTheHeader) {
    const ZQRC empty = exportLines({});
    EXPECT_EQ(empty.GetCode(), tagx::kControlFileEmpty);
    EXPECT_EQ(empty.GetDomain(), ZQRC::WhsImport);
    EXPECT_EQ(empty.GetMethodName().toAscii(), std::string("export_tagfile"));
    EXPECT_EQ(empty.GetExecutableName().toAscii(), std::string("TAGXPORT"));
    expectOnlyFailure(tagLines(), empty, failureLines(empty, messageOf(empty)));

    folder.folder("folder.lst");
    const ExportRequest request{.controlFile = folder.file("folder.lst"),
                                .database = "CTLDB",
                                .feedbackFile = "",
                                .options = {},
                                .prefixes = {.method = kMethodLine, .message = kMessageLine, .code = kCodeLine}};
    const ZQRC unreadable = export_tagfile(request);
    EXPECT_EQ(unreadable.GetCode(), tagx::kControlFileRead);
    expectOnlyFailure(tagLines("folder.tag"), unreadable, failureLines(unreadable, messageOf(unreadable)));
}

TEST_F(ExportRun, AnUnknownNameEndsTheRunAfterWhatWasWritten) {
    source("S1");
    testing::internal::CaptureStdout();
    const ZQRC rc = exportLines({"<IR>", "S1", "<PROC>", "NOSUCH", "<IR>", "S1"}, recordingExporters());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(rc, 0);
    EXPECT_TRUE(DIRBase::isNotFound(rc)) << rc.GetCode();
    const Lines failure = failureLines(rc, messageOf(rc));
    Lines expected = {":COMMENT. Start IR export", ":COMMENT. Exporting Database S1", ":COMMENT. source S1",
                      ":COMMENT. Start Process export", ":COMMENT. Exporting Process NOSUCH"};
    expected.insert(expected.end(), failure.begin(), failure.end());
    EXPECT_EQ(sectionLines(), expected);
    EXPECT_EQ(out, joined(failure));
}

TEST_F(ExportRun, ADefinitionWithoutItsExporterFailsWith13104) {
    source("S1");
    ExportTable withoutSources = recordingExporters();
    withoutSources.source = nullptr;
    const ZQRC rc = exportLines({"<IR>", "S1"}, withoutSources);
    EXPECT_EQ(rc.GetCode(), tagx::kNoExporter);
    EXPECT_EQ(rc.token(0).toAscii(), std::string("source"));
    EXPECT_EQ(rc.token(1).toAscii(), std::string("S1"));
    EXPECT_NE(messageOf(rc).find("source S1"), std::string::npos) << messageOf(rc);
}

TEST_F(ExportRun, NamesAreLookedUpAsTheyStand) {
    source("S1");
    for (const char* name : {"S1' OR '1'='1", "s1", "S1 "}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(DIRBase::isNotFound(exportLines({"<IR>", name}, recordingExporters())));
    }
    EXPECT_EQ(exportLines({"<IR>", "S1"}, recordingExporters()), 0);
}

// A source exporter that reads the source's agent sites, as the source
// export does: no site (3142) is the end of the walk, anything else its
// result.
ZQRC readSites(Tag_File&, InformationResource& ir) {
    AgentSite site;
    DIRId id = ir.getDIRId();
    const ZQRC rc = site.listFirstBySrc(id);
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

ZQRC failingPass(Tag_File&) { return ZQRC(2012, -803, ZQRC::WhsQMD); }
ZQRC failingCascades(Tag_File&, const ExportOptions&) { return ZQRC(3104, 0, ZQRC::WhsQMD); }

TEST_F(ExportRun, AResultOtherThan0FromAnExporterOrAPassEndsTheRun) {
    source("S1");
    ExportTable sites = recordingExporters();
    sites.source = readSites;
    ASSERT_EQ(exportLines({"<IR>", "S1"}, sites), 0) << "a source without sites";

    ExportTable foreignKeys = recordingExporters();
    foreignKeys.foreignKeys = failingPass;
    ExportTable cascades = recordingExporters();
    cascades.cascades = failingCascades;
    const struct {
        const char* name;
        const ExportTable& table;
        int code;
        const char* lastWritten;
    } cases[] = {
        {"the foreign-key pass", foreignKeys, 2012, ":COMMENT. Exporting Foreign Keys"},
        {"the cascade pass", cascades, 3104, ":COMMENT. source S1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZQRC rc = exportLines({"<IR>", "S1"}, c.table);
        EXPECT_EQ(rc.GetCode(), c.code);
        const Lines lines = sectionLines();
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[lines.size() - 4], c.lastWritten);
        EXPECT_EQ(Lines(lines.end() - 3, lines.end()), failureLines(rc, messageOf(rc)));
        EXPECT_NE(feedback().find(":RC." + std::to_string(c.code) + "/"), std::string::npos) << feedback();
    }

    // The agent sites' table gone: the list read fails for real.
    dropTable("AgentSite");
    const ZQRC rc = exportLines({"<IR>", "S1"}, sites);
    ASSERT_NE(rc, 0);
    EXPECT_FALSE(DIRBase::isNotFound(rc));
    const Lines lines = sectionLines();
    ASSERT_EQ(lines.size(), 2u + 3u);
    EXPECT_EQ(lines[1], ":COMMENT. Exporting Database S1");
    EXPECT_NE(feedback().find(":MESSAGE."), std::string::npos) << feedback();
}

}  // namespace
