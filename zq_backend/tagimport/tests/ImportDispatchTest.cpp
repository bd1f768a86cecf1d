// The import object: its two dispatch tables, the key rules, and the
// order of store and relation that add_relation keeps.
#include <gtest/gtest.h>

#include "Euit_List.h"
#include "NameNType.h"
#include "ZQ_Obj.h"
#include "importtesting.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

std::string text(const ZQSTRING& s) { return s.toAscii(); }

Euit_Parm parm(const char* name, const char* value) {
    Euit_Parm p{ZQSTRING(name)};
    p.set_parm_value(ZQSTRING(value));
    return p;
}

TEST(ImportDispatch, TypesOutsideTheTablesAreRefusedWith13220) {
    // The constructor refuses by throwing, so ADD_FAILURE is reached when a type is wrongly
    // accepted. The cast is needed because the loop runs over plain integers.
    for (int type : {0, 10, 11, 14, 20, 21, 22, 27, 28, 33}) {
        try {
            ZQ_Obj object(static_cast<DIRBase::objectType>(type));
            ADD_FAILURE() << type;
        } catch (const ZQRC& rc) {
            EXPECT_EQ(rc, tagcode::kNoDispatch) << type;
            EXPECT_EQ(text(rc.GetMethodName()), "ZQ_Obj::ZQ_Obj(qmdobj)");
            EXPECT_EQ(text(rc.GetExecutableName()), "EUIZQOBJ");
        }
    }
    // Casting to relobjType selects the other constructor and with it the table for relation ends.
    // The method name checked below, with relobj in place of qmdobj, proves that this one threw.
    for (int kind : {128, 153, 154}) {
        try {
            ZQ_Obj object(static_cast<NameNType2::relobjType>(kind));
            ADD_FAILURE() << kind;
        } catch (const ZQRC& rc) {
            EXPECT_EQ(rc, tagcode::kNoDispatch) << kind;
            EXPECT_EQ(text(rc.GetMethodName()), "ZQ_Obj::ZQ_Obj(relobj)");
        }
    }
}

TEST(ImportDispatch, EveryTypeAndRoleOfTheNameTablesHasItsEntry) {
    // The loop runs over the name table itself, so a type given a name but no dispatch entry makes
    // the test fail without anyone extending a list here. In that case the constructor throws and
    // ends the test.
    for (const ObjectTypeName& row : NameNType::rows()) {
        // A row may carry a name that stands for no object type, and such a row has no rules to
        // look up.
        if (row.type == DIRBase::NoType) continue;
        ZQ_Obj object(row.type);
        EXPECT_FALSE(object.isRelation) << row.name;
        const ObjectRules* rules = objectRules(row.type);
        ASSERT_NE(rules, nullptr) << row.name;
        EXPECT_NE(rules->set, nullptr) << row.name;
    }
    for (const RelationKindName& row : NameNType2::rows()) {
        // CTRLINFO has a name but is not expected to have relation rules, so it is left out before
        // the constructor is called.
        if (row.kind == NameNType2::CTRLINFO) continue;
        ZQ_Obj end(static_cast<NameNType2::relobjType>(row.kind));
        EXPECT_TRUE(end.isRelation);
        // The two link roles report NoType as their object type, unlike the other kinds, which
        // take on the type of their owner. Code that reads objType from a relation end has to
        // allow for this.
        const bool linkRole = row.kind == NameNType2::ATLATTR1 || row.kind == NameNType2::ATLATTR2;
        ASSERT_NE(relationRules(row.kind), nullptr) << row.name;
        EXPECT_NE(relationRules(row.kind)->addRel, nullptr) << row.name;
        EXPECT_EQ(end.objType, linkRole ? DIRBase::NoType : row.owner) << row.name;
    }
}

