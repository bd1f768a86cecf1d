// Parameter values longer than the short column, carried whole by every way
// a list of loaded parameters is stored again: a program instance made from
// its definition, another program's list, a list put back on its own
// program, and the bulk insert itself.
#include <functional>
#include <string>
#include <vector>

#include "AggreFunc.h"
#include "progtesting.h"
#include "qmdfailure.h"

namespace {

using progtest::text;

class MetadataMendsLongParms : public progtest::ProgramDatabase {
protected:
    // A definition of four parameters: short, exactly the short column,
    // long, and longer with letters outside ASCII; and a step.
    void SetUp() override {
        makeDefinition(definition, "definition");
        const ZQSTRING values[] = {ZQSTRING("short"), filled(ProgParm::kShortValueChars, u'b'),
                                   filled(ProgParm::kShortValueChars + 1, u'c'), filled(5000, u'\u00e9') + "end"};
        int orderNo = 0;
        for (const ZQSTRING& value : values) {
            ++orderNo;
            addParm(("p" + std::to_string(orderNo)).c_str(), orderNo, CHARACTER, value);
            expected.push_back(digest(value));
        }
        ASSERT_EQ(definition.setProgParmList(&list), 0);
        ASSERT_EQ(valuesOf(definition), expected);
        bv = step("S000000001");
    }
    static ZQSTRING filled(std::size_t units, char16_t unit) { return ZQSTRING(std::u16string(units, unit)); }
    // A value as its length and a hash: a failure shows no page of letters.
    static std::string digest(const ZQSTRING& value) {
        const std::string bytes = text(value);
        return std::to_string(value.size()) + " units, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
    // The stored values of the owner's parameters, by order number.
    static std::vector<std::string> valuesOf(UDPBaseFunc& owner) {
        std::vector<std::string> values;
        ProgParm parm;
        ZQRC rc = parm.listFirstByRef(&owner);
        for (; rc == 0; rc = parm.listNext()) values.push_back(digest(parm.getParmData()));
        EXPECT_EQ(rc, qmd::kNotFound);
        return values;
    }
    // A stored instance of the definition on the step.
    void give(AggreFunc& instance) {
        DIRId stepId = bv->getDIRId();
        ASSERT_EQ(instance.create(&definition, stepId, 0), 0);
    }
    // The parameters of from, loaded, become those of to.
    template <class Program>
    void storeAgain(const char* what, UDPBaseFunc& from, Program& to) {
        SCOPED_TRACE(what);
        ZQRC rc;
        ZQLIST<ProgParm*>* loaded = from.getProgParmList(rc);
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(loaded->entries(), expected.size());
        ASSERT_EQ(to.setProgParmList(loaded), 0);
        EXPECT_EQ(valuesOf(to), expected);
    }
    ProgFunc definition;
    std::unique_ptr<BusinessView> bv;
    std::vector<std::string> expected;
};

TEST_F(MetadataMendsLongParms, AnInstanceMadeFromTheDefinitionHoldsEveryValueWhole) {
    AggreFunc instance;
    give(instance);
    EXPECT_EQ(valuesOf(instance), expected);
    EXPECT_EQ(valuesOf(definition), expected) << "the definition keeps its own";
}

TEST_F(MetadataMendsLongParms, ALoadedListStoredAgainKeepsEveryValueWhole) {
    AggreFunc instance;
    give(instance);
    ProgFunc other;
    makeDefinition(other, "other");
    storeAgain("a step's copy of its program's list", definition, instance);
    storeAgain("another program's list", instance, other);
    storeAgain("a program's own list put back", other, other);
    // The bulk insert on its own, from loaded parameters.
    ProgFunc bulk;
    makeDefinition(bulk, "bulk");
    ZQRC rc;
    ZQLIST<ProgParm*>* loaded = definition.getProgParmList(rc);
    ASSERT_EQ(ProgParm().createProgParms(loaded, &bulk), 0);
    EXPECT_EQ(valuesOf(bulk), expected);
    EXPECT_EQ(valuesOf(definition), expected);
}

}  // namespace
