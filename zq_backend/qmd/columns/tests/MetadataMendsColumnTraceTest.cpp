// Above trace level 3 the operations of the columns and the column links
// write their enter and exit lines with their signatures; at level 3 and
// below they write nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AttributeLink.h"
#include "attrtesting.h"
#include "qmdtrace.h"

namespace {

// Runs one call at a chosen trace level and hands back what it printed. The level is set through a
// free function, not on an object, so it outlives the call and has to be put back to 0.
class MetadataMendsColumnTrace : public attrtest::AttrDatabase {
protected:
    // Sets the level to 0 again even when a call throws and output() never reaches its own reset,
    // so that the next test does not start with tracing on.
    void TearDown() override { setDebugQMD(0); }
    // What the call writes to standard output at the level.
    static std::string output(int level, const std::function<void()>& call) {
        setDebugQMD(level);
        testing::internal::CaptureStdout();
        call();
        // Ends the capture begun above. The two must stay paired, because gtest allows one stdout
        // capture at a time.
        std::string out = testing::internal::GetCapturedStdout();
        setDebugQMD(0);
        return out;
    }
};

TEST_F(MetadataMendsColumnTrace, EachOperationWritesItsEnterAndExitLines) {
    Attribute column;
    AttributeLink link;
    DIRId unknown;
    // No row is written under this id, and the results of the calls are discarded: a lookup that
    // fails must still write both lines.
    unknown.setValue("0000099999");
    const struct {
        const char* signature;
        std::function<void()> call;
    } cases[] = {
        {"Attribute::setName(const ZQSTRING & parm)", [&] { (void)column.setName("C"); }},
        {"Attribute::setScale(const ZQINT iscale)", [&] { (void)column.setScale(2); }},
        {"Attribute::retrieveId(DIRId & ID)", [&] { (void)column.retrieveId(unknown); }},
        {"Attribute::listFirstDR(DataResource * assocDR)", [&] { (void)column.listFirstDR(nullptr); }},
        {"Attribute::getLiteralValue(const ZQSTRING & ODBCDataType)", [] { (void)Attribute::getLiteralValue("DATE"); }},
        {"Attribute::isInUse(const ZQBOOL byPassInUse)", [&] { (void)column.isInUse(0); }},
        {"AttributeLink::setOperatorExp(const ZQSTRING & input)", [&] { (void)link.setOperatorExp("="); }},
        {"AttributeLink::retrieveId(DIRId & ID)", [&] { (void)link.retrieveId(unknown); }},
        {"AttributeLink::copy(AttributeLink* src)", [&] { (void)link.copy(nullptr); }},
    };
    for (const auto& c : cases) {
        // Levels 4 and 3 are the two sides of the limit, so each call runs twice on the same
        // objects.
        const std::string out = output(4, c.call);
        EXPECT_NE(out.find("qmd: ts="), std::string::npos) << c.signature;
        // The closing newline makes the signature end the line, so extra text after it fails the
        // test.
        EXPECT_NE(out.find(std::string(": enter method ") + c.signature + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string(": exit method ") + c.signature + "\n"), std::string::npos) << out;
        EXPECT_EQ(output(3, c.call), "") << c.signature;
    }
}

TEST_F(MetadataMendsColumnTrace, TheCTypeOfAColumnWritesItsEnterLineOnly) {
    // The inner expectation runs while stdout is captured. If it fails, its message lands in out
    // and not on the console, though the failure still counts.
    const std::string out = output(4, [] { EXPECT_EQ(Attribute::convertToCSym("CHAR"), 0); });
    const std::string signature = "Attribute::convertToCSym(const ZQSTRING & ODBCSQLSymType)";
    EXPECT_NE(out.find(": enter method " + signature), std::string::npos) << out;
    // Looks for an exit line of whatever method, not just this one.
    EXPECT_EQ(out.find(": exit method"), std::string::npos) << out;
}

}  // namespace
