// Map: its fields, storing and rewriting its row and expression, the
// sequence-number carry to the other maps of one target column, copying and
// the check of its links.
#include <sqlext.h>

#include "Attribute.h"
#include "Map.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "rowcolumns.h"
#include "storedtext.h"

namespace {

// Stores a map in two parts, its own columns as a MAP row and its expression as a separate text.
// The setters change only the object; create and update check the type, write the row through
// writeRow and then store the expression. An update also carries the sequence number to the step's
// other maps of the same output column. isvalid marks a map as stored, and update refuses one
// without it or without a step.
constexpr const char* kModule = "QMDPMAP";
constexpr const char* kClass = "Map";
// Must agree with the length of transName in kWritten, so that the setter refuses a longer name
// before any write.
constexpr std::size_t kTransNameMax = 80;

using rowcol::Form;

// The map's own columns in the row's order, as insert and update write them.
constexpr rowcol::Spec kWritten[] = {
    {"typeOfMap", Form::Text, 10},     {"BVName", Form::Text, 80},
    {"seqNo", Form::Integer},          {"ATTR1FLAGS", Form::Integer},
    {"ATTR2FLAGS", Form::Integer},     {"transName", Form::Text, 80},
    {"iAttrCRELName", Form::Text, 128},
};

}  // namespace

// --- fields --------------------------------------------------------------------------------

ZQRC Map::setTypeOfMap(const MAPTYPEN& kind) {
    typeOfMap = kind;
    return ZQRC();
}

ZQRC Map::setSeqNo(int n) {
    seqNo = n;
    return ZQRC();
}

// The flag words are carried as opaque 32-bit values.
ZQRC Map::setAttr1Flags(unsigned long flags) {
    // unsigned long has 64 bits on some platforms; the cast keeps the low 32, so 0x100000001
    // becomes 1.
    attr1Flags = static_cast<std::uint32_t>(flags);
    return ZQRC();
}

ZQRC Map::setAttr2Flags(unsigned long flags) {
    attr2Flags = static_cast<std::uint32_t>(flags);
    return ZQRC();
}

ZQRC Map::setBVName(const ZQSTRING& text) {
    BVName = text;
    return ZQRC();
}

ZQRC Map::setTransName(const ZQSTRING& text) {
    // A name of size 80 passes and one of 81 is refused. Text that cannot be stored gets the same
    // code, and the earlier name stays in both cases.
    if (text.size() > kTransNameMax || !qmd::isStorableText(text)) return qmd::failure(qmd::kTooLong, "QMDPMap", "Map::setTransName");
    transName = text;
    return ZQRC();
}

ZQRC Map::setIAttrCRELName(const ZQSTRING& text) {
    iAttrCRELName = text;
    return ZQRC();
}

ZQRC Map::setExpression(const ZQSTRING& text) {
    expression.setValue(text);
    return ZQRC();
}

ZQSTRING Map::getExpression(ZQRC& rc) { return expression.getValue(rc); }

// --- persistence ---------------------------------------------------------------------------

ZQRC Map::verify_attributes() const {
    if (typeOfMap == None) return qmd::failure(qmd::kMapWithoutType, kModule, "Map::verify_attributes");
    return ZQRC();
}

ZQRC Map::writeRow(int isNew, bool creating, const char* method) {
    DIRInsert insert(qmd::prefixedTable("MAP"));
    // Values are matched to kWritten by position, so both lists must change together. The flags
    // pass through a signed 32-bit type to fit an INTEGER column: 0xFFFFFFFF is written as -1,
    // where a direct cast to a 64-bit long would give 4294967295.
    rowcol::WrittenRow written(kWritten, {typeOfMapToString(typeOfMap), BVName, long{seqNo},
                                          static_cast<long>(static_cast<std::int32_t>(attr1Flags)),
                                          static_cast<long>(static_cast<std::int32_t>(attr2Flags)),
                                          transName, iAttrCRELName});
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = creating ? SQLInsert(isNew, insert, statement) : SQLUpdate(insert, statement);
    if (rc == 0) return rc;
    rc = qmd::duplicateKey(rc, kModule, method, {kClass, name});
    if (rc != qmd::kDuplicateName) rc.AddComment(method);
    return rc;
}

ZQRC Map::create(const ZQSTRING& iBVName, int isNew) {
    constexpr const char* kMethod = "Map::create";
    // Stays 0 until row and expression are both stored. If the expression fails, the row has
    // already been inserted and is not taken back here, so the caller must undo it.
    isvalid = 0;
    BVName = iBVName;
    if (ZQRC rc = verify_attributes(); rc != 0) return rc.AddComment(kMethod);
    ZQRC rc = writeRow(isNew, true, kMethod);
    if (rc != 0) return rc;
    if (rc = expression.store(); rc != 0) return rc.AddComment("Map::create - expression");
    isvalid = 1;
    return rc;
}

