// The object: collections, setters, link kinds, related objects and copy.
#include "AttributeLink.h"

#include "Attribute.h"
#include "BusinessView.h"
#include "qmdtrace.h"
#include "StarSchema.h"
#include "attlinkmodule.h"
#include "qmdfailure.h"
#include "storedtext.h"

namespace {

// The initializer runs registerKind for its side effect, before any code needs the value. The
// constructor mentions the constant only so that it counts as used.
const bool registered = DIRBase::registerKind<AttributeLink>(DIRBase::AttributeLinkType);

// Counted with size() and inclusive: a text of 10 passes, one of 11 is refused.
constexpr std::size_t kOperatorChars = 10;

// What a relation getter hands out: the first related object, or null with
// 3104 when the link is not stored.
template <class T>
T* firstIfStored(int stored, RelationCollection<T>& relation, const char* method,
                 const ZQSTRING& name, ZQRC& rc) {
    // The flag is tested before the relation is touched, so an object that is not stored causes no
    // relation read.
    if (!stored) {
        rc = qmd::failure(qmd::kNotStored, kLinkModule, method, {kLinkClass, name});
        return nullptr;
    }
    // Clears whatever code the caller's variable still held, so that rc afterwards speaks for this
    // call alone.
    rc = ZQRC();
    T* first = relation.getFirst(rc);
    // A pointer that came with an error is dropped: a non-null result therefore implies rc 0. The
    // reverse does not hold, so callers must test the pointer as well as rc.
    return rc == 0 ? first : nullptr;
}

}  // namespace

AttributeLink::AttributeLink() {
    (void)registered;
    // Must be set before the counter at the end is raised, because type is its index.
    type = AttributeLinkType;
    longDescription.setName("ALLDesc");
    literal1.setName("ATTLLiteral1");
    literal1.setOwner(this);
    literal2.setName("ATTLLiteral2");
    literal2.setOwner(this);
    rowExpression.setName("ATTLRowexpression");
    rowExpression.setOwner(this);
    buildCollections();
    ++instCounter[type];
}

AttributeLink::~AttributeLink() {
    // Uses the type held at this moment; it must still equal the one counted in the constructor,
    // or two counters drift apart.
    --instCounter[type];
}

// The link is the source of every row; each relation holds one target.
void AttributeLink::buildCollections() {
    businessViewRel = std::make_unique<RelationCollection<BusinessView>>(this, "BV_TO_AttLink_Rel",
                                                                         0, BusinessViewType, 1);
    starSchemaRel = std::make_unique<RelationCollection<StarSchema>>(this, "StarSchema_TO_AttLnk",
                                                                     0, StarSchemaType, 1);
    // Both column relations lead to the same kind of object and differ only in the relation name.
    // Exchanging the two names would exchange the first and second column of the link.
    attribute1Rel = std::make_unique<RelationCollection<Attribute>>(this, "AttLink1_TO_Attr_Rel", 0,
                                                                    AttributeType, 1);
    attribute2Rel = std::make_unique<RelationCollection<Attribute>>(this, "AttLink2_TO_Attr_Rel", 0,
                                                                    AttributeType, 1);
}

// --- fields ------------------------------------------------------------------------------

ZQRC AttributeLink::setRowExpression(const ZQSTRING& iRowexp) {
    QmdTrace trace("AttributeLink::setRowExpression(const ZQSTRING & iRowexp)");
    // The length is not checked here, so success says nothing yet about whether the text can be
    // stored.
    rowExpression.setValue(iRowexp);
    return ZQRC();
}

ZQRC AttributeLink::setLiteral1(const ZQSTRING& input) {
    QmdTrace trace("AttributeLink::setLiteral1(const ZQSTRING & input)");
    literal1.setValue(input);
    return ZQRC();
}

ZQRC AttributeLink::setLiteral2(const ZQSTRING& input) {
    QmdTrace trace("AttributeLink::setLiteral2(const ZQSTRING & input)");
    literal2.setValue(input);
    return ZQRC();
}

ZQRC AttributeLink::setOrderNo(std::int32_t neworder) {
    QmdTrace trace("AttributeLink::setOrderNo(const ZQLONG neworder)");
    orderNo = neworder;
    return ZQRC();
}

