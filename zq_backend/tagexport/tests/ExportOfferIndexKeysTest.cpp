// The key lists of the exported types, read from objects of a small control
// database made through the metadata library: schedules of a step, of a
// process and of neither; tables and columns named through their source;
// the default group and site; names with parentheses and names that differ
// only by case. And the refusals: a type without a key list, a table
// without its source.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "AggreFunc.h"
#include "Attribute.h"
#include "AttributeLink.h"
#include "BVAlias.h"
#include "BVSchedule.h"
#include "BVSecurity.h"
#include "BusinessView.h"
#include "CustomCalender.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "ForeignKey.h"
#include "InformationResource.h"
#include "KeyMap.h"
#include "Map.h"
#include "OLAPCube.h"
#include "PrimaryKey.h"
#include "Process.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "QmdDatabase.h"
#include "SecurityGroup.h"
#include "StarSchema.h"
#include "Subject.h"
#include "TrigFunc.h"
#include "UDPGrouping.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "exportcodes.h"
#include "exportlisttesting.h"

namespace {

using exportlisttest::keyText;
using exportlisttest::named;
using exportlisttest::WithId;

// A program instance of a step under a unique key of the test's.
class KeyedProgram : public AggreFunc {
public:
    explicit KeyedProgram(const char* key) { uniqueKey = key; }
};

class ExportOfferIndexKeys : public exportlisttest::ExportListTest {
protected:
    void SetUp() override {
        ExportListTest::SetUp();
        // The persistence base's test classes claim kind 1; here a step is a BusinessView.
        ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
    }