ZQRC Map::update(int /*bvNameChanged*/) {
    constexpr const char* kMethod = "Map::update";
    if (!isvalid) return qmd::failure(qmd::kNotStored, kModule, "Map::udpate", {kClass, name});
    ZQRC rc;
    // A null step can mean a failed read or a missing link, so rc is examined first; only the
    // missing link is reported as not stored.
    const bool hasStep = getBusinessView(rc) != nullptr;
    if (rc != 0) return rc.AddComment(kMethod);
    if (!hasStep) return qmd::failure(qmd::kNotStored, kModule, "Map::udpate", {kClass, name});
    if (rc = verify_attributes(); rc != 0) return rc.AddComment(kMethod);
    if (rc = writeRow(0, false, kMethod); rc != 0) return rc;
    if (rc = expression.store(); rc != 0) return rc.AddComment(kMethod);
    // Comes last, so a failure here leaves the row and expression already written, and undoing
    // them is up to the caller.
    if (rc = updateOtherMaps(); rc != 0) return rc.AddComment(kMethod);
    return rc;
}

// All maps of a step that feed one target column share one place in the
// step's select list; maps of other step names keep theirs.
ZQRC Map::updateOtherMaps() {
    ZQRC rc;
    Attribute* output = getOutputAttribute(rc);
    // A map without an output column shares its place with no other map, and rc is then 0, so the
    // update succeeds.
    if (rc != 0 || !output) return rc;
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING maps, relationship;
    rc = qmd::controlTable(c, "map", maps);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    qmd::Statement statement(c);
    // If two maps of a step write one column and this one is now number 3, the other becomes 3 as
    // well. The map's own row is excluded by its id.
    if (rc == 0)
        rc = statement.prepare("UPDATE " + maps +
                               " SET seqno = ? where rztid in (select source_rztid from " +
                               relationship +
                               " where relation_name='Attr_TO_MapOut_Rel' and target_rztid=?)"
                               " and rztid <> ? and BVName = ?");
    // ODBC reads bound parameters at execution, so seq, outputId and step must live until then.
    // The copy gives seqNo the type that SQL_C_SLONG expects.
    SQLINTEGER seq = seqNo;
    DIRId outputId = output->getDIRId();
    WideParameter step(BVName);
    if (rc == 0)
        rc = statement.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &seq, 0, nullptr);
    if (rc == 0) rc = qmd::bindChars(statement, 2, outputId.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(statement, 3, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = step.bind(statement, 4, SQL_VARCHAR, 80);
    if (rc == 0) rc = statement.executeIgnoreNDF();  // no other map is success
    return rc;
}

ZQRC Map::copy(Map* src) {
    if (!src) return qmd::failure(qmd::kNoLinkToCopy, kModule, "Map::copy", {kClass});
    ZQRC rc;
    const ZQSTRING description = src->getLongDescription(rc);  // read when not read yet
    // A code of its own, so that reading the expression cannot overwrite an earlier failure of the
    // description.
    ZQRC expressionRc;
    const ZQSTRING text = src->expression.getValue(expressionRc);
    if (rc == 0) rc = expressionRc;
    // Copying goes on after a failed read, so a non-zero result can leave this map filled with
    // incomplete texts.
    DIRBase::operator=(*src);
    longDescription.setValue(description);
    copyValues(*src);
    expression.setValue(text);
    transName = src->transName;
    iAttrCRELName = src->iAttrCRELName;
    return rc;
}

ZQRC Map::validate() {
    constexpr const char* kMethod = "Map::validate";
    ZQRC rc;
    // A count of 0 proves a missing link only if the read succeeded, so rc is tested after entries
    // has set it.
    if (outputRel.entries(rc) == 0 && rc == 0) return qmd::failure(qmd::kMapWithoutOutput, kModule, kMethod);
    if (rc == 0 && typeOfMap == AttributeMap && inputRel.entries(rc) == 0 && rc == 0)
        return qmd::failure(qmd::kAttributeMapWithoutInput, kModule, kMethod);
    if (rc != 0) return rc.AddComment(kMethod);
    Attribute* output = outputRel.getFirst(rc);
    Attribute* input = rc == 0 ? inputRel.getFirst(rc) : nullptr;
    if (rc != 0) return rc.AddComment(kMethod);
    // With both columns present the output column decides. A map of another type may lack an input
    // and then passes on its output link alone.
    if (output && input) return output->validate(input);
    return rc;
}
