// The program row shared by definitions and instances, and the parameter
// strings built from a program's parameters.
#include <string>

#include "ProgFunc.h"
#include "UDPBaseFunc.h"
#include "progtesting.h"
#include "qmdfailure.h"

namespace {

using progtest::text;

// A definition whose program type gives the delimiter ",".
class CommaProgram : public ProgFunc {
public:
    // Answers without asking for a program type, so the parameter strings can be tested without
    // storing one. rc is an output and is reset, so an earlier failure does not remain in it.
    ZQSTRING getDelimiter(ZQRC& rc) override {
        rc = ZQRC();
        return ",";
    }
};

// The items of a " PARM(...)" list, a quoted item read as the agent reads
// it: a doubled quote inside stands for one quote.
std::vector<std::string> parmItems(const std::string& text) {
    std::vector<std::string> items;
    const std::string head = " PARM(";
    // rfind from position 0 merely tests the start of the text. It comes first, so back() is not
    // called on an empty text. A text of another shape gives an empty list, which no expected list
    // matches.
    if (text.rfind(head, 0) != 0 || text.back() != ')') return items;
    const std::string body = text.substr(head.size(), text.size() - head.size() - 1);
    std::string item;
    bool quoted = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        // A doubled quote must be recognised before a single one. Otherwise it would close and
        // reopen the item and be lost: 'p''w' would read as pw and not as p'w.
        if (quoted && c == '\'' && i + 1 < body.size() && body[i + 1] == '\'') {
            item += '\'';
            ++i;
        } else if (c == '\'') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            // Only a comma outside quotes ends an item; one inside falls to the last branch and
            // becomes part of the text.
            items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item has no comma after it. An empty pair of brackets therefore gives one empty
    // item, not none.
    items.push_back(item);
    return items;
}

class UDPBaseFuncStore : public progtest::ProgramDatabase {};

TEST_F(UDPBaseFuncStore, ANamelessProgramIsRefusedAndADuplicateNameIsNotStored) {
    ProgFunc nameless;
    const ZQRC rc = nameless.create(1);
    EXPECT_EQ(rc, qmd::kProgramNoName);
    EXPECT_EQ(nameless.isValid(), 0);
    EXPECT_EQ(count("progfunc2"), 0);

    ProgFunc first, second;
    makeDefinition(first, "program");
    // The name is the only thing the two programs share here, and it is enough for the refusal.
    // The second object must then behave like one that was never stored, so its update is refused
    // as well.
    ASSERT_EQ(second.setName("program"), 0);
    const ZQRC duplicate = second.create(1);
    EXPECT_EQ(duplicate, qmd::kDuplicateName);
    EXPECT_EQ(duplicate.token(0), ZQSTRING("UDPBaseFunc"));
    EXPECT_EQ(duplicate.token(1), ZQSTRING("program"));
    EXPECT_EQ(second.isValid(), 0);
    EXPECT_EQ(second.update(), qmd::kNotStored);
}

TEST_F(UDPBaseFuncStore, AnInsertThatFailsOtherwiseLeavesTheProgramNotStored) {
    // Without the table the insert fails for a reason other than a duplicate name, which gets its
    // own code. The object must end up not stored in this case too.
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("progfunc2")), 0);
    ProgFunc program;
    ASSERT_EQ(program.setName("program"), 0);
    EXPECT_NE(program.create(1), 0);
    EXPECT_EQ(program.isValid(), 0);
    EXPECT_EQ(program.update(), qmd::kNotStored);
}

TEST_F(UDPBaseFuncStore, TheRowIsWrittenUpdatedAndLoadedByIdAndByKind) {
    ProgFunc program;
    ASSERT_EQ(program.setUserid(ZQSTRING(std::string(128, 'u'))), 0);
    // One character over the limit of 128 is refused, not cut: the earlier value stays in place.
    EXPECT_EQ(program.setUserid(ZQSTRING(std::string(129, 'u'))), qmd::kTooLong);
    EXPECT_EQ(program.getUserid().length(), 128u);
    ASSERT_EQ(program.setJQZDefined(1), 0);
    ASSERT_EQ(program.setBeanClassName("bean"), 0);
    // The fields set so far go into the row with the insert. The bean class name is changed
    // afterwards, so the reload below proves both the insert and the update.
    makeDefinition(program, "program");
    ASSERT_EQ(program.setBeanClassName("other bean"), 0);
    ASSERT_EQ(program.update(), 0);

    DIRId id = program.getDIRId();
    ZQRC rc;
    std::unique_ptr<DIRBase> loaded(DIRBase::retrieveIdBase(id, DIRBase::ProgFuncType, rc));
    ASSERT_EQ(rc, 0);
    auto* byKind = dynamic_cast<ProgFunc*>(loaded.get());
    ASSERT_NE(byKind, nullptr);
    // A definition's unique key is just its kind, whereas an instance's key starts with the id of
    // its step.
    EXPECT_EQ(byKind->getUniqueKey(), ZQSTRING("ProgFunc"));
    EXPECT_EQ(byKind->getBeanClassName(), ZQSTRING("other bean"));
    EXPECT_EQ(byKind->getJQZDefined(), 1);
    EXPECT_EQ(byKind->getUserid().length(), 128u);

    DIRId missing;
    missing.setValue("0000009999");
    // The object held a valid row until now. A failed retrieve by id takes that validity away, so
    // old fields cannot pass for the row asked for.
    const ZQRC notFound = byKind->retrieveId(missing);
    EXPECT_EQ(notFound, qmd::kNotFound);
    EXPECT_EQ(notFound.token(1), ZQSTRING("0000009999"));
    EXPECT_EQ(byKind->isValid(), 0);
}