    // The helpers that return an object check with EXPECT: an ASSERT returns without a value,
    // which such a function does not allow.
    std::unique_ptr<InformationResource> source(const char* name, const char* dbName) {
        auto ir = named<InformationResource>(name);
        EXPECT_EQ(ir->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
        EXPECT_EQ(ir->setDbName(dbName), 0);
        EXPECT_EQ(ir->create(1), 0) << name;
        return ir;
    }
    // The table is created through its source, not by itself, since that also stores the relation
    // through which its DBNAME key is found. The part before the dot becomes OWNER and the rest
    // TABLES: dbo.orders gives OWNER(dbo) TABLES(orders).
    std::unique_ptr<DataResource> table(InformationResource& ir, const char* qualified) {
        auto dr = named<DataResource>(qualified);
        EXPECT_EQ(ir.createDataResource(dr.get()), 0) << qualified;
        return dr;
    }
    // Created through its table for the same reason: a column's keys are those of its table
    // followed by COLUMNS.
    std::unique_ptr<Attribute> column(DataResource& dr, const char* name) {
        auto a = named<Attribute>(name);
        EXPECT_EQ(a->setNativeDataType("INTEGER"), 0);
        EXPECT_EQ(a->setODBCDataType("INTEGER"), 0);
        EXPECT_EQ(dr.createAttribute(a.get(), 1), 0) << name;
        return a;
    }
    // A schedule starting on 1 July 2003 at 06:05:09, daily.
    static std::unique_ptr<BVSchedule> schedule() {
        // Not stored here: the caller decides whether a step, a process or nothing owns it, and
        // the NAME key follows from that.
        auto s = std::make_unique<BVSchedule>();
        EXPECT_EQ(s->setSchedType(BVSchedule::daily), 0);
        EXPECT_EQ(s->setYear(2003), 0);
        EXPECT_EQ(s->setMonthOfYear(7), 0);
        EXPECT_EQ(s->setDayOfMonth(1), 0);
        EXPECT_EQ(s->setHour(6), 0);
        EXPECT_EQ(s->setMinute(5), 0);
        EXPECT_EQ(s->setSecond(9), 0);
        return s;
    }
    // The object as the export reads it back: by id, in a new object.
    template <class T>
    std::unique_ptr<T> reread(const DIRBase& stored) {
        // A fresh object holds only what the database returned, so its keys cannot come from
        // values the test set on the stored one.
        auto object = std::make_unique<T>();
        DIRId id = stored.getDIRId();
        EXPECT_EQ(object->retrieveId(id), 0);
        return object;
    }
    template <class T>
    std::unique_ptr<T> defaulted(const char* name) {
        // The name is kept, but the default flag outranks it in the key list: Everyone is keyed as
        // NAME(-99999).
        auto object = named<T>(name);
        EXPECT_EQ(object->setZQdefault(1), 0);
        return object;
    }

    // As a member of the fixture it is built before SetUp runs and outlives the objects local to a
    // test body.
    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
};

// The rc that building the object's key list throws; code 0 when it throws none.
ZQRC thrownBy(DIRBase& object) {
    try {
        // The constructor builds the key list, so a refusal comes out of it as a thrown ZQRC. The
        // entry is dropped at once and does not join the export list.
        TagX_Obj entry(&object);
    } catch (const ZQRC& rc) {
        return rc;
    }
    return ZQRC();
}

TEST_F(ExportOfferIndexKeys, EveryExportedTypeHasItsKeyList) {
    auto step = named<BusinessView>("Sales (EU)");
    ASSERT_EQ(step->create(1), 0);
    auto process = named<Process>("nightly");
    ASSERT_EQ(process->create(1), 0);
    // All four schedules share type and time, so only NAME can tell their keys apart.
    auto ofStep = schedule(), ofProcess = schedule(), ofNeither = schedule(), ownName = schedule();
    ASSERT_EQ(ownName->setName("Night (1)"), 0);
    // ofStep and ownName hang on the same step; the one without a name of its own takes the
    // step's, the other keeps Night (1). ofNeither is stored alone and gets an empty NAME.
    ASSERT_EQ(step->createBVSchedule(ofStep.get()), 0);
    ASSERT_EQ(step->createBVSchedule(ownName.get()), 0);
    ASSERT_EQ(process->createBVSchedule(ofProcess.get()), 0);
    ASSERT_EQ(ofNeither->create(1), 0);
    auto sales = source("Sales (EU)", "SALESDB");
    auto orders = table(*sales, "dbo.orders");
    auto amount = column(*orders, "AMOUNT");
    ASSERT_EQ(db.connection().commit(), 0);

    // Map and user are keyed from their own fields, so they need not be stored; the user's key is
    // its user id, not a name.
    auto map = std::make_unique<Map>();
    ASSERT_EQ(map->setBVName("Sales (EU)"), 0);
    ASSERT_EQ(map->setSeqNo(4), 0);
    auto user = std::make_unique<ZQUser>();
    ASSERT_EQ(user->setUserid("ops(1)"), 0);

    // The daily type is written as 3, and month 7, day 1 and hour 6 are padded to two digits; the
    // time ends in six digits of fraction.
    const std::string when = "SCHTYPE(3) SCHTIME(2003-07-01-06:05:09.000000) ";
    // Each parenthesis inside these values is put between quotes, so Sales (EU) becomes Sales
    // '('EU')', which sets it apart from the parentheses that enclose a value. Every key ends in a
    // blank.
    const std::string orderKeys = "DBNAME(Sales '('EU')') OWNER(dbo) TABLES(orders) ";
    // The table owns its objects; map and user are moved into it and are null afterwards.
    // Schedules, tables and columns are reread because their keys rest on an owner found in the
    // database.
    const struct {
        std::unique_ptr<DIRBase> object;
        std::string keys;
    } cases[] = {
        {reread<BusinessView>(*step), "NAME(Sales '('EU')') "},
        {named<BVAlias>("A(1)"), "NAME(A'('1')') "},
        {named<UserFunction>("Approve"), "NAME(Approve) "},
        {named<ProgFunc>("Load (fast)"), "NAME(Load '('fast')') "},
        {named<UDPGrouping>("Loaders"), "NAME(Loaders) "},
        {named<Subject>("Finance"), "NAME(Finance) "},
        {reread<Process>(*process), "NAME(nightly) "},
        {named<StarSchema>("Star"), "NAME(Star) "},
        {reread<BVSchedule>(*ofStep), "NAME(Sales '('EU')') " + when},
        {reread<BVSchedule>(*ofProcess), "NAME(nightly) " + when},
        {reread<BVSchedule>(*ofNeither), "NAME() " + when},
        {reread<BVSchedule>(*ownName), "NAME(Night '('1')') " + when},  // its own name first
        {reread<InformationResource>(*sales), "NAME(Sales '('EU')') DBNAME(SALESDB) "},
        {reread<DataResource>(*orders), orderKeys},
        {reread<Attribute>(*amount), orderKeys + "COLUMNS(AMOUNT) "},
        {defaulted<SecurityGroup>("Everyone"), "NAME(-99999) "},
        {named<SecurityGroup>("Admins (all)"), "NAME(Admins '('all')') "},
        {defaulted<AgentSite>("local"), "NAME(-99999) "},
        {named<AgentSite>("site(2)"), "NAME(site'('2')') "},
        {std::move(map), "MAPBVNAM(Sales '('EU')') MAPSEQNO(4) "},
        {std::move(user), "USRID(ops'('1')') "},
        {std::make_unique<KeyedProgram>("0000000042AggreFunc(1)"), "PGMUNKEY(0000000042AggreFunc(1)) "},  // no encoding
        {std::make_unique<WithId<AttributeLink>>("0000000101"), "ATLDIRID(0000000101) "},
        {std::make_unique<WithId<ProgParm>>("0000000102"), "PRMID(0000000102) "},
        {std::make_unique<WithId<PrimaryKey>>("0000000103"), "KEYID(0000000103) "},
        {std::make_unique<WithId<ForeignKey>>("0000000104"), "KEYID(0000000104) "},
        {std::make_unique<WithId<DRCorrelation>>("0000000105"), "KEYID(0000000105) "},
        {std::make_unique<WithId<KeyMap>>("0000000106"), "MAPID(0000000106) "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DIRBase::objectTypeToString(c.object->getType()).toAscii());
        EXPECT_EQ(keyText(*c.object), c.keys);
        EXPECT_EQ(TagX_Obj(c.object.get()).getType(), c.object->getType());
    }
}

TEST_F(ExportOfferIndexKeys, ATypeWithoutAKeyListIsAnInternalError) {
    TrigFunc trigger;
    BVSecurity rights;
    CustomCalender calendar;
    OLAPCube cube;
    // The element type is spelled out because pointers to different classes give no common type to
    // deduce.
    for (DIRBase* object : std::initializer_list<DIRBase*>{&trigger, &rights, &calendar, &cube}) {
        SCOPED_TRACE(DIRBase::objectTypeToString(object->getType()).toAscii());
        const ZQRC rc = thrownBy(*object);
        EXPECT_EQ(rc.GetCode(), tagx::kInvalidObjectType);
        // Pinned as a number too: callers of the export list test for 99, so a new value for the
        // constant would break them.
        EXPECT_EQ(rc.GetCode(), 99);
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("TagX_Obj::TagX_Obj"));
        EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("tagxlist"));
        EXPECT_EQ(rc.GetSystemMessage(), ZQSTRING("Internal error: invalid DIRBase::objectType."));
        Euit_ParmList keys;
        // The refusal passes through addElem and comes before anything is appended, so the list
        // stays empty for each type.
        EXPECT_THROW(list().addElem(object, keys), ZQRC);
        EXPECT_EQ(list().entries(), 0u);
    }
}

