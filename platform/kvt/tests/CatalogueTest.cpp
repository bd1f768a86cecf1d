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

TEST_F(Catalogue, OnlyTheStemOfTheNameCounts) {
    EXPECT_EQ(format("TEST.DLL", 1, {}).find("plain"), std::string::npos) << "stems match exactly";
    EXPECT_EQ(format("C:\\msg\\test.mo", 1, {}), "plain");
    EXPECT_EQ(format("../../x/test", 1, {}), "plain");
    folder_.folder("sub");
    write("sub/inner.msg", "1 inside\n");
    EXPECT_NE(format("sub/inner.mo", 1, {}), "inside") << "no folder below the catalogue folder";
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

// The codes of the runtime, the messages and the transport, and the socket
// error numbers: each must have a text of its own in the shipped catalogue.
std::vector<int> runtimeCodes() {
    std::vector<int> codes;
    auto range = [&](int from, int to) {
        for (int c = from; c <= to; ++c) codes.push_back(c);
    };
    range(2001, 2019);
    range(6001, 6005);
    codes.push_back(6100);
    range(6102, 6116);
    range(9001, 9010);
    for (int c : {9012, 9014, 9015, 9016, 9017, 9018, 9021, 9022}) codes.push_back(c);
    for (int c : {9102, 9103, 9107, 9110, 9112, 9117, 9118}) codes.push_back(c);
    range(9120, 9125);
    range(9146, 9151);
    for (int c : {9152, 9154, 9155, 9156, 9157, 9160, 9162, 9163, 9164}) codes.push_back(c);
    for (int c : {10004, 10009, 10013, 10014, 10022, 10024}) codes.push_back(c);
    range(10035, 10071);
    range(10091, 10093);
    codes.push_back(10101);
    range(11001, 11004);
    return codes;
}

TEST(CatalogueTexts, EveryRuntimeCodeHasAText) {
    unsetenv("ZQ_MSG_DIR");
    for (const int code : runtimeCodes()) {
        const std::string text = kvt::formatMessage("kvttkl.mo", code, {}, 24575);
        EXPECT_EQ(text.find("is not in the message catalogue"), std::string::npos) << code;
        EXPECT_GT(text.size(), 10u) << code;
    }
}

TEST(CatalogueTexts, ShippedCataloguesAreWellFormed) {
    unsetenv("ZQ_MSG_DIR");
    for (const auto& entry : fs::directory_iterator(kvt::catalogueFolder())) {
        if (entry.path().extension() != ".msg") continue;
        std::ifstream in(entry.path());
        std::map<int, int> seen;
        std::string line;
        for (int lineNo = 1; std::getline(in, line); ++lineNo) {
            int number = 0;
            std::string text;
            if (line.empty() || line[0] == '#') continue;
            ASSERT_TRUE(kvt::parseCatalogueLine(line, number, text))
                << entry.path() << ":" << lineNo << " is not a message line";
            EXPECT_EQ(seen[number]++, 0) << entry.path() << ":" << lineNo << " repeats " << number;
            for (std::size_t p = text.find('%'); p != std::string::npos; p = text.find('%', p + 2)) {
                ASSERT_LT(p + 1, text.size()) << "lone % at the end of " << number;
                const char next = text[p + 1];
                EXPECT_TRUE(next == '%' || (next >= '1' && next <= '9'))
                    << entry.path() << ":" << lineNo << " has a stray %";
            }
        }
    }
}

}  // namespace
