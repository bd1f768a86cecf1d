// Storing a link: the check of create and update, the row write with its
// long texts, and the removal by id.
#include "AttributeLink.h"
#include "qmdtrace.h"
#include "ZQConfiguration.h"
#include "attlinkcolumns.h"
#include "attlinkmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"

namespace linkcol {

namespace {

using rowcol::Form;

// An entry's position is the column's index: writeRow fills its values by kType, kOrderNo and the
// other constants and pairs them with this list, and ALKVT2Cols_t is built on the same list. An
// entry moved without its constant would put values in the wrong column.
constexpr rowcol::Spec kSpecs[kCount] = {
    {.name = "Type", .form = Form::Text, .width = 40},
    {.name = "OperatorExp", .form = Form::Text, .width = 1},
    {.name = "useANDSep", .form = Form::Small},
    {.name = "orderNo", .form = Form::Integer},
    {.name = "OperExp2", .form = Form::Text, .width = 10},
};

}  // namespace

std::span<const rowcol::Spec> specs() { return kSpecs; }

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".attributelink"; }

}  // namespace linkcol

using namespace linkcol;

ALKVT2Cols_t::ALKVT2Cols_t() : RowBuffer(linkcol::specs()) {}

// A link needs a kind, and a JOIN also needs its operator: JOIN with operExp2 "=" passes, JOIN
// with an empty one gives kLinkIncomplete. Other kinds may leave operExp2 empty.
ZQRC AttributeLink::verify_attributes() const {
    if (linkType == NOT_SET || (linkType == JOIN && operExp2.empty()))
        return qmd::failure(qmd::kLinkIncomplete, kLinkModule, "AttributeLink::verify_attributes");
    return ZQRC();
}

ZQRC AttributeLink::writeRow(int isNew, bool update, const char* method) {
    rowcol::Values v(kCount);
    // A kind without text (a value outside the enumeration) writes an empty Type.
    v[kType] = enumTable::enumToString(zqenum::attLinkType, linkType, 0);
    v[kOperatorExp] = operatorExp;
    // Narrowed first and then widened to the long that a number value holds; 65537, for example,
    // is written as 1.
    v[kUseANDSep] =
        static_cast<long>(static_cast<std::int16_t>(useANDSep));  // the column's 16 bits
    v[kOrderNo] = static_cast<long>(orderNo);
    v[kOperExp2] = operExp2;
    DIRInsert insert(table());
    rowcol::WrittenRow written(kSpecs, v);
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    // isNew matters to the insert alone; an update ignores it.
    ZQRC rc = update ? SQLUpdate(insert, statement) : SQLInsert(isNew, insert, statement);
    if (rc == 0) return rc;
    // A duplicate key gets its own message with the link's name; other failures keep their code
    // and gain the method as a comment.
    if (rc.GetSecondaryCode() == -803)
        return qmd::duplicateKey(rc, kLinkModule, method, {kLinkClass, name});
    return rc.AddComment(method);
}

ZQRC AttributeLink::storeTexts(const char* method) {
    const std::pair<const DIRString*, const char*> texts[] = {{&rowExpression, " - RowExpression"},
                                                              {&literal1, " - literal1"},
                                                              {&literal2, " - literal2"}};
    // Stops at the first text that fails and names it in the comment, for example
    // "AttributeLink::create - literal1".
    for (const auto& [text, part] : texts)
        if (ZQRC rc = text->store(); rc != 0) return rc.AddComment(ZQSTRING(method) + part);
    return ZQRC();
}

ZQRC AttributeLink::create(int isNew) {
    QmdTrace trace("AttributeLink::create(const ZQBOOL isNew)");
    constexpr const char* kMethod = "AttributeLink::create";
    // Stays 0 until the row and all three texts are written, so when a text fails the link counts
    // as not stored although its row write has already run.
    stored = 0;
    if (ZQRC rc = verify_attributes(); rc != 0) return rc.AddComment(kMethod);
    if (ZQRC rc = writeRow(isNew, false, kMethod); rc != 0) return rc;
    if (ZQRC rc = storeTexts(kMethod); rc != 0) return rc;
    stored = 1;
    return ZQRC();
}

ZQRC AttributeLink::update() {
    QmdTrace trace("AttributeLink::update()");
    constexpr const char* kMethod = "AttributeLink::update";
    if (!stored)
        return qmd::failure(qmd::kNotStored, kLinkModule, "AttributeLink::udpate",
                            {kLinkClass, name});
    // Both refusals come before the first write, so a refused update leaves the row and the texts
    // as they were.
    if (ZQRC rc = refuseInProduction(kMethod); rc != 0) return rc;
    if (ZQRC rc = verify_attributes(); rc != 0) return rc.AddComment(kMethod);
    if (ZQRC rc = writeRow(0, true, kMethod); rc != 0) return rc;
    return storeTexts(kMethod);
}

ZQRC AttributeLink::destroyId(DIRId& ID, int destroyRel) {
    QmdTrace trace("AttributeLink::destroyId(DIRId & ID,const ZQBOOL destroyRel)");
    constexpr const char* kMethod = "AttributeLink::destroyId";
    AttributeLink doomed;
    // The load comes first even with destroyRel 0, so an id without a link ends in kNotFound
    // instead of an empty delete. It also gives the text objects used below.
    if (ZQRC rc = doomed.retrieveId(ID); rc != 0) return rc.AddComment(kMethod);
    if (destroyRel != 0) {
        ZQRC rc = doomed.destroyRelations(ID);
        // The long description goes too: an object stored later under the
        // same id must not inherit it.
        for (const DIRString* text :
             {&doomed.rowExpression, &doomed.literal1, &doomed.literal2, &doomed.longDescription})
            if (rc == 0) rc = text->removeDB();
        if (rc != 0) return rc.AddComment(kMethod);
    }
    // The row goes last: when an earlier step fails it is still there, and a repeated call can
    // load the link again.
    qmd::Statement statement(qmd::controlConnection());
    return SQLDeleteId(table(), ID, statement);
}
