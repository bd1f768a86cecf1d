/*
 * Checks how the payload record types compare, copy, count, start out and trace. Most tests hand a
 * base record and a table of single-member changes to one shared helper, which applies each change
 * to a fresh copy and compares it with the base in both directions. The tables therefore spell out
 * which members each equality operator reads and which it ignores. The remaining tests build
 * nested records to show that copies are independent, and capture standard output to check the
 * trace lines. The debug level is global state shared by the tests, so the fixture puts it back
 * after each one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "payloadlists.h"
#include "trace.h"
#include "tracelines.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The tests share only the clean-up below; each builds its own records.
class PayloadRecord : public testing::Test {
protected:
    // Runs after a failed assertion too, so a test that raised the level to 4 cannot make later
    // tests write trace lines into output they capture.
    void TearDown() override { setDebugBasert(0); }
};

// A change to one member and whether the changed record still compares equal.
template <class R>
struct Change {
    // Used only as the failure message. Without it a failing row could not be told from its
    // neighbours, since they all run through the same two expectations.
    const char* member;
    // Edits the record in place. It must leave the member with a value other than the base's, or a
    // row that expects inequality fails and a row that expects equality proves nothing.
    std::function<void(R&)> apply;
    bool staysEqual;
};

// Works for any record with a copy constructor and an operator== whose result compares with 1 and
// 0. A row marked true documents an ignored member, a row marked false a compared one. When a
// member is added to an operator==, its row has to change from true to false.
template <class R>
void expectEquality(const R& base, const std::vector<Change<R>>& changes) {
    // The unchanged copy comes first: if copying lost a compared member, the rows that expect
    // equality below would mislead.
    EXPECT_EQ(base == R(base), 1);
    for (const auto& c : changes) {
        // A new copy for each row keeps the changes from piling up; otherwise one unequal row
        // would make the later ones unequal as well.
        R changed(base);
        c.apply(changed);
        // Both orders are compared, so an operator that treats its left and right side differently
        // is noticed.
        EXPECT_EQ(base == changed, c.staysEqual ? 1 : 0) << c.member;
        EXPECT_EQ(changed == base, c.staysEqual ? 1 : 0) << c.member;
    }
}

// Appending keeps the result different from the input for every string, the empty one included:
// "T" becomes "TX" and "" becomes "X".
ZQSTRING other(const ZQSTRING& s) { return s + "X"; }

TEST_F(PayloadRecord, DefaultsAreEmptyAndZeroButColAttrNumber1) {
    const ZQAttributeData a;
    EXPECT_TRUE(a.TableName.empty() && a.Remarks.empty());
    // One sum stands for seven members, so a single default of, say, 1 makes the total 1 and the
    // check fails without naming the member.
    EXPECT_EQ(a.SQLType + a.CType + a.Scale + a.PrecDigits + a.IsNull + a.Offset + a.Number, 0);
    const ZQColAttrData c;
    EXPECT_TRUE(c.ColName.empty());
    EXPECT_EQ(c.Number1, 1);
    EXPECT_EQ(c.Number2, 0);
    const ZQBONode n;
    EXPECT_TRUE(n.BapiParamList.isEmpty() && n.BOBapiList.isEmpty());
}

TEST_F(PayloadRecord, AttributeEqualityIgnoresTheLayoutNumbers) {
    // The compared members get values first, so that the changes below really change something:
    // clearing Remarks matters only because it holds "R", and Number goes from 3 to 4.
    ZQAttributeData a;
    a.SetTableName(u"T");
    a.SetTableQualifier(u"Q");
    a.SetColumnName(u"C");
    a.SQLType = 12;
    a.SetRemarks(u"R");
    a.Number = 3;
    using R = ZQAttributeData;
    // Two attributes that differ only in CType, Scale, PrecDigits, IsNull or Offset count as the
    // same. Code that looks for such differences cannot rely on this operator.
    expectEquality<R>(a, {
        {"CType", [](R& r) { r.CType = 9; }, true},
        {"Scale", [](R& r) { r.Scale = 9; }, true},
        {"PrecDigits", [](R& r) { r.PrecDigits = 9; }, true},
        {"IsNull", [](R& r) { r.IsNull = 1; }, true},
        {"Offset", [](R& r) { r.Offset = 9; }, true},
        {"TableName", [](R& r) { r.TableName = other(r.TableName); }, false},
        {"TableQualifier", [](R& r) { r.TableQualifier = other(r.TableQualifier); }, false},
        {"ColumnName", [](R& r) { r.ColumnName = u"c"; }, false},  // case counts
        {"SQLType", [](R& r) { r.SQLType = 1; }, false},
        {"Remarks", [](R& r) { r.Remarks.clear(); }, false},
        {"Number", [](R& r) { r.Number = 4; }, false},
    });
    // The rows worked on copies, so the base still holds the value its setter stored; the "c"
    // given to ColumnName above must not show here.
    EXPECT_EQ(a.GetColumnName(), ZQSTRING(u"C"));
}

TEST_F(PayloadRecord, PrimaryKeyEqualityUsesTheUnderscoreSet) {
    // The record has two sets of similar names. Table_Name and Table_Qualifier take part in
    // equality, while TableName, TableQualifier and TableOwner do not, and neither does
    // Table_Owner in spite of its underscore. Filling in the wrong set leaves two different keys
    // equal.
    ZQPrimaryKeyData k;
    k.SetTable_Name(u"T");
    k.SetTable_Qualifier(u"Q");
    k.SetColumn_Name(u"C");
    k.SetPK_Name(u"PK");
    using R = ZQPrimaryKeyData;
    expectEquality<R>(k, {
        {"Table_Owner", [](R& r) { r.Table_Owner = u"O"; }, true},
        {"Key_Seq", [](R& r) { r.Key_Seq = 2; }, true},
        {"TableQualifier", [](R& r) { r.TableQualifier = u"x"; }, true},
        {"TableOwner", [](R& r) { r.TableOwner = u"x"; }, true},
        {"TableName", [](R& r) { r.TableName = u"x"; }, true},
        {"Table_Name", [](R& r) { r.Table_Name = u"t"; }, false},
        {"Table_Qualifier", [](R& r) { r.Table_Qualifier = u"q"; }, false},
        {"Column_Name", [](R& r) { r.Column_Name = u"D"; }, false},
        {"PK_Name", [](R& r) { r.PK_Name = u"pk"; }, false},
    });
}

TEST_F(PayloadRecord, ForeignKeyEqualityUsesTheForeignSideOnly) {
    ZQForeignKeyData k;
    k.SetFKTable_Name(u"F");
    k.SetFKTable_Qualifier(u"Q");
    k.SetFKTable_Owner(u"O");
    k.SetFK_Name(u"FK");
    k.SetFKColumn_Name(u"C");
    using R = ZQForeignKeyData;
    // What the key refers to plays no part: two records with the same foreign side are equal even
    // if their PKTable_Name differs. The underscore matters here too, since FKTable_Owner is
    // compared and FKTableOwner is not. The two rules and Key_Seq are also ignored.
    expectEquality<R>(k, {
        {"PKTable_Qualifier", [](R& r) { r.PKTable_Qualifier = u"x"; }, true},
        {"PKTable_Owner", [](R& r) { r.PKTable_Owner = u"x"; }, true},
        {"PKTable_Name", [](R& r) { r.PKTable_Name = u"x"; }, true},
        {"PKColumn_Name", [](R& r) { r.PKColumn_Name = u"x"; }, true},
        {"PK_Name", [](R& r) { r.PK_Name = u"x"; }, true},
        {"PKTableName", [](R& r) { r.PKTableName = u"x"; }, true},
        {"FKTableOwner", [](R& r) { r.FKTableOwner = u"x"; }, true},
        {"Key_Seq", [](R& r) { r.Key_Seq = 5; }, true},
        {"Update_Rule", [](R& r) { r.Update_Rule = u"1"; }, true},
        {"Delete_Rule", [](R& r) { r.Delete_Rule = u"1"; }, true},
        {"FKTable_Name", [](R& r) { r.FKTable_Name = u"G"; }, false},
        {"FKTable_Qualifier", [](R& r) { r.FKTable_Qualifier = u"q"; }, false},
        {"FKTable_Owner", [](R& r) { r.FKTable_Owner = u"o"; }, false},
        {"FK_Name", [](R& r) { r.FK_Name = u"fk"; }, false},
        {"FKColumn_Name", [](R& r) { r.FKColumn_Name = u"D"; }, false},
    });
}

TEST_F(PayloadRecord, SmallRecordsCompareEveryMarkedMember) {
    ZQColAttrData c;
    c.ColName = u"C";
    // Number1 is changed to 0 here, not to 1 as in the other records, because 1 is its default and
    // setting it again would change nothing.
    expectEquality<ZQColAttrData>(c, {
        {"ColName", [](ZQColAttrData& r) { r.ColName = u"c"; }, false},
        {"Number1", [](ZQColAttrData& r) { r.Number1 = 0; }, false},
        {"Number2", [](ZQColAttrData& r) { r.Number2 = 1; }, false},
    });
    ZQCfgParm p;
    p.CfgName = u"N";
    p.CfgComp = u"K";
    p.CfgValType = u"C";
    p.CfgValChar = u"v";
    // Every row expects inequality. The text changes are of letter case alone, "N" to "n" for
    // example, so they also show that the comparison folds no case.
    expectEquality<ZQCfgParm>(p, {
        {"CfgName", [](ZQCfgParm& r) { r.CfgName = u"n"; }, false},
        {"CfgComp", [](ZQCfgParm& r) { r.CfgComp = u"k"; }, false},
        {"CfgValType", [](ZQCfgParm& r) { r.CfgValType = u"N"; }, false},
        {"CfgValChar", [](ZQCfgParm& r) { r.CfgValChar = u"V"; }, false},
        {"CfgValInt", [](ZQCfgParm& r) { r.CfgValInt = -1; }, false},
    });
    ZQYXNData y;
    y.SchemaName = u"S";
    y.DataImportName = u"I";
    expectEquality<ZQYXNData>(y, {
        {"SchemaName", [](ZQYXNData& r) { r.SchemaName = u"s"; }, false},
        {"Number1", [](ZQYXNData& r) { r.Number1 = 1; }, false},
        {"Number2", [](ZQYXNData& r) { r.Number2 = 1; }, false},
        {"DataImportName", [](ZQYXNData& r) { r.DataImportName = u"i"; }, false},
    });
    ZQRfcFieldDesc f;
    f.ValueType = u"C";
    // Value is ignored, and so are Number3 to Number6: two descriptions that carry different
    // values are equal as long as Number1, Number2 and ValueType agree.
    expectEquality<ZQRfcFieldDesc>(f, {
        {"Number3", [](ZQRfcFieldDesc& r) { r.Number3 = 1; }, true},
        {"Number4", [](ZQRfcFieldDesc& r) { r.Number4 = 1; }, true},
        {"Number5", [](ZQRfcFieldDesc& r) { r.Number5 = 1; }, true},
        {"Number6", [](ZQRfcFieldDesc& r) { r.Number6 = 1; }, true},
        {"Value", [](ZQRfcFieldDesc& r) { r.Value = u"v"; }, true},
        {"Number1", [](ZQRfcFieldDesc& r) { r.Number1 = 1; }, false},
        {"Number2", [](ZQRfcFieldDesc& r) { r.Number2 = 1; }, false},
        {"ValueType", [](ZQRfcFieldDesc& r) { r.ValueType = u"c"; }, false},
    });
}

TEST_F(PayloadRecord, BusinessObjectEqualityIgnoresNestedLists) {
    ZQBOName name;
    name.InternalBOName = u"I";
    name.ExternalBOName = u"E";
    // Equality stops at the record's own names. A record with one more entry in StringList still
    // equals the one without it.
    expectEquality<ZQBOName>(name, {
        {"StringList", [](ZQBOName& r) { r.StringList.append(u"x"); }, true},
        {"InternalBOName", [](ZQBOName& r) { r.InternalBOName = u"i"; }, false},
        {"ExternalBOName", [](ZQBOName& r) { r.ExternalBOName = u"e"; }, false},
    });
    ZQBONode node;
    node.InternalName = u"I";
    // Appending a default record makes the list lengths differ, 0 against 1, which is enough to
    // show that neither list is looked at. The description is ignored as well.
    expectEquality<ZQBONode>(node, {
        {"BOBapiList", [](ZQBONode& r) { r.BOBapiList.append(ZQBOBapi()); }, true},
        {"BapiParamList", [](ZQBONode& r) { r.BapiParamList.append(ZQBapiParam()); }, true},
        {"ShortDescription", [](ZQBONode& r) { r.ShortDescription = u"d"; }, true},
        {"InternalName", [](ZQBONode& r) { r.InternalName = u"i"; }, false},
        {"ExternalName", [](ZQBONode& r) { r.ExternalName = u"e"; }, false},
    });
    ZQBOBapi bapi;
    // The base stays at its defaults, because each row already moves one member away from them.
    expectEquality<ZQBOBapi>(bapi, {
        {"BapiParamList", [](ZQBOBapi& r) { r.BapiParamList.append(ZQBapiParam()); }, true},
        {"ShortDescription", [](ZQBOBapi& r) { r.ShortDescription = u"d"; }, true},
        {"InternalName", [](ZQBOBapi& r) { r.InternalName = u"i"; }, false},
        {"ExternalName", [](ZQBOBapi& r) { r.ExternalName = u"e"; }, false},
        {"Number", [](ZQBOBapi& r) { r.Number = 1; }, false},
        {"CreatedRelease", [](ZQBOBapi& r) { r.CreatedRelease = u"1"; }, false},
        {"RfcName", [](ZQBOBapi& r) { r.RfcName = u"f"; }, false},
        {"ObsoletedRelease", [](ZQBOBapi& r) { r.ObsoletedRelease = u"1"; }, false},
    });
    ZQBapiParam param;
    // Of the text members, RfcStruct, RfcField and ShortDescription are ignored while RfcName and
    // ParamUsage count, so the names alone do not tell which group a member belongs to.
    expectEquality<ZQBapiParam>(param, {
        {"RfcFieldDescList", [](ZQBapiParam& r) { r.RfcFieldDescList.append(ZQRfcFieldDesc()); }, true},
        {"RfcStElemDescList", [](ZQBapiParam& r) { r.RfcStElemDescList.append(ZQRfcStElemDesc()); }, true},
        {"RfcStruct", [](ZQBapiParam& r) { r.RfcStruct = u"s"; }, true},
        {"RfcField", [](ZQBapiParam& r) { r.RfcField = u"f"; }, true},
        {"ShortDescription", [](ZQBapiParam& r) { r.ShortDescription = u"d"; }, true},
        {"InternalName", [](ZQBapiParam& r) { r.InternalName = u"i"; }, false},
        {"ExternalName", [](ZQBapiParam& r) { r.ExternalName = u"e"; }, false},
        {"ParamUsage", [](ZQBapiParam& r) { r.ParamUsage = u"u"; }, false},
        {"Number1", [](ZQBapiParam& r) { r.Number1 = 1; }, false},
        {"Number2", [](ZQBapiParam& r) { r.Number2 = 1; }, false},
        {"Number3", [](ZQBapiParam& r) { r.Number3 = 1; }, false},
        {"Number4", [](ZQBapiParam& r) { r.Number4 = 1; }, false},
        {"RfcName", [](ZQBapiParam& r) { r.RfcName = u"r"; }, false},
    });
    ZQRfcStElemDesc elem;
    expectEquality<ZQRfcStElemDesc>(elem, {
        {"RfcFieldDescList", [](ZQRfcStElemDesc& r) { r.RfcFieldDescList.append(ZQRfcFieldDesc()); }, true},
        {"StructureName", [](ZQRfcStElemDesc& r) { r.StructureName = u"s"; }, false},
        {"ElementName", [](ZQRfcStElemDesc& r) { r.ElementName = u"e"; }, false},
    });
}

TEST_F(PayloadRecord, ResultRowsCompareValueByValue) {
    // Unlike the business-object records, a row is its list, so equality does read the values. The
    // steps cover two empty rows, one value against none, and one equal value on each side.
    ZQResultSetData a, b;
    EXPECT_EQ(a == b, 1);
    a.StringList.append(u"1");
    EXPECT_EQ(a == b, 0);
    b.StringList.append(u"1");
    EXPECT_EQ(a == b, 1);
    // The first values still match and the lengths are equal, so only a comparison that goes on to
    // the second value, and respects case, finds this difference.
    a.StringList.append(u"x");
    b.StringList.append(u"X");
    EXPECT_EQ(a == b, 0);
}

TEST_F(PayloadRecord, ResultRowSizeCountsUnits) {
    // The size is the sum of the string lengths in UTF-16 units, not the number of values. "ab"
    // gives 2, the empty string adds 0, and the character beyond the 16-bit range takes two units,
    // which makes 4 for three values.
    ZQResultSetData row;
    EXPECT_EQ(row.Size(), 0u);
    row.StringList.append(u"ab");
    row.StringList.append(ZQSTRING());
    EXPECT_EQ(row.Size(), 2u);
    row.StringList.append(u"\U0001F600");
    EXPECT_EQ(row.Size(), 4u);
}

// Builds a node with a record on every nesting level. It is filled from the innermost record
// outwards, so each one is complete before it is appended to its parent. The parameter is
// reachable by two paths, directly from the node and through its one BOBapiList entry.
ZQBONode deepNode() {
    ZQRfcFieldDesc field;
    field.Number1 = 1;
    field.Value = u"v";
    ZQRfcStElemDesc elem;
    elem.StructureName = u"S";
    elem.RfcFieldDescList.append(field);
    ZQBapiParam param;
    param.InternalName = u"P";
    param.RfcFieldDescList.append(field);
    param.RfcStElemDescList.append(elem);
    ZQBOBapi bapi;
    bapi.InternalName = u"B";
    bapi.BapiParamList.append(param);
    ZQBONode node;
    node.InternalName = u"N";
    node.BapiParamList.append(param);
    node.BOBapiList.append(bapi);
    return node;
}

TEST_F(PayloadRecord, CopiesOwnTheirNestedRecords) {
    const ZQBONode source = deepNode();
    ZQBONode copy(source);
    // A reference, not a copy, so the write below lands in the copied node itself, four lists
    // down. If any list on the way were shared between the two nodes, the source would show
    // "changed" as well.
    auto& deepField = copy.BOBapiList[0].BapiParamList[0].RfcStElemDescList[0].RfcFieldDescList[0];
    EXPECT_EQ(deepField.Value, ZQSTRING(u"v"));
    deepField.Value = u"changed";
    copy.BapiParamList[0].InternalName = u"changed";
    const auto& sourceField =
        source.BOBapiList[0].BapiParamList[0].RfcStElemDescList[0].RfcFieldDescList[0];
    EXPECT_EQ(sourceField.Value, ZQSTRING(u"v"));
    EXPECT_EQ(source.BapiParamList[0].InternalName, ZQSTRING(u"P"));

    // The target starts with two entries and the source has one, so the count tells the outcomes
    // apart: 1 means the old entries were replaced, 3 would mean the new one was added to them.
    ZQBONode assigned;
    assigned.BOBapiList.append(ZQBOBapi());
    assigned.BOBapiList.append(ZQBOBapi());
    assigned = source;
    EXPECT_EQ(assigned.BOBapiList.entries(), 1u);
    EXPECT_EQ(assigned.BOBapiList[0].InternalName, ZQSTRING(u"B"));
    // Different addresses show that the entry was duplicated, since equal contents alone would
    // also fit a shared one.
    EXPECT_NE(&assigned.BOBapiList[0], &source.BOBapiList[0]);
}

TEST_F(PayloadRecord, SelfAssignmentKeepsNestedLists) {
    ZQBONode node = deepNode();
    // A second name for the same object. An assignment that empties its own lists before it reads
    // the other side would lose everything here.
    const ZQBONode& same = node;
    node = same;
    // These are assertions that stop the test, because the indexing below needs the entries to be
    // there.
    ASSERT_EQ(node.BOBapiList.entries(), 1u);
    ASSERT_EQ(node.BapiParamList.entries(), 1u);
    EXPECT_EQ(node.BOBapiList[0].BapiParamList[0].RfcStElemDescList[0].StructureName,
              ZQSTRING(u"S"));
    ZQBOName name;
    name.StringList.append(u"a");
    const ZQBOName& sameName = name;
    name = sameName;
    // A count of 0 would mean the list was cleared before copying, and 2 that it was appended to
    // itself.
    EXPECT_EQ(name.StringList.entries(), 1u);
}

TEST_F(PayloadRecord, LifeCycleTraceAboveLevelThree) {
    // Four is the lowest level that writes these lines; the last part of this test shows that
    // three writes nothing.
    setDebugBasert(4);
    CaptureStdout();
    {
        // The inner scope makes both destructors run before the captured text is fetched, so their
        // lines are part of it.
        ZQAttributeData a;
        ZQAttributeData b(a);
        b = a;
        (void)(a == b);
    }
    // Six calls give twelve lines. The copy constructor writes the same text as the default one,
    // so the first two pairs look alike, and so do the two destructor pairs at the end.
    EXPECT_THAT(traceTexts(GetCapturedStdout()),
                testing::ElementsAre("enter method ZQAttributeData::ZQAttributeData()",
                                     "exit method ZQAttributeData::ZQAttributeData()",
                                     "enter method ZQAttributeData::ZQAttributeData()",
                                     "exit method ZQAttributeData::ZQAttributeData()",
                                     "enter method ZQAttributeData::operator=",
                                     "exit method ZQAttributeData::operator=",
                                     "enter method ZQAttributeData::operator==",
                                     "exit method ZQAttributeData::operator==",
                                     "enter method ZQAttributeData::~ZQAttributeData()",
                                     "exit method ZQAttributeData::~ZQAttributeData()",
                                     "enter method ZQAttributeData::~ZQAttributeData()",
                                     "exit method ZQAttributeData::~ZQAttributeData()"));

    // The level is still 4 here, so the empty output comes from the record types and not from the
    // setting.
    CaptureStdout();
    {
        ZQJRTableNameData j;
        ZQJRTableNameData k(j);
        k = j;
        ZQBOName n;
        ZQBOName m(n);  // business-object records trace only = and ==
    }
    EXPECT_EQ(GetCapturedStdout(), "");

    setDebugBasert(3);
    CaptureStdout();
    {
        ZQAttributeData a;
        ZQAttributeData b(a);
    }
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(PayloadRecord, UnequalResultRowsWriteNoExitLine) {
    // Both rows are built before the level goes up and the capture begins, so only the two
    // comparisons can write into it.
    ZQResultSetData a, b;
    b.StringList.append(u"x");
    setDebugBasert(4);
    CaptureStdout();
    (void)(a == b);
    (void)(a == a);
    // The unequal comparison leaves its enter line without a partner, while comparing a row with
    // itself writes both. Whoever pairs enter and exit lines in a trace has to allow for this.
    EXPECT_THAT(traceTexts(GetCapturedStdout()),
                testing::ElementsAre("enter method ZQResultSetData::operator==",
                                     "enter method ZQResultSetData::operator==",
                                     "exit method ZQResultSetData::operator=="));
}

}  // namespace
