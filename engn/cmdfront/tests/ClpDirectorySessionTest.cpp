// The directory commands and the help as a person runs them: kvt in a
// kvtcmd window under a terminal of its own, the front end loaded from the
// install's lib/, the shipped catalogues, on a test instance whose directory
// files the session changes.
#include <gtest/gtest.h>

#include "ClpWindowSession.h"
#include "dirstore.h"

namespace {

using kvt::inst::DirectoryKind;
using kvt::inst::DirEntry;

class ClpDirectorySession : public clptest::WindowSessionTest {
protected:
    ClpDirectorySession() : WindowSessionTest("clpdirsession") {}
    size_t entries(const std::string& path, DirectoryKind kind) {
        std::vector<DirEntry> found;
        EXPECT_EQ(kvt::inst::scanDirectory(path, kind, found), 0) << path;
        return found.size();
    }
};

TEST_F(ClpDirectorySession, CatalogueListAndUncatalogueInOneSession) {
    zqtest::PtySession window = session(
        "CATALOG TCPIP NODE n1 REMOTE h SERVER 50000\n"
        "CATALOG DATABASE d1 AS a1 AT NODE n1 WITH \"c\"\n"
        "CATALOG DCS DATABASE d1 AS t1\n"
        "LIST NODE DIRECTORY SHOW DETAIL\n"
        "LIST DATABASE DIRECTORY\n"
        "LIST DCS DIRECTORY\n"
        "UNCATALOG DCS DATABASE d1\n"
        "UNCATALOG DATABASE a1\n"
        "UNCATALOG NODE n1\n"
        "? CATALOG TCPIP NODE\n");
    ASSERT_TRUE(window.expect("rc=0")) << window.screen();
    const std::string& s = window.screen();
    for (const char* shown : {"The CATALOG TCPIP NODE command completed successfully.", "= N1", "= h", "= 50000",
                              "= A1", "= D1", "= c", "= t1", "= 0x0100", "The UNCATALOG NODE command completed",
                              "CATALOG [ADMIN] TCPIP NODE node REMOTE host SERVER service",
                              "The help above is for \"? CATALOG TCPIP NODE\"."})
        EXPECT_NE(s.find(shown), std::string::npos) << shown << "\n" << s;
    // DIR_CACHE is on by default: each change of a directory tells the user.
    EXPECT_NE(s.find("The directories may be cached"), std::string::npos) << s;
    EXPECT_EQ(entries(m_install.layout().nodeDirectory(), DirectoryKind::Node), 0u);
    EXPECT_EQ(entries(m_install.layout().databaseDirectory(), DirectoryKind::Database), 0u);
    EXPECT_EQ(entries(m_install.layout().dcsDirectory(), DirectoryKind::Dcs), 0u);
    window.enter();
    EXPECT_EQ(window.wait(), 0);
}

}  // namespace