TEST(ImportDispatch, KeyRulesTakeExactlyTheKeyNames) {
    // The lower-case name shows that the match depends on case, and SERVER that an ordinary
    // parameter of the same type is not taken for a key.
    const struct {
        DIRBase::objectType type;
        const char* name;
        bool key;
    } cases[] = {
        {DIRBase::InformationResourceType, "NAME", true},
        {DIRBase::InformationResourceType, "DBNAME", true},
        {DIRBase::InformationResourceType, "name", false},
        {DIRBase::InformationResourceType, "SERVER", false},
        {DIRBase::BVScheduleType, "SCHTIME", true},
        {DIRBase::AttributeType, "COLUMNS", true},
        {DIRBase::MapType, "MAPSEQNO", true},
        {DIRBase::ZQUserType, "NAME", false},
    };
    for (const auto& c : cases) {
        ZQ_Obj object(c.type);
        // check_key adds the parameter if it is a key of the type and otherwise passes over it
        // without an error. A new object for each case keeps the count at 0 or 1.
        object.check_key(parm(c.name, "v"));
        EXPECT_EQ(object.keyList.entries(), c.key ? 1u : 0u) << c.type << " " << c.name;
    }
    // A relation end has key rules too: MAPID is kept and NAME dropped. The text form puts a space
    // after each key, hence the one at the end of MAPID(7).
    ZQ_Obj keyMapColumn(NameNType2::MAPPCOL);
    keyMapColumn.check_key(parm("MAPID", "7"));
    keyMapColumn.check_key(parm("NAME", "x"));
    EXPECT_EQ(text(keyMapColumn.keyList.toString()), "MAPID(7) ");
}

using ImportDispatchStore = ImportTest;

TEST_F(ImportDispatchStore, ARelationFromAnObjectNeitherDefinedNorStoredFailsWith13224) {
    // Only keys are set, as for an object that a relation mentions but the file does not define.
    // add_relation stores its source before relating it, and with no definition and no row to fall
    // back on, store_obj throws.
    ZQ_Obj source(DIRBase::InformationResourceType);
    source.check_key(parm("NAME", "GHOST"));
    source.check_key(parm("DBNAME", "DBGHOST"));
    ZQ_Obj target(DIRBase::AgentSiteType);
    target.check_key(parm("NAME", "SITE"));
    try {
        source.add_relation(target);
        ADD_FAILURE();
    } catch (const ZQRC& rc) {
        EXPECT_EQ(rc, tagcode::kOnlyReferenced);
        EXPECT_EQ(text(rc.GetMethodName()), "ZQ_Obj::store_obj");
    }
}

TEST_F(ImportDispatchStore, ASourceRelatesNoUser) {
    // The source must exist first. Otherwise the relation would fail in store_obj, as in the test
    // above, before the user is looked at as a target.
    ASSERT_EQ(import(tagFile({source("S1")})), 0);
    ZQ_Obj source(DIRBase::InformationResourceType);
    source.check_key(parm("NAME", "S1"));
    source.check_key(parm("DBNAME", "DBS1"));
    ZQ_Obj user(DIRBase::ZQUserType);
    user.check_key(parm("USRID", "someone"));
    try {
        source.add_relation(user);
        ADD_FAILURE();
    } catch (const ZQRC& rc) {
        EXPECT_EQ(rc, tagcode::kRelationTarget);
        EXPECT_EQ(text(rc.GetMethodName()), "InformationResource_addRel");
        // The failure's tokens name the source class first and the refused target class second.
        EXPECT_EQ(text(rc.token(0)), "InformationResource");
        EXPECT_EQ(text(rc.token(1)), "ZQUser");
    }
}

TEST_F(ImportDispatchStore, AnObjectIsStoredOnceThenOnlyReferenced) {
    ZQ_Obj object(DIRBase::InformationResourceType);
    for (const char* p : {"NAME", "DBNAME"}) object.check_key(parm(p, "X"));
    // NAME is passed twice on purpose: check_key puts it in the key list, and set_attribute makes
    // it a value of the object.
    object.set_attribute(parm("NAME", "X"));
    object.set_attribute(parm("DBTYPE", "-99999"));
    // The steps follow the object's state. Setting attributes leaves it New, validate() stores it,
    // and the shared list then reports it Present under its type and keys. A further store_obj()
    // finds that state and returns 0 without adding a row.
    EXPECT_EQ(object.indexState, Euit_List::New);
    EXPECT_EQ(object.validate(), 0);
    EXPECT_EQ(Euit_List::instance().getState(DIRBase::InformationResourceType, object.keyList), Euit_List::Present);
    EXPECT_EQ(object.store_obj(), 0) << "a stored object is not stored again";
    EXPECT_EQ(number("SELECT count(*) FROM " + table("inforesource")), 1);
}

}  // namespace
