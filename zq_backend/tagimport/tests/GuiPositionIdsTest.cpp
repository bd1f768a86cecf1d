// The translation of a new process's modeler positions from the names the
// tag file gives to the object ids of this control database, at the run's
// end: one table of entries, well formed, naming what is not here, cut
// short, of an unknown kind, or not entries at all.
#include <gtest/gtest.h>

#include <map>

#include "BusinessView.h"
#include "DataResource.h"
#include "Process.h"
#include "importtesting.h"
#include "tagescapes.h"

namespace {

using namespace importtest;

// The positions as the exporting modeler keeps them, with names: the
// process's GUIPOSNS parameter holds them with their parentheses quoted.
std::string positionsParm(const std::string& positions) {
    ZQSTRING value(positions);
    return "GUIPOSNS(" + std::string(tag_escape_parens(value).toAscii()) + ")";
}

// A name inside an entry, as the export writes it: its parentheses quoted.
std::string quoted(const std::string& name) {
    ZQSTRING value(name);
    return tag_escape_parens(value).toAscii();
}

class GuiPositionIds : public ImportTest {
protected:
    Lines objects() {
        return joined({source("S1", {"ISWH(Y)"}), tableWithColumns("orders", {"id"}),
                       object("TABLES", {"DBNAME(S1)", "OWNER()", "TABLES(plain)"}),
                       relation("DATABASE", "NAME(S1) DBNAME(DBS1)", "TABLES", "DBNAME(S1) OWNER() TABLES(plain)"),
                       object("RZTSAVU", {"NAME(STEP1)", "RZTBVTYP(2)"}), object("RZTSAVU", {"NAME(Sum '('1')')", "RZTBVTYP(2)"})});
    }
    // The ids of the objects the positions name, by the marks "{STEP1}" and so on.
    std::string withIds(std::string text) {
        BusinessView step1, sum;
        DataResource orders, plain;
        EXPECT_EQ(step1.retrieve("STEP1"), 0);
        EXPECT_EQ(sum.retrieve("Sum (1)"), 0);
        EXPECT_EQ(orders.retrieve("S1", "dbo.orders"), 0);
        EXPECT_EQ(plain.retrieve("S1", "plain"), 0);
        const std::map<std::string, std::string> ids = {{"{STEP1}", step1.getDIRId().toString().toAscii()},
                                                        {"{SUM}", sum.getDIRId().toString().toAscii()},
                                                        {"{orders}", orders.getDIRId().toString().toAscii()},
                                                        {"{plain}", plain.getDIRId().toString().toAscii()}};
        for (const auto& [mark, id] : ids)
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
                text.replace(at, mark.size(), id);
        return text;
    }
    // The part of the import log that the last run wrote.
    std::string lastRunLog() const {
        const std::string log = importLog();
        return log.substr(log.rfind(" KVT Palimerax 8.1 "));
    }
};

TEST_F(GuiPositionIds, EachEntryBecomesTheIdOfItsObjectOrThePlaceholder) {
    const std::string s1 = "OHDR(S:) NAME(STEP1) VALU(10,20) ";
    const std::string orders = "OHDR(D:) DBNAME(S1) OWNER(dbo) TABLES(orders) VALU(30,40) ";
    const struct {
        const char* what;
        std::string positions;
        std::string stored;  // with the marks of withIds; "" none stored
        const char* logged;  // a line the run logs; "" none
    } cases[] = {
        {"a step", s1, "S:{STEP1}10,20 ", ""},
        {"a table", orders, "D:{orders}30,40 ", ""},
        {"a step and a table, the value of the last without its blank", s1 + "OHDR(D:) DBNAME(S1) OWNER(dbo) TABLES(orders) VALU(3)",
         "S:{STEP1}10,20 D:{orders}3 ", ""},
        {"a table without owner", "OHDR(D:) DBNAME(S1) OWNER() TABLES(plain) VALU(5,5) ", "D:{plain}5,5 ", ""},
        {"a step's name with parentheses", "OHDR(S:) NAME(" + quoted("Sum (1)") + ") VALU(7,7) ", "S:{SUM}7,7 ", ""},
        {"a step that is not here", "OHDR(S:) NAME(GONE) VALU(1,1) " + s1, "S:8888888888:8 S:{STEP1}10,20 ",
         "position entry not found for Process: P"},
        {"a table that is not here", "OHDR(D:) DBNAME(S1) OWNER(dbo) TABLES(gone) VALU(3,3) " + s1,
         "D:8888888888:8 S:{STEP1}10,20 ", "position entry not found for Process: P"},
        {"an entry cut short at the end", s1 + "OHDR(S:) NAME(STEP1)", "S:{STEP1}10,20 S:8888888888:8 ",
         "position entry malformed for Process: P"},
        {"a step entry without its value", "OHDR(S:) NAME(STEP1) " + orders, "S:8888888888:8 D:{orders}30,40 ",
         "position entry malformed for Process: P"},
        {"a table entry cut short", orders + "OHDR(D:) DBNAME(S1) OWNER(dbo)", "D:{orders}30,40 D:8888888888:8 ",
         "position entry malformed for Process: P"},
        {"an unknown marker ends the translation", s1 + "OHDR(X:) NAME(STEP1) VALU(2,2) " + orders, "S:{STEP1}10,20 ",
         " Unknown header in Process modeler string for Process: P"},
        // An empty result leaves the positions as the file gave them.
        {"a text that holds no entry", "NAME(STEP1) VALU(1,1) ", "NAME(STEP1) VALU(1,1) ", ""},
        {"a step entry without NAME", "OHDR(S:) VALU(1,1) " + s1, "OHDR(S:) VALU(1,1) " + s1, ""},
        {"a text that does not parse", "OHDR(S:", "OHDR(S:", " Process Modeler position string error for Process: P"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "P" + std::to_string(++n);
        ASSERT_EQ(import(tagFile({objects(), object("PROCESS", {"NAME(" + name + ")", positionsParm(c.positions)})})), 0)
            << importLog();
        Process p;
        ASSERT_EQ(p.retrieve(ZQSTRING(name)), 0);
        ZQRC rc;
        EXPECT_EQ(p.getGUIPositions(rc).toAscii(), withIds(c.stored));
        if (*c.logged != '\0') EXPECT_NE(lastRunLog().find(std::string(c.logged) + std::to_string(n)), std::string::npos) << lastRunLog();
        else EXPECT_EQ(lastRunLog().find("Process Modeler position"), std::string::npos) << lastRunLog();
    }
}

// A new process without positions is named in the log; one that existed
// before the run keeps what it has.
TEST_F(GuiPositionIds, OnlyNewProcessesWithPositionsAreTranslated) {
    ASSERT_EQ(import(tagFile({objects(), object("PROCESS", {"NAME(EMPTY)", "GUIPOSNS()"})})), 0) << importLog();
    EXPECT_NE(lastRunLog().find(" Process Modeler position string error for Process: EMPTY"), std::string::npos);
    ASSERT_EQ(import(tagFile({objects(), object("PROCESS", {"NAME(EMPTY)", positionsParm("OHDR(S:) NAME(STEP1) VALU(1,1) ")})})),
              0)
        << importLog();
    EXPECT_EQ(lastRunLog().find("Process Modeler position"), std::string::npos) << "an existing process is left alone";
    Process p;
    ASSERT_EQ(p.retrieve("EMPTY"), 0);
    ZQRC rc;
    EXPECT_EQ(p.getGUIPositions(rc).toAscii(), "");
}

}  // namespace