// addParm collects parameters in the inherited list, and store() writes them and links them to the
// program. A test therefore adds all its parameters first, calls store() once and then reads the
// strings.
class UDPBaseFuncParms : public progtest::ProgramDatabase {
protected:
    void SetUp() override { makeDefinition(program, "program"); }
    void store() { ASSERT_EQ(writer.createProgParms(&list, &program), 0); }

    CommaProgram program;
    ProgParm writer;
};

TEST_F(UDPBaseFuncParms, NoParametersGiveEmptyStrings) {
    // Starts with a failure code to show that the call itself resets it to 0 when there is nothing
    // to join.
    ZQRC rc(99, 0);
    EXPECT_EQ(program.getProgParms(rc), ZQSTRING());
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(program.getProgParmsHUVEK(rc), ZQSTRING());
    EXPECT_EQ(rc, 0);
}

TEST_F(UDPBaseFuncParms, TheStringsJoinTheValuesByOrderNumber) {
    // Added in the order 2, 1, 3, so the expected 1, 2, 3 can come only from the order numbers.
    addParm("b", 2, CHARACTER, "abc");
    addParm("a", 1, NUMERIC, "5");
    addParm("c", 3, PASSWORD, "pw");
    store();
    ZQRC rc;
    EXPECT_EQ(text(program.getProgParms(rc)), "5,abc,pw");
    // Only the second form marks the types: a number stays bare, while character and password
    // values are put in single quotes.
    EXPECT_EQ(text(program.getProgParmsHUVEK(rc)), " PARM(5,'abc','pw')");
    EXPECT_EQ(rc, 0);
}

TEST_F(UDPBaseFuncParms, AQuoteInsideAValueIsDoubledSoTheCountStays) {
    addParm("a", 1, NUMERIC, "5");
    // The value contains the very sequence that would end an item and begin another. Without
    // doubling, the list would read as four items; parmItems must find three.
    addParm("b", 2, CHARACTER, "it's','x");
    addParm("c", 3, PASSWORD, "p'w");
    store();
    ZQRC rc;
    const std::string huvek = text(program.getProgParmsHUVEK(rc));
    EXPECT_EQ(huvek, " PARM(5,'it''s'',''x','p''w')");
    EXPECT_EQ(parmItems(huvek), (std::vector<std::string>{"5", "it's','x", "p'w"}));
}

TEST_F(UDPBaseFuncParms, ObjectsOfAnEarlierListStayValid) {
    addParm("a", 1, CHARACTER, "one");
    addParm("b", 2, CHARACTER, "two");
    store();
    ZQRC rc;
    ZQLIST<ProgParm*>* first = program.getProgParmList(rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(first->entries(), 2u);
    // Keeps a pointer into the first list beyond the second call, which is the use this test
    // protects.
    ProgParm* held = (*first)[1];
    // Counted after the first list exists, so the later rise of 2 is exactly the two objects of
    // the second list, with none of the first freed.
    const unsigned live = DIRBase::getInstCounter(DIRBase::ProgParmType);
    ZQLIST<ProgParm*>* second = program.getProgParmList(rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(second->entries(), 2u);
    EXPECT_NE((*second)[1], held);
    EXPECT_EQ(held->getParmData(), ZQSTRING("two"));  // still alive
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::ProgParmType), live + 2);
}

TEST_F(UDPBaseFuncParms, OnlyAStoredProgramLinksAStoredParameter) {
    ProgFunc fresh;
    ProgParm parm;
    // Neither object is stored here; the code reports the program, so the program is checked
    // before the parameter.
    EXPECT_EQ(fresh.insertProgParm(&parm), qmd::kNotStored);
    const ZQRC none = program.insertProgParm(nullptr);
    EXPECT_EQ(none, qmd::kNullObject);
    EXPECT_EQ(none.token(1), ZQSTRING("insertProgParm"));
    // Now the program is stored and the parameter is not, which has a code of its own. Once the
    // parameter has a row, the same call succeeds and leaves one link.
    EXPECT_EQ(program.insertProgParm(&parm), qmd::kUnsetTarget);
    ASSERT_EQ(parm.create(true), 0);
    ASSERT_EQ(program.insertProgParm(&parm), 0);
    EXPECT_EQ(linksOf(program), 1);
}

}  // namespace
