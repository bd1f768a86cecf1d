// KVTMessageFactory.get (`ctest -R ToolsMessageFactory`): the catalogue of
// each kind, number and help selector as one case table, checked against
// the catalogue read directly (no test depends on a wording); the tokens'
// limit; "?" for what cannot be had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "JavaText.h"
#include "ToolsJvm.h"
#include "sqlomsg.h"

namespace toolsjnitest {
namespace {

constexpr const char* kFactoryClass = "com/jqz/kvt/common/msgs/KVTMessageFactory";

// The message of the catalogue read directly: what the factory must answer.
std::string direct(const char* catalogue, int number, const std::vector<std::string>& tokens = {}) {
    std::vector<uint16_t> lengths;
    std::vector<const char*> texts;
    for (const std::string& token : tokens) {
        lengths.push_back(static_cast<uint16_t>(token.size()));
        texts.push_back(token.c_str());
    }
    lengths.resize(11);
    texts.resize(11);
    std::string buffer(131072, '\0');
    uint16_t length = 0;
    const int rc = sqlogmsg_noconv(catalogue, number, lengths.data(), texts.data(), buffer.data(),
                                   static_cast<int>(buffer.size()), &length, 0, 0, nullptr);
    return rc < 0 ? "?" : buffer.substr(0, static_cast<std::size_t>(rc));
}

class ToolsMessageFactory : public ToolsJvmTest {
protected:
    std::string get(jint kind, jint number, jint help, const std::vector<std::string>* tokens = nullptr) {
        jobjectArray array = nullptr;
        if (tokens) {
            array = jenv->NewObjectArray(static_cast<jsize>(tokens->size()), findClass("java/lang/String"), nullptr);
            for (std::size_t i = 0; i < tokens->size(); ++i)
                jenv->SetObjectArrayElement(array, static_cast<jsize>(i), jni::createJavaString(jenv, (*tokens)[i]));
        }
        return textOf(callObject(nullptr, kFactoryClass, "get", "(III[Ljava/lang/String;)Ljava/lang/String;", kind,
                                 number, help, array));
    }
};

TEST_F(ToolsMessageFactory, EachKindReadsItsCatalogue) {
    struct Case {
        jint kind, number, help;
        const char* catalogue;
        int read;  // the number read from it
    } cases[] = {
        {1, 2100, 0, "kvtsr.mo", 2100},      {1, 4221, 0, "kvtdbat.mo", 4221},  {1, 4500, 0, "kvtmon.mo", 4500},
        {1, -3050, 0, "kvtdbat.mo", 3050},   {1, 3050, 0, "kvtexp.mo", 3050},   {1, 5100, 0, "kvteva.mo", 5100},
        {1, 6000, 0, "kvtdbat.mo", 6000},    {1, 2100, -1, "kvtdbah.mo", 2100}, {2, 100, 0, "kvtcca.mo", 100},
        {2, 100, -1, "kvtccah.mo", 100},     {3, 100, 7, "kvtsql.mo", 100},     {3, 100, -1, "kvtsqlh.mo", 100},
        {4, 1, 0, "kvtclih.mo", 1},          {4, 1, -1, "kvtcli.mo", 1},        {5, 1, 0, "kvtsat.mo", 1},
        {5, 1, -1, "kvtsath.mo", 1},         {6, 1, 0, "kvtjvb.mo", 1},         {6, 1, -1, "kvtjvbh.mo", 1},
        {7, 1, 0, "kvtwhs.mo", 1},           {7, 1, -1, "kvtwhsh.mo", 1},       {8, 1, 0, "kvtinst.mo", 1},
        {8, 1, -1, "kvtinst.mo", 1},         {9, 0, 0, "kvtclp.mo", 1000},      {9, 0, -1, "kvtclph.mo", 0},
        {9, 1001, -1, "kvtclph.mo", 1001},   {10, 1, 0, "kvtolap.mo", 1},       {10, 1, -1, "kvtolaph.mo", 1},
        {0, 100, 0, "kvtsql.mo", 100},       {0, 100, -1, "kvtsql.mo", 100},    {11, 100, 0, "kvtsql.mo", 100},
        {11, 100, -1, "kvtsql.mo", 100},     {-5, 100, 0, "kvtsql.mo", 100},
    };
    for (const Case& c : cases) {
        const std::string expected = direct(c.catalogue, c.read);
        EXPECT_EQ(get(c.kind, c.number, c.help), expected)
            << "kind " << c.kind << " number " << c.number << " help " << c.help << ": " << c.catalogue;
    }
    // Every row but kvtclph's message 0 reaches a real text of its catalogue.
    for (const Case& c : cases) {
        if (c.read == 0) continue;
        EXPECT_NE(direct(c.catalogue, c.read), "?") << c.catalogue << " " << c.read;
    }
}

TEST_F(ToolsMessageFactory, TwelveTokensUseTheFirstEleven) {
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back("t" + std::to_string(i));
    const std::vector<std::string> eleven(twelve.begin(), twelve.begin() + 11);
    const std::string text = get(1, 4221, 0, &twelve);
    EXPECT_EQ(text, direct("kvtdbat.mo", 4221, eleven));
    EXPECT_NE(text.find("t11"), std::string::npos);
    EXPECT_EQ(text.find("t12"), std::string::npos);
    // A token with a character outside the first plane, and an empty array.
    const std::vector<std::string> wide = {"\xF0\x9F\x98\x80"};
    EXPECT_EQ(get(1, 3050, 0, &wide), direct("kvtexp.mo", 3050, wide));
    const std::vector<std::string> none;
    EXPECT_EQ(get(1, 3050, 0, &none), direct("kvtexp.mo", 3050));
}

TEST_F(ToolsMessageFactory, WhatCannotBeHadIsAQuestionMark) {
    EXPECT_EQ(get(1, 4999, 0), "?") << "kvtmon.mo lacks 4999";
    EXPECT_EQ(get(2, 77777, -1), "?");
    EXPECT_EQ(get(9, 0, -1), direct("kvtclph.mo", 0));
}

}  // namespace
}  // namespace toolsjnitest
