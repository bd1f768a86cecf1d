// A table's SAP parameter block read from its side file beside the tag file
// ("import.tag" names "import.<n>"): what is read, what is ignored, and what
// is refused before any byte is taken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DataResource.h"
#include "importtesting.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

class ImportSideData : public ImportTest {
protected:
    ~ImportSideData() override { unsetenv("ZQ_TAG_SIDE_MAX"); }

    static Lines tableWith(const std::string& name, std::initializer_list<std::string> parms) {
        const std::string keys = "DBNAME(S1) OWNER(dbo) TABLES(" + name + ")";
        return tagFile({source("S1"), object("TABLES", {"DBNAME(S1)", "OWNER(dbo)", "TABLES(" + name + ")"}, parms),
                        relation("DATABASE", "NAME(S1) DBNAME(DBS1)", "TABLES", keys)});
    }
    // The stored block of dbo.name, or "none".
    static std::string storedBlock(const std::string& name) {
        DataResource t;
        EXPECT_EQ(t.retrieve("S1", ZQSTRING("dbo." + name)), 0);
        ZQRC rc;
        const long length = t.getSAPParamLength(rc);
        if (length <= 0) return "none";
        const unsigned char* data = t.getSAPParam(rc);
        return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    }
};

TEST_F(ImportSideData, TheBlockIsReadOnlyWhenItsLengthWasAnnounced) {
    const std::string block("\x01\x00sap\xff", 6);
    folder.write("import.3", block);
    const struct {
        const char* what;  // also the table's name
        std::initializer_list<std::string> parms;
        std::string stored;
    } cases[] = {
        {"good", {"SAPPARML(6)", "SAPPARM(3)"}, block},
        {"zero", {"SAPPARML(0)", "SAPPARM(3)"}, "none"},
        {"negative", {"SAPPARML(-2)", "SAPPARM(3)"}, "none"},
        {"unannounced", {"SAPPARM(3)", "SAPPARML(6)"}, "none"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(import(tableWith(c.what, c.parms)), 0) << c.what << importLog();
        EXPECT_EQ(storedBlock(c.what), c.stored) << c.what;
    }
}

TEST_F(ImportSideData, ABadValueLengthOrFileFailsTheTableNamingTheSideFile) {
    folder.write("import.3", "four");
    folder.write("import.4", "sixteen bytes...");
    setenv("ZQ_TAG_SIDE_MAX", "8", 1);
    const struct {
        const char* what;
        const char* length;
        const char* value;
        int code;
        const char* sideFile;
    } cases[] = {
        {"missing file", "4", "9", tagcode::kTagFileOpen, "import.9"},
        {"a path, not a number", "4", "../x", tagcode::kParmNotClosed, "import.../x"},
        {"a separator", "4", "1/2", tagcode::kParmNotClosed, "import.1/2"},
        {"longer than the file", "5", "3", tagcode::kTagFileOpen, "import.3"},
        {"above the maximum, within the file", "9", "4", tagcode::kTagFileOpen, "import.4"},
    };
    for (const auto& c : cases) {
        const ZQRC rc =
            import(tableWith("t", {std::string("SAPPARML(") + c.length + ")", std::string("SAPPARM(") + c.value + ")"}));
        EXPECT_EQ(rc.GetCode(), c.code) << c.what << importLog();
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("DataResource_set")) << c.what;
        EXPECT_EQ(rc.token(0), ZQSTRING(folder.file(c.sideFile))) << c.what;
        EXPECT_EQ(number("SELECT count(*) FROM " + table("dataresource")), 0) << c.what;
    }
    // At the maximum, the first bytes of a longer file.
    ASSERT_EQ(import(tableWith("t", {"SAPPARML(8)", "SAPPARM(4)"})), 0) << importLog();
    EXPECT_EQ(storedBlock("t"), "sixteen ");
}

}  // namespace
