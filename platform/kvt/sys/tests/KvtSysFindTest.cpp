// Paths and folders: splitting without cutting, making and removing
// folders, and the search in batches that never leaves its folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "ScratchFolder.h"
#include "kvtnumbers.h"
#include "sqlofolder.h"

namespace {

class KvtSysFindTest : public ::testing::Test {
protected:
    // Opening with "w" creates an empty file; the folder part of the name must already exist.
    void touch(const std::string& name) const { std::FILE* f = std::fopen(folder_.file(name).c_str(), "w"); std::fclose(f); }

    // Every name a search of `pattern` gives, in batches of `batch`.
    std::vector<std::string> search(const std::string& pattern, uint32_t mask, uint32_t batch, int32_t& first) const {
        std::vector<std::string> names;
        std::vector<SQLO_FIND_ENTRY> entries(batch);
        SQLO_FIND_HANDLE h = nullptr;
        // count works both ways: it goes in as the room in entries and comes back as the number
        // filled. That is why it is set to batch again before each further call.
        uint32_t count = batch;
        first = sqlofindf2(pattern.c_str(), mask, &h, entries.data(), &count);
        // A search that finds nothing returns here, without stepping or closing a handle.
        if (first != 0) return names;
        // rc starts at 0 because the first batch is already in entries from the opening call; the
        // loop stores it and only then asks for the next one.
        for (int rc = 0; rc == 0; rc = sqlofindn2(h, entries.data(), &count)) {
            EXPECT_LE(count, batch);
            for (uint32_t i = 0; i < count; ++i) names.emplace_back(entries[i].name);
            count = batch;
        }
        count = batch;
        // Asking again after the end must give the same answer, and the handle still has to be
        // closed.
        EXPECT_EQ(sqlofindn2(h, entries.data(), &count), SQLO_NO_MORE_FILES);
        EXPECT_EQ(sqlofindclose(h), 0);
        return names;
    }

    zqtest::ScratchFolder folder_{"kvtfind"};
};

TEST_F(KvtSysFindTest, APathSplitsIntoDriveFolderAndLastComponent) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The split is at the last separator of either kind, and the folder part keeps its separators
    // as written: "\bin\x/y" gives "\bin\x/" and "y". A path that ends in a separator has an empty
    // name, and one without any has an empty folder.
    for (Case c : {Case{"\\tmp\\load.msg", "\\tmp\\", "load.msg"}, Case{"/a/b/c", "/a/b/", "c"},
                   Case{"plain", "", "plain"}, Case{"/a/b/", "/a/b/", ""}, Case{"\\bin\\x/y", "\\bin\\x/", "y"}}) {
        // drive starts as "?" so that the empty string expected below proves it was written.
        char drive[SQLO_DRIVE_SIZE] = "?", folder[SQLO_FOLDER_SIZE], name[SQLO_NAME_SIZE];
        ASSERT_EQ(sqloppth(c.path, drive, folder, name), 0) << c.path;
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(folder, c.folder);
        EXPECT_STREQ(name, c.name);
    }
}

TEST_F(KvtSysFindTest, APartThatDoesNotFitIsRefusedNotCut) {
    char drive[SQLO_DRIVE_SIZE], folder[SQLO_FOLDER_SIZE] = "keep", name[SQLO_NAME_SIZE] = "keep";
    std::string longFolder = "/" + std::string(255, 'f') + "/x";       // folder part of 257 bytes
    std::string longName = "/tmp/" + std::string(255, 'n');            // name of 255 bytes
    EXPECT_EQ(sqloppth(longFolder.c_str(), drive, folder, name), SQLO_AREA_TOO_SMALL);
    EXPECT_EQ(sqloppth(longName.c_str(), drive, folder, name), SQLO_AREA_TOO_SMALL);
    // In the second call the folder part "/tmp/" would have fitted, yet it was not stored either:
    // nothing is written unless all parts fit.
    EXPECT_STREQ(folder, "keep");
    // This is a folder part of 1 + 253 + 1 = 255 bytes and a name of 254, which both still fit.
    std::string fitting = "/" + std::string(253, 'f') + "/" + std::string(254, 'n');
    EXPECT_EQ(sqloppth(fitting.c_str(), drive, folder, name), 0);
    char small[8];
    EXPECT_EQ(sqloqualifydir("/a/b/c/d/e", small, sizeof small), SQLO_AREA_TOO_SMALL);
}

TEST_F(KvtSysFindTest, FoldersAreMadeWithTheirParentsAndRemoved) {
    std::string deep = folder_.path().string() + "\\one\\two\\three";
    ASSERT_EQ(sqlomkdirp(deep.c_str(), 0), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder_.file("one/two/three")));
    // A folder that is already there is reported by a code of its own, so a caller can tell it
    // from a real failure.
    EXPECT_EQ(sqlomkdirp(deep.c_str(), 0), SQLO_ALREADY_EXISTS);
    touch("one/two/three/file");
    EXPECT_EQ(sqlormdir(folder_.file("one/two/three").c_str()), SQLO_FOLDER_NOT_EMPTY);
    EXPECT_EQ(sqlormdir(folder_.file("none").c_str()), SQLO_NOT_FOUND);
    // A link inside goes with the folder; what it leads to stays.
    touch("outside");
    std::filesystem::create_symlink(folder_.file("outside"), folder_.file("one/two/link"));
    // This link leads back to the scratch folder that contains "one". A removal that followed it
    // would delete "outside" and everything else there.
    std::filesystem::create_directory_symlink(folder_.path(), folder_.file("one/up"));
    ASSERT_EQ(sqlodeletedir(folder_.file("one").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder_.file("one")));
    EXPECT_TRUE(std::filesystem::exists(folder_.file("outside")));
}