ZQRC AttributeLink::setUseANDSep(std::int32_t newflag) {
    QmdTrace trace("AttributeLink::setUseANDSep(const ZQBOOL newflag)");
    useANDSep = newflag;
    return ZQRC();
}

ZQRC AttributeLink::setOperatorExp(const ZQSTRING& input) {
    QmdTrace trace("AttributeLink::setOperatorExp(const ZQSTRING & input)");
    // Both tests share one result code. A text of 11 is refused on size alone, without the second
    // test; a shorter one must still pass isStorableText. The return comes before the assignment,
    // which keeps the old operator.
    if (input.size() > kOperatorChars || !qmd::isStorableText(input))
        return qmd::failure(qmd::kTooLong, kLinkModule, "AttributeLink::setOperatorExp",
                            {"OperatorExp", kLinkClass});
    // Goes to the field that getOperatorExp reads; operatorExp is left as it was.
    operExp2 = input;
    return ZQRC();
}

ZQRC AttributeLink::setLinkType(const attLinkType& itype) {
    QmdTrace trace("AttributeLink::setLinkType(const attLinkType & itype)");
    // Takes any kind, NOT_SET included; a missing kind is refused only when the link is created.
    linkType = itype;
    return ZQRC();
}

ZQSTRING AttributeLink::getRowExpression(ZQRC& rc) {
    QmdTrace trace("AttributeLink::getRowExpression(ZQRC & rc)");
    return rowExpression.getValue(rc);
}
ZQSTRING AttributeLink::getLiteral1(ZQRC& rc) {
    QmdTrace trace("AttributeLink::getLiteral1(ZQRC & rc)");
    return literal1.getValue(rc);
}
ZQSTRING AttributeLink::getLiteral2(ZQRC& rc) {
    QmdTrace trace("AttributeLink::getLiteral2(ZQRC & rc)");
    return literal2.getValue(rc);
}

// --- link kinds --------------------------------------------------------------------------

ZQSTRING AttributeLink::listFirstattLinkType() {
    QmdTrace trace("AttributeLink::listFirstattLinkType()");
    // Sets the position that listNextattLinkType moves on from. There is one position per object,
    // so two interleaved walks over the same link would disturb each other.
    return enumTable::listFirst(zqenum::attLinkType, linkTypePosition);
}

ZQSTRING AttributeLink::listNextattLinkType() {
    QmdTrace trace("AttributeLink::listNextattLinkType()");
    return enumTable::listNext(zqenum::attLinkType, linkTypePosition);
}

ZQSTRING AttributeLink::attLinkTypeToString(const attLinkType ienum) {
    QmdTrace trace("AttributeLink::attLinkTypeToString(const attLinkType ienum)");
    return enumTable::enumToString(zqenum::attLinkType, ienum, 1);
}

attLinkType AttributeLink::attLinkTypeFromString(const ZQSTRING& enumString) {
    QmdTrace trace("AttributeLink::attLinkTypeFromString(const ZQSTRING & enumString)");
    const long value = enumTable::enumFromString(zqenum::attLinkType, enumString, 1);
    // A negative number means no match and becomes NOT_SET, that is 3. The caller cannot tell an
    // unknown text from the kind NOT_SET by this value.
    return value < 0 ? NOT_SET : static_cast<attLinkType>(value);
}

// --- related objects ---------------------------------------------------------------------

BusinessView* AttributeLink::getBusinessView(ZQRC& rc) {
    QmdTrace trace("AttributeLink::getBusinessView(ZQRC & rc)");
    return firstIfStored(stored, *businessViewRel, "AttributeLink::getBusinessView", name, rc);
}

StarSchema* AttributeLink::getStarSchema(ZQRC& rc) {
    QmdTrace trace("AttributeLink::getStarSchema(ZQRC & rc)");
    return firstIfStored(stored, *starSchemaRel, "AttributeLink::getStarSchema", name, rc);
}

Attribute* AttributeLink::getAttribute1(ZQRC& rc) {
    QmdTrace trace("AttributeLink::getAttribute1(ZQRC & rc)");
    return firstIfStored(stored, *attribute1Rel, "AttributeLink::getAttribute1", name, rc);
}

