// The copy of a step's values into another step object, and the removal of
// a copy that failed half-way.
#include <vector>

#include "BusinessView.h"
#include "bvmodule.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

ZQRC BusinessView::copy(BusinessView* src) {
    constexpr const char* kComment = "BusinessView::Copy";
    QmdTrace trace("BusinessView::copy");
    if (!src) return qmd::failure(qmd::kNoLinkToCopy, kBVModule, "BusinessView::copy", {kBVClass});
    if (src == this) return ZQRC();
    // A status read from a text that is none of the three is not carried on.
    if (!bvenum::isStatus(src->row.status))
        return qmd::failure(qmd::kUnknownStatus, kBVModule, "BusinessView::copy",
                            {kBVClass, src->getName(), ZQSTRING::number(static_cast<long>(src->row.status))});

    // Everything is read from src first, so that a failed read leaves this
    // step as it was. The long description's read is not tested: a failed
    // read gives an empty text, which leaves this step's own.
    ZQRC ignored;
    const ZQSTRING description = src->getLongDescription(ignored);
    // The long texts in the order they are copied, the binary value read
    // between the GROUP BY layout and the FROM part.
    DIRString BusinessView::*const before[] = {&BusinessView::insertStmt, &BusinessView::createStmt,
                                               &BusinessView::deleteStmt, &BusinessView::selectStmt,
                                               &BusinessView::alterStmt,  &BusinessView::groupByClause,
                                               &BusinessView::euiJoinXY};
    DIRString BusinessView::*const after[] = {&BusinessView::fromPartOfSelect, &BusinessView::updateStmt};
    std::vector<ZQSTRING> texts;
    ZQRC rc;
    for (DIRString BusinessView::*text : before) {
        texts.push_back((src->*text).getValue(rc));
        if (rc != 0) return rc.AddComment(kComment);
    }
    const long length = src->getBLOBDATALength(rc);
    if (rc != 0) return rc.AddComment(kComment);
    const unsigned char* bytes = src->getBLOBDATA(rc);
    if (rc != 0) return rc.AddComment(kComment);
    for (DIRString BusinessView::*text : after) {
        texts.push_back((src->*text).getValue(rc));
        if (rc != 0) return rc.AddComment(kComment);
    }

    name = src->name;
    shortDescription = src->shortDescription;
    setLongDescription(description);
    // The stored settings, but not what tells this step's own state.
    const BVRecord own = row;
    row = src->row;
    row.createTs = own.createTs;
    row.lastColSeqNmCreate = own.lastColSeqNmCreate;
    row.lastColSeqNmAlter = own.lastColSeqNmAlter;
    row.primaryKeyNew = own.primaryKeyNew;
    row.foreignKeyNew = own.foreignKeyNew;
    row.progFuncId = own.progFuncId;
    // A changed status is carried by the next update, as setStatus records it.
    row.status = own.status;
    (void)setStatus(static_cast<statusEnum>(src->row.status));
    // An empty text leaves this step's own in place (DIRString::setValue).
    std::size_t next = 0;
    for (DIRString BusinessView::*text : before) (this->*text).setValue(texts[next++]);
    for (DIRString BusinessView::*text : after) (this->*text).setValue(texts[next++]);
    return setBLOBDATA(length, bytes);
}

ZQRC BusinessView::deleteCopiedBV(ZQRC& rc) {
    QmdTrace trace("BusinessView::deleteCopiedBV");
    // The caller's failure is the one to report, whatever the deletion gives.
    if (!id.isUnset()) {
        DIRId own = id;
        if (destroyId(own, 1) == 0) valid = 0;
    }
    ZQRC result = rc;
    return result.AddComment("BusinessView::deleteCopiedBV");
}