TEST_F(KvtSysFindTest, AFolderIsQualifiedWithoutDotParts) {
    char out[256];
    // The ".." takes away "b", the "." and the last separator vanish, and backslashes become
    // slashes. The second case puts the current folder in front of a relative path that the test
    // never creates.
    ASSERT_EQ(sqloqualifydir("\\a\\b\\..\\c\\.\\d\\", out, sizeof out), 0);
    EXPECT_STREQ(out, "/a/c/d");
    ASSERT_EQ(sqloqualifydir("rel/x", out, sizeof out), 0);
    EXPECT_EQ(out, std::filesystem::current_path().string() + "/rel/x");
}

TEST_F(KvtSysFindTest, APathKindSaysWhetherItIsAnAbsoluteFolder) {
    touch("file");
    // The result is a set of bits for what is wrong, so 0 means an absolute path to a folder. "."
    // is a folder but relative and gets one bit; "relative" gets both.
    EXPECT_EQ(sqloPathType(folder_.path().c_str(), 5), 0u);
    EXPECT_EQ(sqloPathType((folder_.path().string() + "\\").c_str(), 4), 0u);
    EXPECT_EQ(sqloPathType(folder_.file("file").c_str(), 5), static_cast<uint32_t>(SQLO_PATH_NO_FOLDER));
    EXPECT_EQ(sqloPathType("relative", 5), static_cast<uint32_t>(SQLO_PATH_RELATIVE | SQLO_PATH_NO_FOLDER));
    EXPECT_EQ(sqloPathType(".", 5), static_cast<uint32_t>(SQLO_PATH_RELATIVE));
}

TEST_F(KvtSysFindTest, ASearchMatchesTheLastComponentAndGivesBatches) {
    for (int i = 0; i < 7; ++i) touch("image." + std::to_string(i) + ".001");
    touch("other.001");
    touch(".hidden.001");
    std::filesystem::create_directory(folder_.file("image.sub.001"));
    // The "?" stands for exactly one character, so image.0.001 to image.6.001 match and the folder
    // image.sub.001 does not.
    std::string pattern = folder_.path().string() + "\\image.?.*";
    // The seven names come one by one, as 3 + 3 + 1, as one exactly full batch, and in a batch
    // with room to spare. After the full batch only the next call can tell that the search is
    // over.
    for (uint32_t batch : {1u, 3u, 7u, 50u}) {
        int32_t rc = -1;
        std::vector<std::string> names = search(pattern, 23, batch, rc);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(names.size(), 7u) << batch;
    }
    int32_t rc = -1;
    std::vector<std::string> all = search(folder_.path().string() + "/*.001", 23, 4, rc);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).count("image.sub.001"), 1u);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).count(".hidden.001"), 1u);
    std::vector<std::string> files = search(folder_.path().string() + "/*.001", 0, 4, rc);
    // The seven image files and other.001 make eight; mask 23 above also gave the folder and the
    // hidden name.
    EXPECT_EQ(files.size(), 8u);  // no folders, no hidden names
    search(folder_.path().string() + "/nothing*", 23, 4, rc);
    // A folder without a match and a folder that does not exist give different codes, as the next
    // search shows.
    EXPECT_EQ(rc, SQLO_NOT_FOUND);
    search(folder_.path().string() + "/none/*", 23, 4, rc);
    EXPECT_EQ(rc, SQLO_PATH_NOT_FOUND);
}

TEST_F(KvtSysFindTest, ASearchNeverLeavesItsFolder) {
    std::filesystem::create_directory(folder_.file("in"));
    std::filesystem::create_directory(folder_.file("elsewhere"));
    touch("elsewhere/secret");
    touch("in/plain");
    std::filesystem::create_directory_symlink(folder_.file("elsewhere"), folder_.file("in/link"));
    int32_t rc = -1;
    std::vector<std::string> names = search(folder_.file("in") + "/*", 23, 10, rc);
    // Mask 23 does list folders, yet the link to a folder outside is left out and only the plain
    // file appears.
    EXPECT_EQ(names, std::vector<std::string>{"plain"});
    // Wildcards in a folder part are not expanded.
    search(folder_.path().string() + "/*/secret", 23, 10, rc);
    // If "*" were expanded, elsewhere/secret would be found. It is taken as a literal folder name
    // instead, and no such folder exists.
    EXPECT_EQ(rc, SQLO_PATH_NOT_FOUND);
}

}  // namespace
