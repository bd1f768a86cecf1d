// New target columns with the maps that fill them: this step's maps, and a
// literal map per new column for every other step that writes the table,
// all written as one unit inside the caller's unit of work.
#include <algorithm>
#include <memory>
#include <vector>

#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Map.h"
#include "Savepoint.h"
#include "bvbulk.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kMethod = "BusinessView::createTargetAttrsMaps";

// The CREATE sequence number that the table's ALTER starts after: the
// table's own, or for a step in Test while it has none, the number of its
// last column (a failed listing keeps the last number read).
long createNumber(DataResource& table, bool inTest) {
    long number = table.getLastColSeqNmCreate();
    if (!inTest || number != 0) return number;
    Attribute column;
    for (ZQRC rc = column.listFirstDR(&table); rc == 0; rc = column.listNext()) number = column.getSeqNo();
    return number;
}

// Another step's literal maps for the new columns: the names, descriptions
// and sequence numbers of this step's maps, each filling the column of its
// place with the literal of the column's type.
ZQRC literalMaps(const ZQLIST<Map*>& maps, const ZQLIST<Attribute*>* columns, const ZQSTRING& stepName,
                 std::vector<std::unique_ptr<Map>>& owned, ZQLIST<Map*>& list) {
    for (std::size_t i = 0; i < maps.entries(); ++i) {
        auto literal = std::make_unique<Map>();
        const Map& own = *maps[i];
        const bool hasColumn = columns && i < columns->entries();
        ZQRC rc = literal->setName(own.getName());
        if (rc == 0) rc = literal->setShortDescription(own.getShortDescription());
        if (rc == 0) rc = literal->setSeqNo(own.getSeqNo());
        if (rc == 0) rc = literal->setTypeOfMap(Map::Literal);
        if (rc == 0 && hasColumn)
            rc = literal->setExpression(bvbulk::literalExpression((*columns)[i]->getODBCDataType()));
        if (rc == 0) rc = literal->setBVName(stepName);
        if (rc != 0) return rc;
        list.append(literal.get());
        owned.push_back(std::move(literal));
    }
    return ZQRC();
}

}  // namespace

ZQRC BusinessView::createTargetAttrsMaps(DataResource* targetDR, ZQLIST<Attribute*>* tarAList,
                                         ZQLIST<Map*>* mapList, ZQLIST<DIRId>* srcAList) {
    if (!valid) return qmd::failure(qmd::kNotStored, kBVModule, kMethod, {kBVClass, getName()});
    if (!targetDR) return qmd::failure(qmd::kNullObject, kBVModule, kMethod, {kBVClass, "createTargetAttrsMaps"});
    for (std::size_t i = 0; mapList && i < mapList->entries(); ++i)
        if (!(*mapList)[i]) return qmd::failure(qmd::kNullObject, kBVModule, kMethod, {kBVClass, "Map"});
    const bool inTest = row.status == Test;
    ZQRC rc;
    if (inTest) {
        // The ALTER that adds the columns cannot be made for such a target.
        const InformationResource* warehouse = targetDR->getInformationResource(rc);
        if (rc != 0) return rc.AddComment(kMethod);
        if (warehouse && warehouse->getSubdbType() == IR_SDBTYPE_HUVEKCISC)
            return qmd::failure(qmd::kNoAlterForSubtype, kBVModule, kMethod, {getName()});
    }
    const long created = createNumber(*targetDR, inTest);

    // All of it or nothing: a failure part-way (another step's map of the
    // same name and number, say) leaves no column, map or number behind.
    Savepoint unit(qmd::controlConnection());
    if (rc = unit.start(); rc != 0) return rc;
    std::vector<DIRId> ownIds;
    TimeStamp written;
    rc = [&]() -> ZQRC {
        if (ZQRC done = targetDR->createAttributes(tarAList); done != 0) return done.AddComment(kMethod);
        // This step's maps count as stored only once the whole call holds.
        if (ZQRC done = writeMaps(mapList, srcAList, tarAList, ownIds, written); done != 0)
            return done.AddComment(kMethod);

        // Whether another step in Test writes the table: its ALTER grows then as well.
        BusinessView writer;
        bool otherInTest = false;
        for (ZQRC walk = writer.listFirstByTargetDR(targetDR); walk == 0; walk = writer.listNext())
            otherInTest = otherInTest || (writer.getStatus() == Test && writer.getName() != getName());
        if (inTest || otherInTest) {
            long altered = targetDR->getLastColSeqNmAlter();
            if (tarAList && tarAList->entries() != 0) {
                altered = (*tarAList)[0]->getSeqNo();
                for (std::size_t i = 1; i < tarAList->entries(); ++i)
                    altered = std::max<long>(altered, (*tarAList)[i]->getSeqNo());
            }
            ZQRC done = targetDR->setLastColSeqNmAlter(altered);
            if (done == 0) done = targetDR->setLastColSeqNmCreate(created);
            if (done == 0) done = targetDR->update(1);
            if (done != 0) return done.AddComment(kMethod);
        }

        // Every other step that writes the table fills the new columns with literals.
        ZQRC walk;
        for (walk = writer.listFirstByTargetDR(targetDR); walk == 0; walk = writer.listNext()) {
            if (writer.getName() == getName()) continue;
            std::vector<std::unique_ptr<Map>> owned;
            ZQLIST<Map*> literals;
            ZQLIST<DIRId> noSources;
            ZQRC done = mapList ? literalMaps(*mapList, tarAList, writer.getName(), owned, literals) : ZQRC();
            if (done == 0) done = writer.createMaps(&literals, &noSources, tarAList);
            if (done != 0) return done.AddComment(kMethod);
        }
        return DIRBase::isNotFound(walk) ? ZQRC() : walk;
    }();
    if (rc == 0) rc = unit.release();
    if (rc == 0) {
        markMapsCreated(mapList, ownIds, written);
        return rc;
    }
    (void)unit.rollback();  // the failure reported is the one that stopped it
    // The table object forgets what the undone updates of its row left in it.
    DIRId table = targetDR->getDIRId();
    (void)targetDR->retrieveId(table);
    return rc;
}
