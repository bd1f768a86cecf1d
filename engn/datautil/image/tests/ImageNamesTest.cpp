// Image file names, the history's locations and the restore's search over
// real folders (`ctest -R ImageNames`).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "ScratchFolder.h"
#include "imagenames.h"
#include "kvtnumbers.h"
#include "sqlu.h"

namespace {

namespace fs = std::filesystem;

// Checks how image paths are built, how the restore finds images below a target folder, and how
// the history's location text is made. built wraps the path builder with one fixed identity and
// turns a refusal into text, so that results compare as strings. The search tests first create
// files with image(), then call search(), which resets the request block, and then read the slots
// and the prefix that the search left in it. The location tests fill an agent block in SetUp and
// compare the location made from it with a path spelled out by hand.
std::string built(const char* target, int levels, int sequence = 2) {
    char out[512];
    if (sqluBuildImagePath(target, "SAMPLE", 0, "kvtinst1", 0, 0, "20261228104500", sequence, levels, out, sizeof out))
        return "(refused)";
    return out;
}

TEST(ImageNames, TheTreeLevelByLevel) {
    // Entry n is what level n adds to the path. Levels 5 and 6 share one file name, so the full
    // tree gives /backups/SAMPLE.0/kvtinst1/NODE0000/CATN0000/20261228/104500.002.
    const char* tail[] = {"/SAMPLE.0", "/kvtinst1", "/NODE0000", "/CATN0000", "/20261228", "/104500.", "002"};
    std::string expected = "/backups";
    for (int level = 0; level <= 6; ++level) {
        // The expected path grows from level to level, so the levels have to run upwards without a
        // gap.
        expected += tail[level];
        EXPECT_EQ(built("/backups", level), expected) << level;
        EXPECT_EQ(built("/backups/", level), expected) << "a trailing separator, level " << level;
        EXPECT_EQ(built("/backups\\", level), expected) << level;
    }
    // The sequence is written as three digits, and both 0 and 1000 fall outside 1 to 999.
    EXPECT_EQ(built("/backups", 6, 0), "(refused)");
    EXPECT_EQ(built("/backups", 6, 1000), "(refused)");
    // Level 6 completes the file name, so there is nothing a seventh level could add.
    EXPECT_EQ(built("/backups", 7), "(refused)");
    // Ten bytes hold "/backups" and its end, but nothing of the tree. Shorter names do not help in
    // the second call: "/b/S.3/i" is 8 characters, and the node's folder already goes past the
    // end.
    char small[10];
    EXPECT_EQ(sqluBuildImagePath("/backups", "SAMPLE", 0, "i", 0, 0, "20261228104500", 1, 6, small, sizeof small), -1);
    EXPECT_EQ(sqluBuildImagePath("/b", "S", 3, "i", 12, 3, "2026", 1, 4, small, sizeof small), -1);
}

// GoogleTest makes a new fixture object for every test, so each one starts with its own folder and
// sees no images of another.
class ImageNamesSearch : public testing::Test {
protected:
    // An image file below the target: <alias>.<type>/<instance>/NODE/CATN/<date>/<time>.<n>.
    void image(const std::string& relative) {
        const fs::path p = fs::path(folder_.path()) / relative;
        // Folders that exist already are no error here, so several sessions can share one day's
        // folder.
        fs::create_directories(p.parent_path());
        folder_.write(relative, "image");
    }
    // Gives the path down to the catalog node, with a slash at its end. The caller appends the
    // date and the file name, and node and catalog node are 0.
    std::string under(const char* a = "SAMPLE.0", const char* i = "kvtinst1") {
        return std::string(a) + "/" + i + "/NODE0000/CATN0000/";
    }
    // An empty target stands for the scratch folder and not for an empty path.
    int32_t search(const char* stamp, const char* alias = "SAMPLE", const std::string& target = "") {
        // Starting from a cleared block keeps the slots, count and prefix of an earlier search out
        // of this one. Several tests search more than once.
        b_ = sqlumciblkh{};
        std::snprintf(b_.targetPath, sizeof b_.targetPath, "%s", target.empty() ? folder_.path().c_str() : target.c_str());
        std::snprintf(b_.alias, sizeof b_.alias, "%s", alias);
        std::snprintf(b_.searchTimestamp, sizeof b_.searchTimestamp, "%s", stamp);
        b_.deviceType = 'D';
        return sqluMatchBackupFile1(&b_);
    }
    // Copies the slots up to and including the first -1, so a comparison checks the end mark too.
    // Without a mark it ends with the array.
    std::vector<int> slots() const {
        std::vector<int> out;
        for (int32_t s : b_.sequenceSlots) {
            out.push_back(s);
            if (s == -1) break;
        }
        return out;
    }
    zqtest::ScratchFolder folder_{"imagesearch"};
    sqlumciblkh b_;
};

TEST_F(ImageNamesSearch, SessionsAreFoundInAscendingOrder) {
    // The files are created out of order on purpose, so that the order of creation cannot pass for
    // the ascending order expected.
    for (const char* n : {"001", "003", "002"}) image(under() + "20261228/104500." + n);
    ASSERT_EQ(search("20261228104500"), 0) << std::hex << b_.savedSystemCode;
    EXPECT_EQ(slots(), (std::vector<int>{1, 2, 3, -1}));
    EXPECT_EQ(b_.sessionCount, 3);
    // The prefix ends with the time, before the dot and the session number. It is the part that
    // all sessions of the image share.
    EXPECT_EQ(std::string(b_.foundPrefix), folder_.path().string() + "/" + under() + "20261228/104500");
    // A target given with a trailing separator finds the same.
    ASSERT_EQ(search("20261228104500", "SAMPLE", folder_.path().string() + "/"), 0);
    EXPECT_EQ(std::string(b_.foundPrefix), folder_.path().string() + "/" + under() + "20261228/104500");
}

TEST_F(ImageNamesSearch, PartialStampsAndTwoImages) {
    image(under() + "20261228/104500.001");
    image(under() + "20261229/090000.001");
    struct Case {
        const char* stamp;
        int32_t code;
    } cases[] = {
        {"20261228", 0},           {"20261229", 0},      {"2026122809", SQLU_IMAGE_NOT_FOUND},
        {"", SQLU_IMAGE_AMBIGUOUS}, {"2026", SQLU_IMAGE_AMBIGUOUS}, {"20261230", SQLU_IMAGE_NOT_FOUND},
        {"2026x228", SQLU_IMAGE_NOT_FOUND}, {"2026122*", SQLU_IMAGE_NOT_FOUND},
    };
    // A stamp matches by its leading digits. "2026122809" finds nothing, since the image of the
    // 28th is from 10:45 and the one from 09:00 is of the 29th. "2026" and the empty stamp fit
    // both images and are ambiguous. An x or a star is no digit and matches nothing.
    for (const Case& c : cases) EXPECT_EQ(search(c.stamp), c.code) << '"' << c.stamp << '"';
}

TEST_F(ImageNamesSearch, AnEmptyStampFindsTheOnlyImageOfTheNode) {
    image(under() + "20261228/104500.001");
    // Swaps the eight characters of the node's folder, which puts a second image under NODE0001.
    // The request names no node, and this image must not make the search ambiguous.
    image(under("SAMPLE.0", "kvtinst1").replace(under().find("NODE0000"), 8, "NODE0001") + "20261228/110000.001");
    EXPECT_EQ(search(""), 0);
    EXPECT_EQ(slots(), (std::vector<int>{1, -1}));
}

TEST_F(ImageNamesSearch, NamesOutsideTheRulesAreIgnored) {
    // The one name that keeps to the rules. It has session 2, so if a file with number 1 or the
    // folder with number 5 were accepted, it would show in the slots.
    image(under() + "20261228/104500.002");
    image(under() + "20261228/104500.0001");   // four digits
    image(under() + "20261228/10450a.001");    // a non-digit in the time
    image(under() + "20261228/104500.000");    // no session 0
    image(under("SAMPLE.4") + "20261228/104500.001");   // backup type 4
    image(under("SAMPLE.x0") + "20261228/104500.001");
    image(under() + "2026122/104500.001");     // seven date digits
    fs::create_directories(folder_.path() / under() / "20261228" / "104500.005");  // a folder, not a file
    ASSERT_EQ(search(""), 0);
    EXPECT_EQ(slots(), (std::vector<int>{2, -1}));
}

TEST_F(ImageNamesSearch, PatternCharactersOfTheRequestMatchOnlyThemselves) {
    image(under() + "20261228/104500.001");
    EXPECT_EQ(search("", "SAM*"), SQLU_IMAGE_NOT_FOUND);
    EXPECT_EQ(search("", "SAMPL?"), SQLU_IMAGE_NOT_FOUND);
    EXPECT_EQ(search("", "[S]AMPLE"), SQLU_IMAGE_NOT_FOUND);
    // Now a folder exists whose name really contains the star. It lies beside SAMPLE.0 with the
    // same date and time, so the prefix is what tells which of the two was found.
    image(under("SAM*.0") + "20261228/104500.001");
    EXPECT_EQ(search("", "SAM*"), 0);
    EXPECT_EQ(b_.foundPrefix, folder_.path().string() + "/" + under("SAM*.0") + "20261228/104500");
}

TEST_F(ImageNamesSearch, AnInstanceEndingInDotZeroChangesTheLevelOfItsEntryOnly) {
    // This image has no node and catalog folders between the instance and the date, unlike the one
    // below it.
    image("SAMPLE.0/inst.0/20261228/104500.001");
    // Stands in the full tree. If the shorter depth of inst.0 were kept for the entries after it,
    // this image could be missed, and the first search would then not be ambiguous.
    image(under("SAMPLE.0", "zinst") + "20261228/120000.001");
    EXPECT_EQ(search(""), SQLU_IMAGE_AMBIGUOUS) << "both instances' images are found";
    // The longer stamps tell the two apart: 10:45 belongs to inst.0 and 12:00 to zinst.
    EXPECT_EQ(search("202612281045"), 0);
    EXPECT_EQ(search("202612281200"), 0);
}

TEST_F(ImageNamesSearch, ListingFailuresHaveTheirCodes) {
    EXPECT_EQ(search("", "SAMPLE", folder_.file("missing")), SQLU_IMAGE_PATH_NOT_VALID);
    EXPECT_EQ(search(""), SQLU_IMAGE_NOT_FOUND);  // an empty target
    // The superuser may list a folder whatever its permission bits say, so the refusal can be
    // provoked only as another user.
    if (geteuid() != 0) {
        fs::create_directories(folder_.path() / "SAMPLE.0");
        fs::permissions(folder_.path() / "SAMPLE.0", fs::perms::none);
        // This check does not end the test when it fails, so the permissions are given back below
        // in either case and the folder can be removed.
        EXPECT_EQ(search(""), SQLU_IMAGE_ACCESS_DENIED);
        fs::permissions(folder_.path() / "SAMPLE.0", fs::perms::owner_all);
    }
}

TEST_F(ImageNamesSearch, ManyEntriesAreListedInBatches) {
    // The 35 folders lie on the alias level and belong to other aliases, while the 23 files below
    // lie on the last level. Both the skipping and the collecting thus run over long listings.
    for (int i = 0; i < 35; ++i) fs::create_directories(folder_.path() / ("OTHER" + std::to_string(i) + ".0"));
    for (int n = 1; n <= 23; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d", n);
        image(under() + "20261228/104500." + name);
    }
    ASSERT_EQ(search("20261228"), 0);
    EXPECT_EQ(b_.sessionCount, 23);
    // Session n lies in slot n - 1, so 23 sessions fill slots 0 to 22 and the end mark follows in
    // slot 23.
    EXPECT_EQ(b_.sequenceSlots[22], 23);
    EXPECT_EQ(b_.sequenceSlots[23], -1);
}

class ImageNamesLocation : public testing::Test {
protected:
    void SetUp() override {
        // The request and the identity differ in alias and type, REQDB.3 against SAMPLE.0, so the
        // first folder of a location shows which of them was used. Node 2 and catalog node 1
        // differ for the same reason.
        std::strcpy(agent_.requestAlias, "REQDB");
        agent_.requestBackupType = 3;
        std::strcpy(agent_.identity.alias, "SAMPLE");
        agent_.identity.backupType = 0;
        std::strcpy(agent_.identity.instance, "kvtinst1");
        agent_.identity.node = 2;
        agent_.identity.catalogNode = 1;
        std::strcpy(agent_.identity.timestamp, "20261228104500");
    }
    zqtest::ScratchFolder folder_{"imagelocation"};
    SQLU_BAGT_CB agent_;
    char location_[256] = {};
};

TEST_F(ImageNamesLocation, FoldersGetTheTreeAndFilesStayAsTheyAre) {
    const std::string dir = folder_.folder("target");
    // The argument before the agent chooses the source of alias and type: 1 takes the identity and
    // 0 the request. Instance, nodes and date come from the identity both times. The slash at the
    // end of the target is not doubled.
    ASSERT_EQ(sqluBuildBackupLocation(location_, (dir + "/").c_str(), 'L', 1, &agent_), 0);
    EXPECT_EQ(std::string(location_), dir + "/SAMPLE.0/kvtinst1/NODE0002/CATN0001/20261228");
    ASSERT_EQ(sqluBuildBackupLocation(location_, dir.c_str(), 'L', 0, &agent_), 0);
    EXPECT_EQ(std::string(location_), dir + "/REQDB.3/kvtinst1/NODE0002/CATN0001/20261228");
    const std::string file = folder_.write("plain", "x");
    ASSERT_EQ(sqluBuildBackupLocation(location_, file.c_str(), 'L', 1, &agent_), 0);
    EXPECT_EQ(std::string(location_), file);
    // A device is neither a folder nor a plain file, and it gets the tree as a folder does. Just
    // the text is made here.
    ASSERT_EQ(sqluBuildBackupLocation(location_, "/dev/null", 'L', 1, &agent_), 0);
    EXPECT_EQ(std::string(location_), "/dev/null/SAMPLE.0/kvtinst1/NODE0002/CATN0001/20261228");
    EXPECT_NE(sqluBuildBackupLocation(location_, folder_.file("missing").c_str(), 'L', 1, &agent_), 0);
}

TEST_F(ImageNamesLocation, ALocationPastItsLimitKeepsTheBarePath) {
    // The tree adds 37 characters and the date 8: a path of 209 characters
    // makes 254, one of 210 would reach 255 and stays bare.
    const std::string tree = "/SAMPLE.0/kvtinst1/NODE0002/CATN0001/20261228";
    for (size_t length : {209u, 210u}) {
        std::string deep = folder_.path().string() + "/" + std::to_string(length);
        while (deep.size() + 11 < length) deep += "/abcdefghij";
        // At this point deep is 1 to 11 characters short. From a base of 30 characters, sixteen
        // steps of 11 give 206, and "/xx" fills it up to 209. The base has to be shorter than the
        // wanted length, or the subtraction would wrap round.
        deep += "/" + std::string(length - deep.size() - 1, 'x');
        ASSERT_EQ(deep.size(), length);
        // The folder has to exist, because a missing target is refused before its length could
        // matter.
        fs::create_directories(deep);
        // Both lengths return 0: a location that does not fit is shortened to the path and is not
        // reported as an error.
        ASSERT_EQ(sqluBuildBackupLocation(location_, deep.c_str(), 'L', 1, &agent_), 0);
        EXPECT_EQ(std::string(location_), length == 209 ? deep + tree : deep) << length;
    }
}

TEST_F(ImageNamesLocation, VendorLibrariesAndTheSessionsOfAMediaList) {
    ASSERT_EQ(sqluBuildBackupLocation(location_, "", 'X', 1, &agent_), 0);
    EXPECT_STREQ(location_, "bin\\kvtxbsa.dll");
    ASSERT_EQ(sqluBuildBackupLocation(location_, "", 'A', 1, &agent_), 0);
    EXPECT_STREQ(location_, "bin\\kvtkwf.dll");
    std::strcpy(agent_.vendorLibrary[0], "libvendor1.so");
    ASSERT_EQ(sqluBuildBackupLocation(location_, "", 'O', 1, &agent_), 0);
    EXPECT_STREQ(location_, "libvendor1.so");
    // While the second entry was empty the first one was used. Once it is filled, it takes
    // precedence.
    std::strcpy(agent_.vendorLibrary[1], "libvendor2.so");
    ASSERT_EQ(sqluBuildBackupLocation(location_, "", 'O', 1, &agent_), 0);
    EXPECT_STREQ(location_, "libvendor2.so");

    const std::string dir = folder_.folder("session2");
    sqlu_location_entry paths[2] = {};
    // The first path stays empty, so taking the wrong session would show in the location.
    std::strcpy(paths[1].location_entry, dir.c_str());
    sqlu_media_list list{};
    list.media_type = 'L';
    list.sessions = 2;
    list.target.location = paths;
    // The device type comes from the table entry of the session and not from the list's media type
    // 'L'. Index 1 gives 'D', where index 0 would give 'T'.
    const sqluMediaTableEntry table[2] = {{'T'}, {'D'}};
    char deviceType = 0;
    ASSERT_EQ(sqluGetSessionLocation(&agent_, table, &list, 1, 1, &deviceType, location_), 0);
    EXPECT_EQ(deviceType, 'D');
    EXPECT_EQ(std::string(location_), dir + "/SAMPLE.0/kvtinst1/NODE0002/CATN0001/20261228");
}

}  // namespace
