// The two path parsers: class names, keys, quotes, full stops, bounds and
// the backslash rule of the wide form.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "objectpath.h"

namespace {

constexpr char kUntouched[] = "untouched";

struct Parsed {
    HRESULT result;
    std::u16string className;
    std::string key;
};

Parsed parse(const std::u16string& path) {
    char16_t className[kPathWorkUnits] = u"untouched";
    char key[kKeyBytes];
    std::strcpy(key, kUntouched);
    const HRESULT hr = wmiParseObjectPath(path.c_str(), className, key);
    return {hr, className, key};
}

TEST(ObjectPath, ClassNamesAndKeysFollowTheQuotesAndFullStops) {
    struct Case {
        std::u16string path;
        std::u16string className;
        std::string key;
    };
    const std::string key127(127, 'k');
    const Case cases[] = {
        {u"JQZKVT_Database.Name=\"SAMPLE\"", u"JQZKVT_Database", "SAMPLE"},
        {u"JQZKVT_Database", u"JQZKVT_Database", kUntouched},  // a class path: the key is not written
        {u"JQZKVT_Table.Name=\"1.5\"", u"JQZKVT_Table", "1.5"},  // a full stop inside quotes stays
        {u"A.B.C=\"v\"", u"A", "v"},
        {u"JQZKVT_Table.Name=\"ADM.T1\",Other=\"x\"", u"JQZKVT_Table", "ADM.T1"},  // the first quoted value
        {u"JQZKVT_Table.Name=\"\"", u"JQZKVT_Table", ""},
        {u"JQZKVT_Table.Name=\"open", u"JQZKVT_Table", kUntouched},  // one quote: no key
        {u"JQZKVT_Table.Name=\"a\\\"b\"", u"JQZKVT_Table", "a\\"},  // no escapes: the value ends at the quote
        {u"JQZKVT_Table.Name=\"" + std::u16string(127, u'k') + u"\"", u"JQZKVT_Table", key127},
        {u"JQZKVT_Table.Name=\"" + std::u16string(128, u'k') + u"\"", u"JQZKVT_Table", ""},  // 128 bytes: empty
        {u"T.N=\"\u00e9" + std::u16string(126, u'k') + u"\"", u"T", ""},  // 127 characters, 128 bytes
        {u"T.N=\"\u00e9t\u00e9\"", u"T", "\xc3\xa9t\xc3\xa9"},
        {u"", u"", kUntouched},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.path);
        EXPECT_EQ(p.result, WBEM_S_NO_ERROR);
        EXPECT_EQ(p.className, c.className) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(p.key, c.key) << std::string(c.path.begin(), c.path.end());
    }
}

TEST(ObjectPath, PathsLongerThanTheWorkBufferAreRefusedBeforeAnythingIsWritten) {
    const std::u16string longest = u"T.N=\"" + std::u16string(kMaxPathUnits - 6, u'v') + u"\"";
    ASSERT_EQ(longest.size(), kMaxPathUnits);
    EXPECT_EQ(parse(longest).result, WBEM_S_NO_ERROR);
    EXPECT_EQ(parse(longest).className, u"T");
    const Parsed refused = parse(longest + u"x");
    EXPECT_EQ(refused.result, WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(refused.className, u"untouched");
    EXPECT_EQ(refused.key, kUntouched);
    EXPECT_EQ(wmiParseObjectPath(nullptr, nullptr, nullptr), WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(wmiParseObjectPath(u"T.N=\"v\"", nullptr, nullptr), WBEM_S_NO_ERROR);
}

TEST(ObjectPath, TheWideFormCollapsesDoubledBackslashesAndWritesNothingForAMalformedPath) {
    struct Case {
        std::u16string path;
        std::u16string className, key;
    };
    const Case cases[] = {
        {u"JQZKVT_TapeBackupDevice.Name=\"\\\\\\\\.\\\\TAPE0\"", u"JQZKVT_TapeBackupDevice", u"\\\\.\\TAPE0"},
        {u"T.N=\"a\\b\"", u"T", u"a\\b"},
        {u"T.N=\"\\\\\\\\\\\\\"", u"T", u"\\\\\\"},  // six give three
        {u"T.N=\"\\\\\\\"", u"T", u"\\\\"},           // three give two
        {u"T.N=\"x.y\"", u"T", u"x.y"},
        {u"T.N=\"open", u"untouched", u"untouched"},    // malformed: nothing written
        {u"T", u"untouched", u"untouched"},
    };
    for (const Case& c : cases) {
        char16_t className[kPathWorkUnits] = u"untouched", key[kPathWorkUnits] = u"untouched";
        EXPECT_EQ(wmiParseObjectPathW(c.path.c_str(), className, key), WBEM_S_NO_ERROR);
        EXPECT_EQ(std::u16string(className), c.className);
        EXPECT_EQ(std::u16string(key), c.key) << std::string(c.path.begin(), c.path.end());
    }
}

}  // namespace
