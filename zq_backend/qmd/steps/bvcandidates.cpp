// What the administration GUI offers a step: the steps it may cascade to,
// and the steps it may take as child steps from a target warehouse (or
// every warehouse on the same physical database).
#include <sqlext.h>

#include <memory>

#include "BusinessView.h"
#include "InformationResource.h"
#include "ZQConfiguration.h"
#include "bvcolumns.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "loggedonuser.h"
#include "qmdfailure.h"

namespace {

ZQSTRING relationship() { return ZQConfiguration::getPrefix() + ".relationship"; }

// The steps linked with the step (parameter) by a cascade, as the column's side.
ZQSTRING cascadeLinked(const char* side, const char* stepSide) {
    return ZQSTRING("select ") + side + " from " + relationship() +
           " where relation_name in ('BV_PRECASCADE_TO_BV', 'BV_POSTCASCADE_TO_BV', 'BV_POSTCAS_TO_BVFAIL')"
           " and " + stepSide + " = ?";
}

// The steps writing (column) a table that the step (parameter) reads (from),
// or reading one it writes.
ZQSTRING throughTables(const char* writes, const char* reads) {
    const ZQSTRING r = relationship();
    return ZQSTRING("select source_rztid from ") + r + " where relation_name = '" + writes +
           "' and target_rztid in (select target_rztid from " + r + " where relation_name = '" + reads +
           "' and source_rztid = ?)";
}

// The steps writing a table of the warehouses (a set of ids).
ZQSTRING writingInto(const ZQSTRING& warehouses) {
    const ZQSTRING r = relationship();
    return " where rztid in (select source_rztid from " + r +
           " where relation_name = 'BV_TO_Output_DR' and target_rztid in (select target_rztid from " + r +
           " where relation_name = 'IR_TO_DR_Rel' and source_rztid in (" + warehouses + ")))";
}

// Less, for a stored parent (five parameters, its id): the parent, the
// steps it starts, those writing a table it reads, those that start it and
// those reading its target table.
ZQSTRING notTiedToParent() {
    return " and rztid <> ? and rztid not in (" + cascadeLinked("target_rztid", "source_rztid") +
           ") and rztid not in (" + throughTables("BV_TO_Output_DR", "BV_TO_Input_DR") +
           ") and rztid not in (" + cascadeLinked("source_rztid", "target_rztid") +
           ") and rztid not in (" + throughTables("BV_TO_Input_DR", "BV_TO_Output_DR") + ")";
}

}  // namespace

ZQLIST<BusinessView*>* BusinessView::getAvailableCascade(ZQRC& rc) {
    constexpr const char* kMethod = "BusinessView::getAvailableCascade";
    rc = ZQRC();
    availableCascade.destroyAll();
    if (!valid) {
        rc = qmd::failure(qmd::kNotStored, kBVModule, kMethod, {kBVClass, name});
        return &availableCascade;
    }
    DIRId user;
    if (!loggedOnUserObjectId(user)) {
        rc = qmd::failure(qmd::kNoLoggedOnUser, kBVModule, kMethod);
        return &availableCascade;
    }
    const ZQSTRING r = relationship();
    DIRSelect select(bvcol::table(),
                     "where rztid in (select source_rztid from " + r +
                         " where relation_name='BV_TO_UpdateSG' and target_rztid in (select target_rztid from " + r +
                         " where relation_name='User_TO_SecGr_Rel' and source_rztid = ?))"
                         " and persistentflag = 1 and (status = 'Development' or status = 'Test')"
                         " and rztid <> ? and rztid not in (" + cascadeLinked("target_rztid", "source_rztid") +
                         ") and rztid not in (" + cascadeLinked("source_rztid", "target_rztid") + ")");
    DIRId self[3] = {id, id, id};
    unsigned number = 0;
    for (DIRId* parm : {&user, &self[0], &self[1], &self[2]}) {
        rc = select.addParm(++number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0, parm->getValue(),
                            DIRId::kLength, nullptr);
        if (rc != 0) {
            rc.AddComment("Called from BusinessView::getAvailableCascade");
            return &availableCascade;
        }
    }
    qmd::Statement cursor(qmd::controlConnection());
    BVBuffer buffer;
    rc = buildSelect(select, buffer);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) {
        rc.AddComment(kMethod);
        return &availableCascade;
    }
    // A failed fetch ends the list with its failure; the steps before it stay.
    for (;;) {
        auto candidate = std::make_unique<BusinessView>();
        if (candidate->loadRow(select, cursor, buffer, rc) != 1) break;
        availableCascade.append(candidate.release());
    }
    return &availableCascade;
}

ZQRC BusinessView::listFirstAvailableChildBV(BusinessView* parentBV, InformationResource* targetIR) {
    constexpr const char* kMethod = "BusinessView::listFirstAvailableChildBV";
    if (!parentBV || !targetIR) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, kMethod);
    ZQSTRING where = writingInto("?");
    std::vector<DIRId> ids = {targetIR->getDIRId()};
    if (parentBV->isStored()) {
        where += notTiedToParent();
        ids.insert(ids.end(), 5, parentBV->getDIRId());
    }
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstAvailableChildBV(BusinessView * parentBV, "
                                  "InformationResource * targetIR)",
                     .where = where,
                     .ids = ids});
}

ZQRC BusinessView::listFirstAvailableChildBVPhysical(BusinessView* parentBV, InformationResource* targetIR) {
    constexpr const char* kMethod = "BusinessView::listFirstAvailableChildBVPhysical";
    if (!parentBV || !targetIR) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, kMethod);
    // The warehouses on the target's database, sub-type and host: the three
    // values bound, so that no quote in them reaches the statement's text.
    ZQSTRING where = writingInto("select rztid from " + ZQConfiguration::getPrefix() +
                                 ".inforesource where iswarehouse = 1 and dbname = ? and subdbtype = ? and "
                                 "hostname = ?");
    std::vector<std::variant<DIRId, ZQSTRING>> parms = {
        targetIR->getDbName(), enumTable::enumToStoredString(zqenum::sdbType, targetIR->getSubdbType()),
        targetIR->getHostName()};
    if (parentBV->isStored()) {
        where += notTiedToParent();
        parms.insert(parms.end(), 5, parentBV->getDIRId());
    }
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstAvailableChildBVPhysical(BusinessView * parentBV, "
                                  "InformationResource * targetIR)",
                     .where = where,
                     .parms = parms});
}
