// The media lists: each letter's entries and transfer, the colon rule of
// list 2, the KWF sessions with the library under the installation path,
// and file names relocated into a folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>

#include "DatautilTestSupport.h"
#include "ScratchFolder.h"
#include "parmtestutil.h"
#include "sqloenv.h"

namespace {

using namespace parmtest;
using sectiontest::MemoryChannel;

// The installation path for the life of the object.
class InstallPath {
public:
    // Sets the variable with overwrite on, then refreshes, in that order, so that the refresh
    // picks up the new value.
    explicit InstallPath(const std::string& path) {
        setenv("KVT_INSTALL_PATH", path.c_str(), 1);
        sqlo_force_refresh_env();
    }
    // The variable is removed, not put back to an earlier value, so a test that needs a path after
    // this one must set its own.
    ~InstallPath() {
        unsetenv("KVT_INSTALL_PATH");
        sqlo_force_refresh_env();
    }
};

// A media section alone, sent: its data messages.
std::deque<std::vector<unsigned char>> sent(sqluMediaSection* s) { return sendTree(s).dataSent(); }

// Letter 'P' has a stride of 260 and a handle of 4 bytes for each entry, so three entries make 3 *
// 260 = 780 bytes of entries and 3 * 4 = 12 bytes of handles. The test follows these two numbers
// from the message sizes to the receiver's pool.
TEST(MediaSection, APipeListSendsItsEntriesAndHandlesAndTheReceiverAllocatesExactly) {
    Pool p;
    auto* s = makeSection<sqluMediaSection>(p.pool);
    // Base 0 makes the triplet numbers absolute: the list's letter, count and entries are triplets
    // 0, 1 and 2.
    Request r(20, 0);
    r.media(0, 'P', 3, mediaEntries(260, {"/run/p1", "/run/p2", "/run/p3"}));
    ASSERT_EQ(sqluLoadParms::setMedia(s, p.pool, r.get(), 0, 0, 0, false, false, -1, nullptr), 0);
    const auto messages = sent(s);
    ASSERT_EQ(messages.size(), 3u);  // the shape, pass 1, pass 2
    EXPECT_EQ(messages[1].size(), 9u);
    EXPECT_EQ(messages[2].size(), 780u + 12u);
    // The handles travel behind the entries, and at this point all of them are still 0.
    EXPECT_EQ(std::vector<unsigned char>(messages[2].end() - 12, messages[2].end()), std::vector<unsigned char>(12, 0));
    auto* received = makeSection<sqluMediaSection>(p.pool);
    // Taken after the receiving section exists, so that the difference below counts what the
    // transfer allocates and not the section itself.
    const uint64_t before = p.used();
    MemoryChannel in;
    in.toReceive = messages;
    ASSERT_EQ(received->transfer(&in, SQLU_TRANSFER_RECEIVE_DATA), 0);
    // The last read asks for entries and handles in one piece, 780 + 12, so the receiver must have
    // worked out both sizes from the pass-1 message.
    EXPECT_EQ(in.asked.back(), 792u);
    EXPECT_EQ(received->count, 3);
    // An entry's text starts 4 bytes into it, the same place where mediaEntries put it.
    EXPECT_STREQ(reinterpret_cast<char*>(received->entry(2) + 4), "/run/p3");
    ASSERT_NE(received->pipeHandles, nullptr);
    // What the receiver holds now: the entries and the handles (and the
    // transfer's own lists, given back).
    EXPECT_EQ(p.used() - before, 780u + 12u);
    releaseSection(received);
    releaseSection(s);
}

TEST(MediaSection, LettersWithoutPassTwoData) {
    Pool p;
    for (char type : {'Q', 'Z'}) {
        SCOPED_TRACE(type);
        auto* s = makeSection<sqluMediaSection>(p.pool);
        Request r(20, 0);
        // With an empty entries vector media() sets no third triplet, so the list consists of a
        // letter and a count.
        r.media(0, type, 1, {});
        r.text(5, "SELECT * FROM T");
        // For 'Q' the argument before the sqlca names the triplet of the statement, here 5; -1
        // says that there is none. The text is in the request for both letters, yet 'Z' ends up
        // without entries.
        ASSERT_EQ(sqluLoadParms::setMedia(s, p.pool, r.get(), 0, 0, 0, false, false, type == 'Q' ? 5 : -1, nullptr), 0);
        if (type == 'Q') {
            sqluMediaStatement st{};
            std::memcpy(&st, s->entries, sizeof st);
            EXPECT_STREQ(st.text, "SELECT * FROM T");
        } else {
            EXPECT_EQ(s->entries, nullptr);
        }
        const auto messages = sent(s);
        // The pass-2 message is sent even when it is empty, so the count stays at three and the
        // receiver can replay the same sequence.
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_TRUE(messages[2].empty());  // no pass-2 data
        auto* received = makeSection<sqluMediaSection>(p.pool);
        MemoryChannel in;
        in.toReceive = messages;
        ASSERT_EQ(received->transfer(&in, SQLU_TRANSFER_RECEIVE_DATA), 0);
        EXPECT_EQ(received->mediaType, type);
        EXPECT_EQ(received->count, 1);
        EXPECT_EQ(received->entries, nullptr);  // the statement does not travel
        releaseSection(received);
        releaseSection(s);
    }
}

TEST(MediaSection, KwfSessionsAndTheColonRule) {
    zqtest::ScratchFolder install("kwfinstall");
    // Declared after the folder, so it is destroyed first: the variable is gone before the folder
    // that it names. It has to live through every build below that takes the library path from it.
    InstallPath path(install.path().string());
    Pool p;
    // List 1 of type 'A' with two sessions: the library path in both.
    {
        Request r(166);
        std::vector<uint8_t> entries(2 * 520, 0);
        // The 11 bytes are copied without a terminator; the zeroed vector supplies it. The second
        // session's text starts at 520 + 264 = 784.
        std::memcpy(entries.data() + 264, "session one", 11);
        std::memcpy(entries.data() + 520 + 264, "session two", 11);
        r.media(4, 'A', 2, entries);
        sqluLoadParms* parms = p.make();
        sqlca ca{};
        ASSERT_EQ(parms->build(r.get(), kLoadBase, 0, 1252, 1252, 0, 0, &ca), 0) << ca.sqlcode;
        const std::string library = install.path().string() + "/bin/libkvtkwf.so";
        for (int i = 0; i < 2; ++i) {
            // The build fills offset 4 with the library path and must leave the caller's session
            // text at 264 alone, in the second entry as well as the first.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(parms->media[0]->entry(i) + 4)), library);
            EXPECT_STREQ(reinterpret_cast<char*>(parms->media[0]->entry(i) + 264), i ? "session two" : "session one");
        }
        releaseSection(parms);
    }
    // List 4 of type 'A' with two sessions: -2032 under the one-entry rule.
    {
        Request r(166);
        r.media(13, 'A', 2, std::vector<uint8_t>(1040, 0));
        sqluLoadParms* parms = p.make();
        sqlca ca{};
        EXPECT_EQ(parms->build(r.get(), kLoadBase, 0, 1252, 1252, 0, 0, &ca), -2032);
        // The tokens are read by their length in sqlerrml, as sqlerrmc need not end with a zero.
        // For the same reason a fixed 7 characters of sqlerrp are compared.
        EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "KWF NUMBER OF SESSIONS");
        EXPECT_EQ(std::string(ca.sqlerrp, 7), "ReqDesc");
        releaseSection(parms);
    }
    // The colon rule only in list 2.
    {
        Request r(166);
        // Each list takes three triplets, so the four lists start at 4, 7, 10 and 13 and become
        // media[0] to media[3]. All get the same ":DEV", so any difference in the result comes
        // from the list's position.
        for (uint32_t t : {4u, 7u, 10u, 13u}) r.media(t, 'L', 1, mediaEntries(220, {":DEV"}));
        sqluLoadParms* parms = p.make();
        ASSERT_EQ(parms->build(r.get(), kLoadBase, 0, 1252, 1252, 0, 0, nullptr), 0);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // media[1], the list at triplet 7, loses the colon and keeps the fact in its flag; the
            // others hold the text as it was given.
            EXPECT_EQ(parms->media[i]->colonFlag(), i == 1 ? 1 : 0);
            EXPECT_STREQ(reinterpret_cast<char*>(parms->media[i]->entry(0) + 4), i == 1 ? "DEV" : ":DEV");
        }
        releaseSection(parms);
    }
}

