// Copying a column, and its removal with the maps that write it, its
// relation rows, its table's ALTER sequence number and its catalog-history
// row.
#include <sqlext.h>

#include "Attribute.h"
#include "DataResource.h"
#include "Map.h"
#include "ZQConfiguration.h"
#include "attributecolumns.h"
#include "attrmodule.h"
#include "controlsql.h"
#include "historyrow.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

ZQRC Attribute::copy(Attribute* src) {
    QmdTrace trace("Attribute::copy(Attribute* src)");
    if (!src) return qmd::failure(qmd::kNoLinkToCopy, kAttrModule, "Attribute::copy", {kAttrClass});
    ZQRC rc;
    const ZQSTRING text = src->getLongDescription(rc);  // read when not read yet
    DIRBase::operator=(*src);  // the common fields; the relations stay this object's
    longDescription.setValue(text);
    row = src->row;
    stored = src->stored;
    changed = src->changed;
    return rc;
}

ZQRC Attribute::updateDRLastColSeqNoAlter(DataResource* dr) {
    QmdTrace trace("Attribute::updateDRLastColSeqNoAlter(DataResource * dr)");
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING tables;
    ZQRC rc = qmd::controlTable(c, "dataresource", tables);
    qmd::Statement statement(c);
    if (rc == 0)
        rc = statement.prepare("UPDATE " + tables +
                               " SET lastcolseqnmalter = (lastcolseqnmalter-1) where rztid =?");
    const DIRId table = dr->getDIRId();
    if (rc == 0) rc = qmd::bindChars(statement, 1, table.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.execute();
    return rc;
}

ZQRC Attribute::bxwInsert(DIRId& /*ID*/, Attribute* theAttr, DataResource* theDR) {
    QmdTrace trace("Attribute::bxwInsert(DIRId & ID,Attribute* theAttr,DataResource* theDR)");
    constexpr const char* kMethod = "Attribute::bxwInsert";
    if (!theAttr) return qmd::failure(qmd::kNullObject, kAttrModule, kMethod, {kAttrClass, "bxwInsert"});
    if (!theDR) return ZQRC();  // no table: nothing to record the column under
    ZQRC rc;
    const InformationResource* source = theDR->getInformationResource(rc);
    if (rc != 0) return rc.AddComment(kMethod);
    if (!source) return rc;
    ZQSTRING owner, table;
    attrcol::splitQualified(theAttr->getDRName(), false, owner, table);
    const ZQSTRING tag = "TYPE(COLUMN) COLNAME(" + qmd::historyTagName(theAttr->row.largeName) +
                         ") TABNAME(" + qmd::historyTagName(table) + ") OWNER(" + owner +
                         ") DBNAME(" + source->getDbName() + ") DBTYPE(" +
                         ZQSTRING::number(source->getDbType()) + ")";
    return qmd::writeHistoryRow(qmd::controlConnection(), ZQConfiguration::getPrefix(), tag, kMethod);
}

ZQRC Attribute::destroyID(DIRId& ID, int destroyRel) {
    QmdTrace trace("Attribute::destroyID(DIRId & ID,const ZQBOOL destroyRel)");
    constexpr const char* kMethod = "Attribute::destroyId";
    Attribute doomed;
    ZQRC rc = doomed.retrieveId(ID);
    if (rc != 0) return rc.AddComment(kMethod);
    // The table, for its ALTER sequence number and the history row; a
    // column without one has neither.
    DataResource* table = doomed.getDataResource(rc);
    if (rc == 0 && destroyRel != 0) rc = doomed.isInUse(0);
    if (rc == 0 && destroyRel != 0) {
        // The maps that write the column go with it; every one of them is
        // read first, so that a failed read deletes nothing.
        std::vector<DIRId> writers;
        for (Map* m = doomed.mapOutputList->getFirst(rc); m && rc == 0; m = doomed.mapOutputList->getNext(rc))
            writers.push_back(m->getDIRId());
        for (std::size_t i = 0; rc == 0 && i < writers.size(); ++i) rc = Map::destroyId(writers[i], 1);
        if (rc == 0 && table && table->getLastColSeqNmAlter() > 0)
            rc = doomed.updateDRLastColSeqNoAlter(table);
        if (rc == 0) rc = doomed.destroyRelations(ID);
    }
    // The long description goes with the row: an object stored later under
    // the same id must not inherit it.
    if (rc == 0) rc = doomed.longDescription.removeDB();
    qmd::Statement statement(qmd::controlConnection());
    if (rc == 0) rc = SQLDeleteId(attrcol::table(), ID, statement);
    if (rc != 0) return rc.AddComment(kMethod);
    return doomed.bxwInsert(ID, &doomed, table);
}
