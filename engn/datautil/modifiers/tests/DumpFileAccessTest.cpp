// How the dump file of rejected rows is opened, and who may read it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "modtestutil.h"
#include "DatautilTestSupport.h"
#include "ScratchFolder.h"
#include "sqlofile.h"
#include "sqluint.h"

namespace {

// Opens the dump file as the load does, with what the rule gives.
int openDumpFile(const std::string& path, uint32_t flags, uint32_t mode) {
    // The handle starts at -1, so it is closed only when the open stored one, whatever the return
    // code says.
    SQLO_FHANDLE h = -1;
    const int rc = sqloopenp(path.c_str(), flags, mode, &h);
    if (h != -1) (void)sqloclose(h);
    return rc;
}

// The SELECT privilege matters only together with DUMPFILEACCESSALL: without the keyword the mode
// is 0600 either way, with it the result is 0644 or a refusal.
TEST(DumpFileAccess, OwnerOnlyUnlessAllowedAndPermitted) {
    zqtest::ScratchFolder scratch("dumpaccess");
    const struct {
        const char* text;
        int32_t hasSelect, rc;
        mode_t mode;
    } cases[] = {{"DUMPFILE=x", 1, 0, 0600}, {"DUMPFILE=x", 0, 0, 0600},
                 {"DUMPFILE=x DUMPFILEACCESSALL", 1, 0, 0644}, {"DUMPFILE=x DUMPFILEACCESSALL", 0, -3526, 0}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " select " + std::to_string(c.hasSelect));
        const ModParse p = parseModifiers(c.text, '1', 4096, 1);
        // The refused case parses without error as well; the privilege is judged only by the call
        // below.
        ASSERT_EQ(p.rc, 0);
        // Both start at a value that the rule does not give, so a refusal that wrote to them would
        // show.
        uint32_t flags = 7, mode = 7;
        sqlca ca{};
        // The capture has to exist before the call whose entries it collects.
        datautiltest::DiagCapture diag;
        EXPECT_EQ(sqluCheckDumpFileAccess(&p.o, c.hasSelect, &flags, &mode, &ca), c.rc);
        if (c.rc) {
            const auto entries = diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG);
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_NE(entries[0].body.find("DUMPFILEACCESSALL set when user does not have SELECT Priviledges 1,"),
                      std::string::npos)
                << entries[0].body;
            EXPECT_NE(entries[0].body.find("Detected in file: sqluFileTMod, line 1024"), std::string::npos);
            EXPECT_EQ(ca.sqlcode, -3526);
            EXPECT_EQ(sqlcaTokens(ca), (std::vector<std::string>{"DUMPFILEACCESSALL", "10"}));
            EXPECT_EQ(flags, 7u);  // the outs are left alone
            continue;
        }
        EXPECT_EQ(flags, 62u);
        // A new name for each case, because the mode takes effect only when a file is created.
        const std::string path = scratch.file("dump" + std::to_string(n++));
        // The process's mask would hide a mode that is too wide: 0666 under a mask of 022 also
        // ends as 0644. It is cleared for the open only and put back at once.
        const mode_t old = umask(0);
        EXPECT_EQ(openDumpFile(path, flags, mode), 0);
        umask(old);
        struct stat st{};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
    }
}

TEST(DumpFileAccess, APlantedLinkIsNotFollowed) {
    zqtest::ScratchFolder scratch("dumplink");
    // The target is never created, so the link dangles, and an open that followed it with creation
    // would make the file appear there.
    const std::string target = scratch.file("elsewhere"), link = scratch.file("dump");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const ModParse p = parseModifiers("DUMPFILE=x", '1');
    uint32_t flags = 0, mode = 0;
    sqlca ca{};
    ASSERT_EQ(sqluCheckDumpFileAccess(&p.o, 0, &flags, &mode, &ca), 0);
    // A failed open is not enough on its own; the check after it shows that nothing was created
    // through the link either.
    EXPECT_NE(openDumpFile(link, flags, mode), 0);
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