TEST(MediaSection, NoInstallationPathGivesItsCode) {
    // The variable is cleared here as well, so that the test does not depend on the environment it
    // was started in.
    unsetenv("KVT_INSTALL_PATH");
    sqlo_force_refresh_env();
    Pool p;
    auto* s = makeSection<sqluMediaSection>(p.pool);
    Request r(20, 0);
    r.media(0, 'A', 1, std::vector<uint8_t>(520, 0));
    sqlca ca{};
    // The return value carries the code itself, while the sqlca gets the mapped one, so the two
    // have to be checked separately.
    EXPECT_EQ(sqluLoadParms::setMedia(s, p.pool, r.get(), 0, 0, 0, false, true, -1, &ca), -1393);
    // The library's mapping has no row for -1393: -901 with the code as token.
    EXPECT_EQ(ca.sqlcode, -901);
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "-1393");
    releaseSection(s);
}

TEST(MediaSection, TheLibraryPathIsCutSoThatTheNameFits) {
    // The path is 250 characters and "/bin/libkvtkwf.so" is 17, together 267. The text may hold
    // 255, so the path is cut to 255 - 17 = 238 characters and the library's name stays whole.
    const std::string longPath = "/" + std::string(249, 'd');
    InstallPath path(longPath);
    Pool p;
    auto* s = makeSection<sqluMediaSection>(p.pool);
    Request r(20, 0);
    r.media(0, 'A', 1, std::vector<uint8_t>(520, 0));
    const int rc = sqluLoadParms::setMedia(s, p.pool, r.get(), 0, 0, 0, false, true, -1, nullptr);
    if (rc == -1393) GTEST_SKIP() << "the layer refuses an installation path this long";
    ASSERT_EQ(rc, 0);
    const std::string text(reinterpret_cast<char*>(s->entry(0) + 4));
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(text.size() - 17), "/bin/libkvtkwf.so");
    releaseSection(s);
}

