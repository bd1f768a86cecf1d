/*
 * Makes the parts a step's SQL is built from: columns, maps and conditions. columns() comes before
 * a map or condition on its columns, because it fills ids, where a test finds the column ids to
 * pass on. map() and condition() store their object first and then tie it to the step and its
 * columns by relationship rows.
 */
#include "sqltesting.h"

namespace steptest {

void StepSqlDatabase::columns(DataResource& dr, const std::vector<ColumnSpec>& specs) {
    std::vector<std::unique_ptr<Attribute>> made;
    ZQLIST<Attribute*> list;
    for (const ColumnSpec& s : specs) {
        auto a = std::make_unique<Attribute>();
        EXPECT_EQ(a->setName(s.name), 0);
        EXPECT_EQ(a->setNativeDataType(s.type), 0);
        EXPECT_EQ(a->setPrecDigits(s.precision), 0);
        // A precision above 0 marks text: CHAR with 10 gets 1, INTEGER with the default 0 gets 0.
        EXPECT_EQ(a->setIsText(s.precision > 0 ? 1 : 0), 0);
        EXPECT_EQ(a->setIsNull(s.isNull), 0);
        EXPECT_EQ(a->setIsEditionCol(s.isEditionCol), 0);
        // made does not hold this column yet, so its size plus one gives 1 for the first.
        EXPECT_EQ(a->setSeqNo(static_cast<int>(made.size()) + 1), 0);
        // Taken before the move below, which leaves a null.
        list.append(a.get());
        made.push_back(std::move(a));
    }
    // On failure the function returns here, and ids gets no entries for this table.
    ASSERT_EQ(dr.createAttributes(&list), 0);
    for (const auto& a : made) ids[text(dr.getName()) + "." + text(a->getName())] = idOf(*a);
}

std::string StepSqlDatabase::map(const BusinessView& bv, Map::MAPTYPEN kind, int seqNo, const char* expression,
                                 const std::string& input, const std::string& output, const char* crelName) {
    Map m;
    EXPECT_EQ(m.setName("m" + std::to_string(++maps)), 0);  // names differ: equal seqNos may meet
    EXPECT_EQ(m.setTypeOfMap(kind), 0);
    EXPECT_EQ(m.setSeqNo(seqNo), 0);
    EXPECT_EQ(m.setExpression(expression), 0);
    EXPECT_EQ(m.setIAttrCRELName(crelName), 0);
    EXPECT_EQ(m.create(bv.getName(), 1), 0);
    const std::string id = idOf(m);
    // The map is the source of this relation and the step its target, against the order in the
    // relation's name.
    relate("BV_TO_Map", id, idOf(bv));
    if (!input.empty()) relate("Attr_TO_MapIn_Rel", id, input);
    if (!output.empty()) relate("Attr_TO_MapOut_Rel", id, output);
    return id;
}

std::string StepSqlDatabase::condition(const BusinessView& bv, const ConditionSpec& spec) {
    AttributeLink l;
    EXPECT_EQ(l.setName(spec.name), 0);
    EXPECT_EQ(l.setLinkType(spec.kind), 0);
    EXPECT_EQ(l.setOperatorExp("="), 0);
    EXPECT_EQ(l.setOrderNo(spec.orderNo), 0);
    EXPECT_EQ(l.setUseANDSep(spec.useAND), 0);
    EXPECT_EQ(l.setRowExpression(spec.rowExpression), 0);
    EXPECT_EQ(l.setLiteral1(spec.literal1), 0);
    EXPECT_EQ(l.setLiteral2(spec.literal2), 0);
    EXPECT_EQ(l.create(1), 0);
    const std::string id = idOf(l);
    relate("BV_TO_AttLink_Rel", id, idOf(bv));
    if (!spec.column1.empty()) relate("AttLink1_TO_Attr_Rel", id, spec.column1);
    if (!spec.column2.empty()) relate("AttLink2_TO_Attr_Rel", id, spec.column2);
    return id;
}

std::unique_ptr<BusinessView> StepSqlDatabase::reload(const BusinessView& bv) {
    auto read = std::make_unique<BusinessView>();
    DIRId id = bv.getDIRId();
    EXPECT_EQ(read->retrieveId(id), 0);
    return read;
}

}  // namespace steptest