Attribute* AttributeLink::getAttribute2(ZQRC& rc) {
    QmdTrace trace("AttributeLink::getAttribute2(ZQRC & rc)");
    return firstIfStored(stored, *attribute2Rel, "AttributeLink::getAttribute2", name, rc);
}

// Reads the step through getBusinessView, so the link must be stored; otherwise the not-stored
// failure comes back with the method added.
ZQRC AttributeLink::refuseInProduction(const char* method) {
    ZQRC rc;
    const BusinessView* step = getBusinessView(rc);
    // A step that cannot be read blocks the change too, since its status is then unknown.
    if (rc != 0) return rc.AddComment(method);
    // A link without a step, such as a star schema join, passes: there is no status that could
    // forbid the change.
    if (step && step->getStatus() == BusinessView::Production)
        return qmd::failure(qmd::kStepInProduction, kLinkModule, method);
    return ZQRC();
}

ZQRC AttributeLink::setAttribute(RelationCollection<Attribute>& relation, Attribute* column,
                                 const char* method, const char* operation) {
    // The order decides which code is seen: a null column on a link that is not stored gives 3104,
    // not 3106. Both tests on memory come before the step is read.
    if (!stored) return qmd::failure(qmd::kNotStored, kLinkModule, method, {kLinkClass, name});
    if (!column)
        return qmd::failure(qmd::kNullObject, kLinkModule, method, {kLinkClass, operation});
    // Has to precede addDB, which changes the relation.
    if (ZQRC rc = refuseInProduction(method); rc != 0) return rc;
    return relation.addDB(column, 0);
}

ZQRC AttributeLink::setAttribute1(Attribute* isrcattr) {
    QmdTrace trace("AttributeLink::setAttribute1(Attribute * isrcattr)");
    return setAttribute(*attribute1Rel, isrcattr, "AttributeLink::setAttribute1", "setAttribute1");
}

ZQRC AttributeLink::setAttribute2(Attribute* isrcattr) {
    QmdTrace trace("AttributeLink::setAttribute2(Attribute * isrcattr)");
    return setAttribute(*attribute2Rel, isrcattr, "AttributeLink::setAttribute2", "setAttribute2");
}

// --- copy ----------------------------------------------------------------------------------

// The long texts are read from src (from the database when not read yet)
// and handed over, so that the copy writes them when it is stored; the
// first failed read is the result, the copy goes on with an empty text.
ZQRC AttributeLink::copy(AttributeLink* src) {
    QmdTrace trace("AttributeLink::copy(AttributeLink* src)");
    // Tested before the first assignment, so a null source leaves this link unchanged.
    if (!src)
        return qmd::failure(qmd::kNoLinkToCopy, kLinkModule, "AttributeLink::copy", {kLinkClass});
    updatedBy = src->updatedBy;
    updateTs = src->updateTs;
    // With the id taken over, both objects stand for the same row.
    id = src->id;
    name = src->name;
    type = src->type;
    state = src->state;
    shortDescription = src->shortDescription;
    ZQRC result;
    // Each read gets its own rc, so a later success cannot hide an earlier failure. If the row
    // expression and the second literal both fail, the code of the row expression is returned.
    const auto take = [&result](DIRString& from, DIRString& to) {
        ZQRC rc;
        to.setValue(from.getValue(rc));
        if (rc != 0 && result == 0) result = rc;
    };
    take(src->longDescription, longDescription);
    linkType = src->linkType;
    take(src->rowExpression, rowExpression);
    take(src->literal1, literal1);
    take(src->literal2, literal2);
    operatorExp = src->operatorExp;
    operExp2 = src->operExp2;
    useANDSep = src->useANDSep;
    // Goes together with the id: after copying a stored link the relation getters work on this
    // object at once. The relation collections, the listing and the link kind position are not
    // copied.
    stored = src->stored;
    orderNo = src->orderNo;
    if (result != 0) result.AddComment("AttributeLink::copy");
    // Even with an error the other fields have been taken over, so the caller must check the
    // result before using the copy.
    return result;
}
