/*
 * Packs typed lists into byte buffers, reads them back and compares the bytes, with hand-worked
 * examples fixing the exact wire form. Sample records are built from a seed, and typed tests run
 * the same properties over the kinds in Kinds through listOps, which supplies the size, write and
 * read functions of a kind. Writers and readers share a position that moves past what they handled
 * and stays put when a read is refused. The size has to be computed before the write, because the
 * buffer is allocated from it. Result sets are tested apart, since their row count is not in the
 * bytes and must be given to the reader.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payloadlists.h"
#include "trace.h"
#include "tracelines.h"
#include "wirebytes.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The list packed into a buffer of exactly its computed size.
template <class E>
Bytes packed(const RWTValSlist<E>& list) {
    // An exact buffer catches errors both ways: a writer that stops short fails the position
    // check, and one that runs over leaves the allocation, which the address sanitizer reports.
    const ListOps<E> ops = listOps<E>();
    Bytes out(ops.size(list));
    unsigned position = 0;
    ops.write(list, out.data(), &position);
    EXPECT_EQ(position, out.size()) << "size and bytes written differ";
    return out;
}

// The list read from the whole of bytes.
template <class E>
RWTValSlist<E> unpacked(const Bytes& bytes) {
    RWTValSlist<E> list;
    unsigned position = 0;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    // After a failed read the test therefore goes on with whatever the list holds.
    EXPECT_TRUE(listOps<E>().read(list, bytes.data(), bytes.size(), &position));
    EXPECT_EQ(position, bytes.size());
    return list;
}

// Deduces the element type from records such as {c}. Text literals would deduce a pointer type, so
// lists of strings name ZQSTRING explicitly.
template <class E>
RWTValSlist<E> listOf(std::initializer_list<E> elements) {
    RWTValSlist<E> list;
    for (const E& e : elements) list.append(e);
    return list;
}

// --- Generated lists: every member set, texts of several scripts, negative
// numbers, empty texts and nested lists.

ZQSTRING text(int seed) {
    // The third index holds a surrogate pair, so text(3) is five 16-bit units long although it
    // shows four characters. Texts are measured in units, and a length counted in characters would
    // come out short here.
    static const char16_t* const kTexts[] = {u"A", u"", u"\u00c4\u00df", u"x\U0001F600y",
                                            u"SCHEMA.TABLE", u"\u65e5\u672c", u"-1"};
    // The appended seed keeps texts with the same base apart: text(0) is "A0" and text(7) is "A7".
    // It also means that no result is empty, so records that need an empty text set one directly.
    // Seeds must not be negative, as they index the table.
    return ZQSTRING(kTexts[seed % 7]) + ZQSTRING::number(seed);
}
// Multiples of three turn negative and long: 3 gives -3000 while 4 stays 4. Neighbouring seeds
// thus vary both the sign and the number of digits, and with them the written length.
int number(int seed) { return seed % 3 == 0 ? -seed * 1000 : seed; }

// Declared without a general body, so a kind added to Kinds without a specialization of its own
// does not build. The seed decides the member values and, in the nested kinds, the lengths of
// inner lists.
template <class E>
E sampleElement(int seed);

// The specializations differ only in their return type, which is where E is deduced from; calls
// have to name E, as in sampleElement<E>(i).
template <>
ZQPrimaryKeyData sampleElement(int s) {
    ZQPrimaryKeyData r;
    r.TableQualifier = text(s);
    r.TableOwner = text(s + 1);
    r.TableName = text(s + 2);
    r.Table_Qualifier = text(s + 3);
    r.Table_Owner = text(s + 4);
    r.Table_Name = text(s + 5);
    r.Column_Name = text(s + 6);
    r.Key_Seq = number(s);
    r.PK_Name = ZQSTRING();
    return r;
}
template <>
ZQForeignKeyData sampleElement(int s) {
    ZQForeignKeyData r;
    ZQSTRING* texts[] = {&r.PKTableQualifier, &r.PKTableOwner, &r.PKTableName,
                         &r.FKTableQualifier, &r.FKTableOwner, &r.FKTableName,
                         &r.PKTable_Qualifier, &r.PKTable_Owner, &r.PKTable_Name,
                         &r.PKColumn_Name, &r.FKTable_Qualifier, &r.FKTable_Owner,
                         &r.FKTable_Name, &r.FKColumn_Name, &r.Update_Rule,
                         &r.Delete_Rule, &r.FK_Name, &r.PK_Name};
    // The seed advances with each of the 18 texts, so neighbouring members differ and a swapped
    // pair shows up in the bytes. Key_Seq then uses the seed behind the last text: s = 3 gives
    // number(21), which is -21000.
    for (ZQSTRING* t : texts) *t = text(s++);
    r.Key_Seq = number(s);
    return r;
}
template <>
ZQAttributeData sampleElement(int s) {
    ZQAttributeData r;
    r.TableName = text(s);
    r.TableQualifier = text(s + 1);
    r.ColumnName = text(s + 2);
    r.SQLType = -3;
    r.CType = number(s + 3);
    r.Scale = number(s + 4);
    r.PrecDigits = number(s + 5);
    r.IsNull = 1;
    r.Offset = number(s + 6);
    r.Remarks = text(s + 7);
    r.Number = number(s + 8);
    return r;
}
template <>
ZQTableNameData sampleElement(int s) {
    ZQTableNameData r;
    r.TableName = text(s);
    r.Qualifier = text(s + 1);
    r.TypeName = u"VIEW";
    r.Remarks = text(s + 2);
    r.Number = number(s);
    r.DatabaseName = text(s + 3);
    return r;
}
template <>
ZQJRTableNameData sampleElement(int s) {
    ZQJRTableNameData r;
    r.SourceTableName = text(s);
    r.SourceTableSchema = text(s + 1);
    r.SourceViewQual = number(s + 2);
    r.CDTableName = text(s + 3);
    r.CDTableSchema = text(s + 4);
    r.CDPrefixChar = u"X";
    r.Number2 = number(s + 5);
    r.DatabaseName = text(s + 6);
    r.CaptureSchema = text(s + 7);
    r.ArchLevel = u"0201";
    return r;
}
template <>
ZQColAttrData sampleElement(int s) {
    ZQColAttrData r;
    r.ColName = text(s);
    r.Number1 = 0;  // not the default of a fresh record
    r.Number2 = number(s);
    return r;
}
template <>
ZQCfgParm sampleElement(int s) {
    ZQCfgParm r;
    r.CfgName = text(s);
    r.CfgComp = u"KERNEL";
    // Odd seeds give "C" and even ones "N", while the text and the number are filled in either
    // way.
    r.CfgValType = s % 2 ? u"C" : u"N";
    r.CfgValChar = text(s + 1);
    r.CfgValInt = number(s);
    return r;
}
template <>
ZQSTRING sampleElement(int s) { return text(s); }
// Stands before the records that nest it, because an explicit specialization has to be declared
// before its first use. The same holds for the other nested kinds below.
template <>
ZQRfcFieldDesc sampleElement(int s) {
    ZQRfcFieldDesc r;
    r.Number1 = number(s);
    r.Number2 = number(s + 1);
    r.Number3 = number(s + 2);
    r.Number4 = number(s + 3);
    r.Number5 = number(s + 4);
    r.ValueType = text(s);
    r.Value = text(s + 1);
    r.Number6 = number(s + 5);
    return r;
}
template <>
ZQRfcStElemDesc sampleElement(int s) {
    ZQRfcStElemDesc r;
    r.StructureName = text(s);
    r.ElementName = text(s + 1);
    // The remainder varies the inner length: seeds 1 to 4 give 1, 2, 0 and 1 fields, so a list of
    // four already mixes empty and filled inner lists.
    for (int i = 0; i < s % 3; ++i) r.RfcFieldDescList.append(sampleElement<ZQRfcFieldDesc>(s + i));
    return r;
}
template <>
ZQBapiParam sampleElement(int s) {
    ZQBapiParam r;
    r.InternalName = text(s);
    r.ExternalName = text(s + 1);
    r.ParamUsage = u"IMPORT";
    r.Number1 = number(s);
    r.Number2 = number(s + 1);
    r.Number3 = number(s + 2);
    r.Number4 = number(s + 3);
    r.RfcName = text(s + 2);
    r.RfcStruct = text(s + 3);
    r.RfcField = text(s + 4);
    r.ShortDescription = text(s + 5);
    for (int i = 0; i < 2; ++i) r.RfcFieldDescList.append(sampleElement<ZQRfcFieldDesc>(s + i));
    // The seed is moved by one against the outer record, so the inner structures have field counts
    // of their own. With s = 2 there are two structures, from seeds 3 and 4, holding 0 and 1
    // fields.
    for (int i = 0; i < s % 3; ++i) r.RfcStElemDescList.append(sampleElement<ZQRfcStElemDesc>(s + i + 1));
    return r;
}
template <>
ZQBOBapi sampleElement(int s) {
    ZQBOBapi r;
    r.InternalName = text(s);
    r.ExternalName = text(s + 1);
    r.ShortDescription = text(s + 2);
    r.Number = number(s);
    r.CreatedRelease = u"46C";
    r.RfcName = text(s + 3);
    r.ObsoletedRelease = ZQSTRING();
    for (int i = 0; i < s % 3; ++i) r.BapiParamList.append(sampleElement<ZQBapiParam>(s + i));
    return r;
}
template <>
ZQBONode sampleElement(int s) {
    ZQBONode r;
    r.InternalName = text(s);
    r.ExternalName = text(s + 1);
    r.ShortDescription = text(s + 2);
    // The nodes hold parameters directly as well as inside their BAPIs, so the parameter list is
    // exercised at two depths of the same record.
    r.BapiParamList.append(sampleElement<ZQBapiParam>(s + 1));
    for (int i = 0; i < 2; ++i) r.BOBapiList.append(sampleElement<ZQBOBapi>(s + i + 1));
    return r;
}
template <>
ZQBOName sampleElement(int s) {
    ZQBOName r;
    r.InternalBOName = text(s);
    r.ExternalBOName = text(s + 1);
    // Seeds 1 to 4 give 1, 2, 3 and 0 strings.
    for (int i = 0; i < s % 4; ++i) r.StringList.append(text(s + i));
    return r;
}
template <>
ZQYXNData sampleElement(int s) {
    ZQYXNData r;
    r.SchemaName = text(s);
    r.Number1 = number(s);
    r.Number2 = number(s + 1);
    r.DataImportName = text(s + 2);
    return r;
}

// Seeds start at 1, so a shorter sample is a prefix of a longer one and repeated calls yield equal
// lists. The tests rely on this when they pack a sample again to compare.
template <class E>
RWTValSlist<E> sampleList(int elements = 4) {
    RWTValSlist<E> list;
    for (int i = 1; i <= elements; ++i) list.append(sampleElement<E>(i));
    return list;
}

// --- Properties that every kind holds.

template <class E>
class PayloadListKind : public testing::Test {};
using Kinds = testing::Types<ZQPrimaryKeyData, ZQForeignKeyData, ZQAttributeData, ZQTableNameData,
                             ZQJRTableNameData, ZQColAttrData, ZQCfgParm, ZQSTRING, ZQBOName,
                             ZQBONode, ZQBOBapi, ZQBapiParam, ZQRfcStElemDesc, ZQRfcFieldDesc,
                             ZQYXNData>;
// Runs the typed tests below once for each type in Kinds. ZQResultSetData is not among them,
// because its reader needs the row count as an extra argument.
TYPED_TEST_SUITE(PayloadListKind, Kinds);

// Numbers travel as texts: five digits of length, then the digits themselves. A count of 0 is
// therefore "00001" followed by "0", six units or 12 bytes.
TYPED_TEST(PayloadListKind, EmptyListIsItsCountAlone) {
    const Bytes bytes = packed(RWTValSlist<TypeParam>());
    EXPECT_EQ(unitsOf(bytes), u"000010");
    EXPECT_TRUE(unpacked<TypeParam>(bytes).isEmpty());
}

// Byte equality of the lists rewritten covers every member, also those that
// the records' equality leaves out.
TYPED_TEST(PayloadListKind, SizeIsTheBytesWrittenAndTheListReadsBack) {
    // Ten elements make the count two digits long, "0000210" instead of "000011", so a size that
    // assumed a one-digit count would be two bytes short.
    for (int elements : {1, 4, 10}) {
        const RWTValSlist<TypeParam> list = sampleList<TypeParam>(elements);
        const Bytes bytes = packed(list);
        const RWTValSlist<TypeParam> back = unpacked<TypeParam>(bytes);
        ASSERT_EQ(back.entries(), list.entries());
        EXPECT_EQ(packed(back), bytes);
    }
}

TYPED_TEST(PayloadListKind, ReadingReplacesWhatTheListHeld) {
    const ListOps<TypeParam> ops = listOps<TypeParam>();
    RWTValSlist<TypeParam> list = sampleList<TypeParam>(3);
    const Bytes one = packed(sampleList<TypeParam>(1));
    unsigned position = 0;
    ASSERT_TRUE(ops.read(list, one.data(), one.size(), &position));
    EXPECT_EQ(list.entries(), 1u);

    // Over elements of other values, fewer and more than it reads: the list
    // is what was read, member for member.
    for (int held : {2, 4, 7}) {
        RWTValSlist<TypeParam> other;
        // Seeds from 20 on share no values with the sample from seeds 1 to 4, so a member or inner
        // element that survived the read would change the repacked bytes.
        for (int i = 0; i < held; ++i) other.append(sampleElement<TypeParam>(20 + i));
        const Bytes four = packed(sampleList<TypeParam>(4));
        position = 0;
        ASSERT_TRUE(ops.read(other, four.data(), four.size(), &position)) << held;
        EXPECT_EQ(packed(other), four) << held;
    }

    // A count of 0 must clear the list too; it still holds the element read at the start of the
    // test.
    const Bytes none = bytesOf(u"000010");
    position = 0;
    ASSERT_TRUE(ops.read(list, none.data(), none.size(), &position));
    EXPECT_TRUE(list.isEmpty());
}

// Both reads are given the size of the whole buffer, so the first has to stop by its own counts
// and not at the end of the bytes. The position it leaves is where the second list begins.
TYPED_TEST(PayloadListKind, ListsFollowEachOtherAtAnyOffset) {
    const ListOps<TypeParam> ops = listOps<TypeParam>();
    const RWTValSlist<TypeParam> first = sampleList<TypeParam>(2), second = sampleList<TypeParam>(3);
    Bytes buffer(1 + ops.size(first) + ops.size(second));  // one byte of noise: odd offsets
    unsigned position = 1;
    ops.write(first, buffer.data(), &position);
    ops.write(second, buffer.data(), &position);
    ASSERT_EQ(position, buffer.size());

    RWTValSlist<TypeParam> a, b;
    position = 1;
    ASSERT_TRUE(ops.read(a, buffer.data(), buffer.size(), &position));
    ASSERT_TRUE(ops.read(b, buffer.data(), buffer.size(), &position));
    EXPECT_EQ(position, buffer.size());
    EXPECT_EQ(packed(a), packed(first));
    EXPECT_EQ(packed(b), packed(second));
}

// Every cut of a packed list is refused: the list ends empty and the
// position stays. Each cut lies in a buffer of its own exact size, so a read
// past its end shows under the address sanitizer.
TYPED_TEST(PayloadListKind, EveryTruncationIsRefusedCleanly) {
    const ListOps<TypeParam> ops = listOps<TypeParam>();
    const Bytes whole = packed(sampleList<TypeParam>(2));
    // Cut 0 is input without a single byte, which is refused because even an empty list needs its
    // count. Odd cuts end in the middle of a 16-bit unit.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        // The list starts with one element, so finding it empty proves that the refused read
        // cleared it.
        RWTValSlist<TypeParam> list = sampleList<TypeParam>(1);
        unsigned position = 0;
        EXPECT_FALSE(ops.read(list, part.data(), part.size(), &position)) << cut;
        EXPECT_TRUE(list.isEmpty()) << cut;
        EXPECT_EQ(position, 0u) << cut;
    }
}

// A valid element follows the first three counts, so it is the count that causes the refusal.
// "000012" promises two elements where one follows, 2147483647 is the largest 32-bit int, and the
// last case announces two digits but brings one.
TYPED_TEST(PayloadListKind, HostileCountsAreRefused) {
    const ListOps<TypeParam> ops = listOps<TypeParam>();
    const Bytes element = packed(sampleList<TypeParam>(1));
    const std::u16string elementUnits = unitsOf(element).substr(6);  // behind "000011"
    const struct {
        const char* what;
        std::u16string units;
    } cases[] = {
        {"negative count", u"00002-1" + elementUnits},
        {"count beyond the bytes", u"00001" u"2" + elementUnits},
        {"count of the largest", u"000102147483647" + elementUnits},
        {"count cut", u"00002" u"1"},
    };
    for (const auto& c : cases) {
        const Bytes bytes = bytesOf(c.units);
        RWTValSlist<TypeParam> list;
        unsigned position = 0;
        EXPECT_FALSE(ops.read(list, bytes.data(), bytes.size(), &position)) << c.what;
        EXPECT_TRUE(list.isEmpty()) << c.what;
        EXPECT_EQ(position, 0u) << c.what;
    }
}

// A count that is no number reads as 0, as it always has.
TYPED_TEST(PayloadListKind, CountThatIsNoNumberReadsAsEmpty) {
    const Bytes bytes = bytesOf(u"00001x");
    RWTValSlist<TypeParam> list = sampleList<TypeParam>(1);
    unsigned position = 0;
    ASSERT_TRUE(listOps<TypeParam>().read(list, bytes.data(), bytes.size(), &position));
    EXPECT_TRUE(list.isEmpty());
    // The count text is consumed although it gave no number: six units, 12 bytes. A list behind it
    // would still be found.
    EXPECT_EQ(position, 12u);
}

// --- Golden examples, worked by hand from the wire layout.

class PayloadList : public testing::Test {
protected:
    // Puts the trace level back to 0 after each test of this fixture, so a test that raised it
    // does not make later ones print traces.
    void TearDown() override { setDebugBasert(0); }
};

// Fixes the layout itself. A round trip alone would also pass if writer and reader shared the same
// mistake, such as two members exchanged in both.
template <class E>
void expectGolden(const RWTValSlist<E>& list, std::u16string_view units) {
    const Bytes bytes = packed(list);
    EXPECT_EQ(bytes.size(), units.size() * 2);
    EXPECT_EQ(unitsOf(bytes), units) << printable(unitsOf(bytes));
    EXPECT_EQ(packed(unpacked<E>(bytes)), bytes);
}

TEST_F(PayloadList, ColumnListGolden) {
    ZQAttributeData c;
    c.TableName = u"T1";
    c.TableQualifier = u"S";
    c.ColumnName = u"C";
    c.SQLType = 12;
    c.CType = 1;
    c.Scale = 0;
    c.PrecDigits = 10;
    c.IsNull = 1;
    c.Offset = 0;
    // Behind the count come the three names, then SQLType 12, Scale 0, PrecDigits 10, IsNull 1,
    // CType 1, Offset 0, the empty Remarks and Number 0. An empty text is its length "00000"
    // alone.
    const std::u16string_view units =
        u"000011" u"00002T1" u"00001S" u"00001C" u"0000212" u"000010" u"0000210" u"000011"
        u"000011" u"000010" u"00000" u"000010";
    EXPECT_EQ(units.size(), 74u);
    expectGolden(listOf({c}), units);
}

// The example above has equal values in IsNull and CType and again in Scale and Offset, so
// exchanging them would go unseen there. Here the seven numbers all differ. CType follows IsNull
// on the wire.
TEST_F(PayloadList, ColumnNumbersComeBackInTheirOwnMembers) {
    ZQAttributeData c;
    c.SQLType = 1;
    c.Scale = 2;
    c.PrecDigits = 3;
    c.IsNull = 4;
    c.CType = 5;
    c.Offset = 6;
    c.Number = 7;
    EXPECT_EQ(unitsOf(packed(listOf({c}))),
              u"000011" u"00000" u"00000" u"00000" u"000011" u"000012" u"000013" u"000014"
              u"000015" u"000016" u"00000" u"000017");
    const ZQAttributeData back = unpacked<ZQAttributeData>(packed(listOf({c})))[0];
    EXPECT_EQ(back.SQLType, 1);
    EXPECT_EQ(back.Scale, 2);
    EXPECT_EQ(back.PrecDigits, 3);
    EXPECT_EQ(back.IsNull, 4);
    EXPECT_EQ(back.CType, 5);
    EXPECT_EQ(back.Offset, 6);
    EXPECT_EQ(back.Number, 7);
}

TEST_F(PayloadList, TableListGolden) {
    ZQTableNameData t;
    t.TableName = u"T";
    t.Qualifier = u"S";
    t.TypeName = u"TABLE";
    t.DatabaseName = u"DB";
    // The "00000" is the empty Remarks and the "000010" behind it is Number 0: an unset text takes
    // five units, a zero takes six.
    const std::u16string_view units =
        u"000011" u"00001T" u"00001S" u"00005TABLE" u"00000" u"000010" u"00002DB";
    EXPECT_EQ(units.size(), 46u);
    expectGolden(listOf({t}), units);
}

TEST_F(PayloadList, CaptureSchemaListGolden) {
    const std::u16string_view units = u"000012" u"00001A" u"00002BC";
    EXPECT_EQ(units.size(), 19u);
    expectGolden(listOf<ZQSTRING>({u"A", u"BC"}), units);
}

TEST_F(PayloadList, DataImportListGolden) {
    ZQYXNData y;
    y.SchemaName = u"S1";
    y.Number1 = 5;
    y.Number2 = -1;
    y.DataImportName = u"IMP";
    // The sign counts towards the length, so -1 is written as "00002-1".
    const std::u16string_view units = u"000011" u"00002S1" u"000015" u"00002-1" u"00003IMP";
    EXPECT_EQ(units.size(), 34u);
    expectGolden(listOf({y}), units);
}

TEST_F(PayloadList, BusinessObjectListGolden) {
    ZQBOBapi bapi;
    bapi.InternalName = u"M";
    bapi.RfcName = u"F";
    ZQBONode node;
    node.InternalName = u"N1";
    node.ExternalName = u"E1";
    node.BOBapiList.append(bapi);
    // The parameter list of the node precedes its BAPIs and writes its count even when empty. The
    // BAPI closes with the count of its own empty parameter list. The parts are 37 and 44 units
    // long, 81 in all.
    const std::u16string_view units =
        u"000011" u"00002N1" u"00002E1" u"00000" u"000010" u"000011"  // node, no parameters
        u"00001M" u"00000" u"00000" u"000010" u"00000" u"00001F" u"00000" u"000010";  // BAPI
    EXPECT_EQ(units.size(), 81u);
    expectGolden(listOf({node}), units);
}

TEST_F(PayloadList, BusinessObjectNameListGolden) {
    ZQBOName name;
    name.InternalBOName = u"N";
    name.ExternalBOName = u"X";
    name.StringList.append(u"a");
    name.StringList.append(u"bc");
    // The inner list has the same form as an outer one: the count 2, then the two texts with their
    // lengths.
    const std::u16string_view units =
        u"000011" u"00001N" u"00001X" u"000012" u"00001a" u"00002bc";
    EXPECT_EQ(units.size(), 37u);
    expectGolden(listOf({name}), units);
}

// One field record is used at two depths, directly in the parameter and inside its structure
// element. The lists come after the parameter's own members, fields before structures, and an
// inner list is written out in full before the next one starts.
TEST_F(PayloadList, NestedBusinessObjectsInWireOrder) {
    ZQRfcFieldDesc f;
    f.Number1 = 1;
    f.Number2 = 2;
    f.Number3 = 3;
    f.Number4 = 4;
    f.Number5 = 5;
    f.ValueType = u"C";
    f.Value = u"v";
    f.Number6 = 6;
    ZQRfcStElemDesc e;
    e.StructureName = u"S";
    e.ElementName = u"E";
    e.RfcFieldDescList.append(f);
    ZQBapiParam p;
    p.InternalName = u"I";
    p.ExternalName = u"X";
    p.ParamUsage = u"U";
    p.Number1 = 1;
    p.Number2 = 2;
    p.Number3 = 3;
    p.Number4 = 4;
    p.RfcName = u"R";
    p.RfcStruct = u"T";
    p.RfcField = u"F";
    p.ShortDescription = u"D";
    p.RfcFieldDescList.append(f);
    p.RfcStElemDescList.append(e);
    const std::u16string field =
        u"000011" u"000012" u"000013" u"000014" u"000015" u"00001C" u"00001v" u"000016";
    expectGolden(listOf({p}),
                 u"000011" u"00001I" u"00001X" u"00001U" u"000011" u"000012" u"000013" u"000014"
                 u"00001R" u"00001T" u"00001F" u"00001D"
                 u"000011" + field +                            // RfcFieldDescList
                 u"000011" u"00001S" u"00001E" u"000011" + field);  // RfcStElemDescList
}

TEST_F(PayloadList, CountOfTenTakesTwoDigits) {
    RWTValSlist<ZQSTRING> list;
    for (int i = 0; i < 10; ++i) list.append(ZQSTRING());
    const std::u16string units = unitsOf(packed(list));
    EXPECT_EQ(units.substr(0, 7), u"0000210");
    // Seven units for the two-digit count, then five for each of the ten empty texts: 57 units.
    EXPECT_EQ(units.size(), 7u + 10u * 5u);
}

// The writer cuts a text to 99999 units, and the size counts it so: a list
// behind it is read from where it really starts.
TEST_F(PayloadList, OverlongTextIsCountedAsWritten) {
    ZQAttributeData c;
    // One unit more than five length digits can express. The writer keeps 99999 units, so the
    // length still fits its field.
    c.Remarks = ZQSTRING(100000, u'r');
    c.Number = 7;
    const RWTValSlist<ZQAttributeData> columns = listOf({c});
    const RWTValSlist<ZQSTRING> behind = listOf<ZQSTRING>({u"after"});
    // The count takes 12 bytes. Three empty names take 30, seven one-digit numbers 84 and the
    // length of Remarks 10, together 124, which the formula groups as 10 * 11 + 2 * 7. The kept
    // text adds 2 * 99999.
    EXPECT_EQ(CalculateDataListSize(columns), 12u + 10u * 11u + 2u * (99999u + 7u));

    // If the size counted the uncut text, the buffer would be two bytes too long and the position
    // would miss its end after both writes.
    Bytes buffer(CalculateDataListSize(columns) + CalculateCaptureSchemaListSize(behind));
    unsigned position = 0;
    CopyDataListToBuffer(columns, buffer.data(), &position);
    CopyCaptureSchemaListToBuffer(behind, buffer.data(), &position);
    ASSERT_EQ(position, buffer.size());

    RWTValSlist<ZQAttributeData> columnsBack;
    RWTValSlist<ZQSTRING> behindBack;
    position = 0;
    ASSERT_TRUE(GetDataListFromBuffer(columnsBack, buffer.data(), buffer.size(), &position));
    ASSERT_TRUE(GetCaptureSchemaListFromBuffer(behindBack, buffer.data(), buffer.size(), &position));
    EXPECT_EQ(columnsBack[0].Remarks, ZQSTRING(99999, u'r'));
    EXPECT_EQ(columnsBack[0].Number, 7);
    ASSERT_EQ(behindBack.entries(), 1u);
    EXPECT_EQ(behindBack[0], ZQSTRING(u"after"));
}

TEST_F(PayloadList, BreakInsideANestedListIsRefused) {
    ZQBONode node = sampleElement<ZQBONode>(2);
    node.BOBapiList.append(ZQBOBapi());  // ends in its empty parameter list
    Bytes bytes = packed(listOf({node}));
    // Make the last nested count claim one element more than follows.
    std::u16string units = unitsOf(bytes);
    // Makes sure the text ends in the empty parameter list of the BAPI appended last. Only then
    // does changing the final unit alter a nested count and not some other value.
    ASSERT_EQ(units.substr(units.size() - 6), u"000010");
    units.back() = u'1';
    bytes = bytesOf(units);
    RWTValSlist<ZQBONode> list;
    unsigned position = 0;
    // The break lies in the last bytes, after the node's own members and earlier BAPIs have been
    // read. The refusal must still reach the outermost reader, which drops the partly read node
    // and leaves the position at the start.
    EXPECT_FALSE(GetBONodeListFromBuffer(list, bytes.data(), bytes.size(), &position));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(position, 0u);
}

// The empty parameter lists are entered too, once for the node and once for its BAPI, because
// their counts are still written. The size is computed before the capture starts, so the captured
// lines come from the write alone.
TEST_F(PayloadList, NestedOperationsTraceUnderTheirOwnNames) {
    ZQBOBapi bapi;
    ZQBONode node;
    node.BOBapiList.append(bapi);
    const RWTValSlist<ZQBONode> list = listOf({node});
    Bytes buffer(CalculateBONodeListSize(list));
    unsigned position = 0;
    setDebugBasert(4);
    CaptureStdout();
    CopyBONodeListToBuffer(list, buffer.data(), &position);
    EXPECT_THAT(traceTexts(GetCapturedStdout()),
                testing::ElementsAre("enter method ZQBaseMessage::CopyBONodeListToBuffer()",
                                     "enter method ZQBaseMessage::CopyBapiParamListToBuffer()",
                                     "exit method ZQBaseMessage::CopyBapiParamListToBuffer()",
                                     "enter method ZQBaseMessage::CopyBOBapiListToBuffer()",
                                     "enter method ZQBaseMessage::CopyBapiParamListToBuffer()",
                                     "exit method ZQBaseMessage::CopyBapiParamListToBuffer()",
                                     "exit method ZQBaseMessage::CopyBOBapiListToBuffer()",
                                     "exit method ZQBaseMessage::CopyBONodeListToBuffer()"));
}

TEST_F(PayloadList, ColumnWriterTracesTheBufferStart) {
    const RWTValSlist<ZQAttributeData> none;
    Bytes buffer = bytesOf(u"ZQBase");
    // The list is written behind six units of other content, so the start of the buffer and the
    // write position differ. The traced value is "Z", the first character of the buffer, and not
    // the "0" with which the list begins.
    unsigned position = static_cast<unsigned>(buffer.size());
    buffer.resize(buffer.size() + CalculateDataListSize(none));
    setDebugBasert(4);
    CaptureStdout();
    CopyDataListToBuffer(none, buffer.data(), &position);
    EXPECT_THAT(traceTexts(GetCapturedStdout()),
                testing::ElementsAre("enter method ZQBaseMessage::CopyDataListToBuffer()",
                                     "CopyDataToList\t pbBuffer = ; Value : Z",
                                     "exit method ZQBaseMessage::CopyDataListToBuffer()"));
}

// --- The result set.

ZQResultSetData row(std::initializer_list<const char16_t*> values) {
    ZQResultSetData r;
    for (const char16_t* v : values) r.StringList.append(ZQSTRING(v));
    return r;
}

RWTValSlist<ZQResultSetData> readRows(const Bytes& bytes, int rows, bool* ok = nullptr,
                                      unsigned* position = nullptr) {
    RWTValSlist<ZQResultSetData> list;
    // The list starts with a row in it, so a refused read that leaves it untouched is noticed.
    list.append(row({u"stale"}));
    unsigned at = 0;
    const bool read = GetResultSetFromBuffer(list, bytes.data(), bytes.size(), &at, rows);
    if (ok) *ok = read;
    if (position) *position = at;
    return list;
}

// Counterpart of packed for result sets. The bytes hold the number of columns and then the values
// row by row, but not the number of rows.
Bytes packedRows(const RWTValSlist<ZQResultSetData>& rows) {
    Bytes out(CalculateResultSetSize(rows));
    unsigned position = 0;
    CopyResultSetToBuffer(rows, out.data(), &position);
    EXPECT_EQ(position, out.size()) << "size and bytes written differ";
    return out;
}

TEST_F(PayloadList, ResultSetGolden) {
    const RWTValSlist<ZQResultSetData> rows = listOf({row({u"1", u"x"}), row({u"2", u""})});
    const Bytes bytes = packedRows(rows);
    // The leading 2 is the number of columns, not of rows. Four values follow without any mark
    // between the rows, the last one empty: 29 units, 58 bytes.
    const std::u16string_view units = u"000012" u"000011" u"00001x" u"000012" u"00000";
    EXPECT_EQ(units.size(), 29u);
    EXPECT_EQ(unitsOf(bytes), units);
    bool ok = false;
    unsigned position = 0;
    const auto back = readRows(bytes, 2, &ok, &position);
    ASSERT_TRUE(ok);
    EXPECT_EQ(position, 58u);
    EXPECT_TRUE(back == rows);
}

// With zero columns a row takes no bytes, so the same 12 bytes yield no rows or three empty ones,
// depending on the count the caller gives.
TEST_F(PayloadList, ResultSetWithoutRowsIsReadAsTheRowCountSays) {
    const Bytes bytes = packedRows({});
    EXPECT_EQ(unitsOf(bytes), u"000010");
    for (int rows : {0, 3}) {
        bool ok = false;
        unsigned position = 0;
        const auto back = readRows(bytes, rows, &ok, &position);
        ASSERT_TRUE(ok);
        EXPECT_EQ(position, 12u);
        ASSERT_EQ(back.entries(), static_cast<std::size_t>(rows));
        for (const auto& r : back) EXPECT_TRUE(r.StringList.isEmpty());
    }
    // A first row without values writes the same 12 bytes.
    EXPECT_EQ(packedRows(listOf({row({}), row({u"lost"})})), bytes);
}

TEST_F(PayloadList, ResultRowsTakeTheFirstRowsWidth) {
    // A longer row goes out with its first C values; a shorter one is filled
    // with empty values, so the rows behind it stay in place.
    const RWTValSlist<ZQResultSetData> rows =
        listOf({row({u"a", u"b"}), row({u"c", u"d", u"e"}), row({u"f"}), row({u"g", u"h"})});
    // The first row sets the width to 2, so four rows give exactly eight values. The third value
    // "e" of the second row is not written.
    const Bytes bytes = packedRows(rows);
    EXPECT_EQ(unitsOf(bytes), u"000012" u"00001a" u"00001b" u"00001c" u"00001d" u"00001f"
                              u"00000" u"00001g" u"00001h");
    bool ok = false;
    const auto back = readRows(bytes, 4, &ok);
    ASSERT_TRUE(ok);
    // What comes back differs from what was packed: "e" is gone, and the filler behind "f" has
    // become a real empty value.
    EXPECT_TRUE(back == listOf({row({u"a", u"b"}), row({u"c", u"d"}), row({u"f", u""}),
                                row({u"g", u"h"})}));
}

// The two-by-two set takes 60 bytes: 12 for the count and 12 for each value. A third row would
// need 24 more. Rows without values need no bytes at all, so the length cannot limit their number
// and the ceiling kMaxResultSetRows has to. A negative column count is refused even when no rows
// are asked for.
TEST_F(PayloadList, HostileResultSetsAreRefused) {
    const Bytes twoByTwo = packedRows(listOf({row({u"1", u"2"}), row({u"3", u"4"})}));
    const Bytes noValues = bytesOf(u"000010");
    const Bytes negativeColumns = bytesOf(u"00002-1");
    const struct {
        const char* what;
        const Bytes& bytes;
        int rows;
    } cases[] = {
        {"negative row count", twoByTwo, -1},
        {"more rows than the bytes hold", twoByTwo, 3},
        {"row count far beyond the bytes", twoByTwo, 2147483647},
        {"rows without values beyond the ceiling", noValues, kMaxResultSetRows + 1},
        {"negative column count", negativeColumns, 0},
        {"negative column count with rows", negativeColumns, 2},
    };
    for (const auto& c : cases) {
        bool ok = true;
        unsigned position = 99;
        const auto back = readRows(c.bytes, c.rows, &ok, &position);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(back.isEmpty()) << c.what;
        EXPECT_EQ(position, 0u) << c.what;
    }
    // Any cut loses at least part of the last value, and the whole result is refused, including
    // rows that had arrived complete.
    for (std::size_t cut = 0; cut < twoByTwo.size(); ++cut) {
        const Bytes part(twoByTwo.begin(), twoByTwo.begin() + static_cast<std::ptrdiff_t>(cut));
        bool ok = true;
        const auto back = readRows(part, 2, &ok);
        EXPECT_FALSE(ok) << cut;
        EXPECT_TRUE(back.isEmpty()) << cut;
    }
}

// The ceiling itself is still accepted; one row more is refused in the test above.
TEST_F(PayloadList, RowsWithoutValuesUpToTheCeiling) {
    bool ok = false;
    const auto back = readRows(bytesOf(u"000010"), kMaxResultSetRows, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.entries(), static_cast<std::size_t>(kMaxResultSetRows));
}

}  // namespace