TEST_F(ExportOfferIndexKeys, ATableWithoutItsSourceOrAColumnWithoutItsTableHasNoKey) {
    auto sales = source("Sales", "SALESDB");
    auto orders = table(*sales, "dbo.orders");
    auto amount = column(*orders, "AMOUNT");
    // Only the relations go; the rows of the table and the column stay, so both can still be
    // reread by id and the failure comes from the missing owner alone.
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE relation_name IN ('IR_TO_DR_Rel'," +
                      " 'DR_TO_Attr_Rel')"),
              0);
    ASSERT_EQ(db.connection().commit(), 0);
    auto orphanTable = reread<DataResource>(*orders);
    auto orphanColumn = reread<Attribute>(*amount);
    for (DIRBase* object : std::initializer_list<DIRBase*>{orphanTable.get(), orphanColumn.get()}) {
        const ZQRC rc = thrownBy(*object);
        EXPECT_EQ(rc.GetCode(), tagx::kNoKeyOwner);
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsImport);
        EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("tagxlist"));
        EXPECT_EQ(rc.token(0), DIRBase::objectTypeToString(object->getType()));
    }
    // A table that was never stored: its source's read fails, and that failure ends the entry.
    DataResource unstored;
    // thrownBy gives code 0 when nothing is thrown, so a non-zero code shows that the constructor
    // threw.
    EXPECT_NE(thrownBy(unstored).GetCode(), 0);
}

TEST_F(ExportOfferIndexKeys, TablesAreOneEntryPerSourceSchemaAndExactName) {
    auto east = source("East", "EASTDB"), west = source("West", "WESTDB");
    auto eastOrders = table(*east, "dbo.orders");
    auto westOrders = table(*west, "dbo.orders");
    auto eastUpper = table(*east, "dbo.ORDERS");
    ASSERT_EQ(db.connection().commit(), 0);
    // A second object for the same row: equality must come from type and keys, not from the
    // object's address.
    auto eastAgain = reread<DataResource>(*eastOrders);

    // offer gives 0 for a new entry; addElem below gives 1 for a listed one and still fills keys.
    // Four offers leave three entries.
    EXPECT_EQ(offer(*eastOrders), 0);
    EXPECT_EQ(offer(*westOrders), 0);  // another DBNAME
    EXPECT_EQ(offer(*eastUpper), 0);   // names are compared exactly, case included
    Euit_ParmList keys;
    EXPECT_EQ(list().addElem(eastAgain.get(), keys), 1);  // another path to the first table
    EXPECT_EQ(keyText(keys), "DBNAME(East) OWNER(dbo) TABLES(orders) ");
    EXPECT_EQ(list().entries(), 3u);
}

}  // namespace
