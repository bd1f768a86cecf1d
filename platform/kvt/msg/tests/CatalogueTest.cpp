#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "catalogue.h"

namespace fs = std::filesystem;

namespace {

using Inserts = std::vector<std::string_view>;

std::string format(std::string_view catalogue, int number, const Inserts& inserts,
                   std::size_t maxBytes = 24575) {
    return kvt::formatMessage(catalogue, number, inserts, maxBytes);
}

class Catalogue : public testing::Test {
protected:
    void SetUp() override {
        setenv("ZQ_MSG_DIR", dir_.c_str(), 1);
        write("test.msg",
              "# a comment\n"
              "\n"
              "1 plain\n"
              "2 one=%1 two=%2\n"
              "3 ten=%10 twelve=%12 thirteen=%13 zero=%0 end=%\n"
              "4 100%% sure\\nsecond line\\ttab \\\\ \\q\r\n"
              "-5 negative\n"
              "not a message line\n"
              "6\n"
              "7 \n");
    }
    void TearDown() override { unsetenv("ZQ_MSG_DIR"); }
    void write(const std::string& name, const std::string& text) { folder_.write(name, text); }
    const zqtest::ScratchFolder folder_{"zqmsg"};
    const fs::path dir_ = folder_.path();
};

TEST_F(Catalogue, InsertsTakeTheirPlaces) {
    const Inserts twelve = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    EXPECT_EQ(format("test.mo", 1, twelve), "plain");
    EXPECT_EQ(format("test.mo", 2, twelve), "one=a two=b");
    EXPECT_EQ(format("test.mo", 3, twelve), "ten=j twelve=l thirteen=a3 zero=%0 end=%");
    EXPECT_EQ(format("test.mo", 4, {}), "100% sure\nsecond line\ttab \\ \\q");
    EXPECT_EQ(format("test.mo", -5, {}), "negative");
    EXPECT_EQ(format("test.mo", 7, {}), "") << "an empty text is a text";
}

TEST_F(Catalogue, ReferencesBeyondTheGivenInsertsStayAsWritten) {
    EXPECT_EQ(format("test.mo", 2, {"only"}), "one=only two=%2");
    EXPECT_EQ(format("test.mo", 2, {}), "one=%1 two=%2");
}

TEST_F(Catalogue, UnknownNumberOrCatalogueNamesNumberAndInserts) {
    for (const char* name : {"test.mo", "missing.mo", ""}) {
        const std::string text = format(name, 6, {"first", "?", "", "fourth"});
        EXPECT_NE(text.find("6"), std::string::npos) << text;
        EXPECT_NE(text.find("\"first\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"fourth\""), std::string::npos) << text;
        EXPECT_EQ(text.find("\"?\""), std::string::npos) << "placeholders are not listed: " << text;
    }
    EXPECT_NE(format("test.mo", 999, {}).find("999"), std::string::npos);
}

TEST_F(Catalogue, HasMessageOnlyForANumberWithAText) {
    EXPECT_TRUE(kvt::hasMessage("test.mo", 1));
    EXPECT_TRUE(kvt::hasMessage("test.mo", 7)) << "an empty text is a text";
    EXPECT_FALSE(kvt::hasMessage("test.mo", 6)) << "no blank after the number: no message line";
    EXPECT_FALSE(kvt::hasMessage("test.mo", 999));
    EXPECT_FALSE(kvt::hasMessage("missing.mo", 1));
}

TEST_F(Catalogue, OnlyTheStemOfTheNameCounts) {
    EXPECT_EQ(format("TEST.DLL", 1, {}).find("plain"), std::string::npos) << "stems match exactly";
    EXPECT_EQ(format("C:\\msg\\test.mo", 1, {}), "plain");
    EXPECT_EQ(format("../../x/test", 1, {}), "plain");
    folder_.folder("sub");
    write("sub/inner.msg", "1 inside\n");
    EXPECT_NE(format("sub/inner.mo", 1, {}), "inside") << "no folder below the catalogue folder";
}

TEST_F(Catalogue, StateLinesAreFoundByTheirState) {
    write("states.msg",
          "42P01 relation %1\n"
          "02000 digits only\n"
          "42p01 lower case\n"
          "4200 four\n"
          "HY0001 six\n");
    const Inserts state = {"42P01"};
    EXPECT_EQ(kvt::formatStateMessage("states.mo", "42P01", state), "relation 42P01");
    EXPECT_EQ(kvt::formatStateMessage("states.mo", "02000", {}), "digits only") << "read as a number line";
    EXPECT_TRUE(kvt::hasMessage("states.mo", 2000));
    for (const char* other : {"42p01", "4200", "HY0001", "HY000", ""})
        EXPECT_FALSE(kvt::formatStateMessage("states.mo", other, {})) << other;
    EXPECT_FALSE(kvt::formatStateMessage("missing.mo", "42P01", {}));
}

TEST_F(Catalogue, TextIsCutOnACharacterBoundary) {
    write("cut.msg", "1 ab\xE2\x82\xAC" "cd\n");  // "ab€cd"
    EXPECT_EQ(format("cut", 1, {}, 5), "ab\xE2\x82\xAC");
    EXPECT_EQ(format("cut", 1, {}, 4), "ab");
    EXPECT_EQ(format("cut", 1, {}, 3), "ab");
    EXPECT_EQ(format("cut", 1, {}, 0), "");
}

TEST_F(Catalogue, AChangedFileIsReadAgain) {
    EXPECT_EQ(format("test", 1, {}), "plain");
    write("test.msg", "1 changed text\n");
    EXPECT_EQ(format("test", 1, {}), "changed text");
    fs::remove(dir_ / "test.msg");
    EXPECT_NE(format("test", 1, {}), "changed text");
}

TEST(CatalogueFolder, DefaultIsTheConfiguredFolder) {
    unsetenv("ZQ_MSG_DIR");
    EXPECT_TRUE(fs::exists(fs::path(kvt::catalogueFolder()) / "kvttkl.msg")) << kvt::catalogueFolder();
}

TEST(CatalogueTexts, ShippedCataloguesAreWellFormed) {
    unsetenv("ZQ_MSG_DIR");
    for (const auto& entry : fs::directory_iterator(kvt::catalogueFolder())) {
        if (entry.path().extension() != ".msg") continue;
        std::ifstream in(entry.path());
        std::map<std::string, int> seen;
        std::string line;
        for (int lineNo = 1; std::getline(in, line); ++lineNo) {
            int number = 0;
            std::string key;
            std::string text;
            if (line.empty() || line[0] == '#') continue;
            if (kvt::parseCatalogueLine(line, number, text)) key = std::to_string(number);
            else ASSERT_TRUE(kvt::parseStateLine(line, key, text))
                << entry.path() << ":" << lineNo << " is not a message line";
            EXPECT_EQ(seen[key]++, 0) << entry.path() << ":" << lineNo << " repeats " << key;
            for (std::size_t p = text.find('%'); p != std::string::npos; p = text.find('%', p + 2)) {
                ASSERT_LT(p + 1, text.size()) << "lone % at the end of " << key;
                const char next = text[p + 1];
                EXPECT_TRUE(next == '%' || (next >= '1' && next <= '9'))
                    << entry.path() << ":" << lineNo << " has a stray %";
            }
        }
    }
}

}  // namespace