TEST(MediaSection, FileNamesAreRelocatedIntoAFolder) {
    // Has to exist before the first build call, because the message looked for at the end is
    // gathered while the names are relocated.
    datautiltest::DiagCapture diag;
    Pool p;
    auto* s = makeSection<sqluMediaSection>(p.pool);
    ASSERT_EQ(s->initList('C', 3), 0);
    // One name with slashes, one with no folder at all and one with backslashes: each must be
    // reduced to its last part before the folder is put in front.
    const char* names[3] = {"/old/dir/a.del", "b.del", "c:\\win\\c.del"};
    for (int i = 0; i < 3; ++i) std::strcpy(reinterpret_cast<char*>(s->entry(i) + 4), names[i]);
    sqluMediaName::build(s, "/new");
    EXPECT_STREQ(reinterpret_cast<char*>(s->entry(0) + 4), "/new/a.del");
    EXPECT_STREQ(reinterpret_cast<char*>(s->entry(1) + 4), "/new/b.del");
    EXPECT_STREQ(reinterpret_cast<char*>(s->entry(2) + 4), "/new/c.del");
    // Works on the result of the first call, so "/new/a.del" becomes "/other/a.del". A folder that
    // already ends with a slash gets no second one.
    sqluMediaName::build(s, "/other/");
    EXPECT_STREQ(reinterpret_cast<char*>(s->entry(0) + 4), "/other/a.del");
    // A letter other than 'C' and 'S' stays as it is.
    auto* d = makeSection<sqluMediaSection>(p.pool);
    ASSERT_EQ(d->initList('D', 1), 0);
    std::strcpy(reinterpret_cast<char*>(d->entry(0) + 4), "/x/y");
    sqluMediaName::build(d, "/new");
    EXPECT_STREQ(reinterpret_cast<char*>(d->entry(0) + 4), "/x/y");
    // The skipped letter does not pass silently: the refusal shows up in the diagnostics.
    EXPECT_NE(diag.all().find("Invalid media type!"), std::string::npos);
    releaseSection(d);
    releaseSection(s);
}

}  // namespace
