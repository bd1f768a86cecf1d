// DRCorrelation: the correlation name (alias) of one source table within one
// step (object kind 32), a row of the control table prefix.CORRELATION with
// the long description "DRCorrelationDesc". The correlation is the target
// of its relationship rows: one from its step ("BV_TO_Correlation"), one
// from its table ("DR_TO_Correlation"), and those of the column maps that
// read through it ("MAP_TO_Correlation", written by the map).
//
//   object, store, load  DRCorrelation.cpp
//   lists                correlationlists.cpp
//
// A step whose source table has more than one correlation in it carries the
// multiple-link flag (BusinessView::adjustMultiDRLink): a new alias's maker
// calls it, destroyId calls it for the step of the removed one. Nothing
// commits: the unit of work is the caller's. Not thread-safe.
#pragma once

#include <memory>
#include <vector>

#include "DIRBase.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

class BusinessView;
class DataResource;
class Map;

// The row buffer of a correlation select: the correlation name.
struct CorrelationTableColumns {
    WideColumn correlationName{128};
};

class DRCorrelation : public DIRBase {
public:
    static constexpr std::size_t kNameChars = 128;

    DRCorrelation();
    ~DRCorrelation() override;
    DRCorrelation(const DRCorrelation&) = delete;
    DRCorrelation& operator=(const DRCorrelation&) = delete;

    // At most 128 characters, else 3110 and the name stays.
    ZQRC setCorrelationName(const ZQSTRING& input);
    ZQSTRING getCorrelationName() const { return correlationName; }
    int isStored() const { return stored; }
    RelationCollection<BusinessView>* getBusinessViewList() { return businessViewRel.get(); }
    RelationCollection<DataResource>* getDataResourceList() { return dataResourceRel.get(); }

    // Inserts the row (isNew 1: a new id); stored only when it succeeded.
    // 3105 for an id that is taken.
    ZQRC create(int isNew);
    // Writes the stored correlation back; 3104 when not stored, 3119 when
    // the row changed since it was read.
    ZQRC update();
    // The correlation of the id; 3142 when none, and the object is not stored.
    ZQRC retrieveId(DIRId& ID);
    // The first correlation of the table within the step / of the column
    // map; 3104 for a null argument, 3142 when none (the object unchanged).
    ZQRC retrieveByDRBV(BusinessView* ibv, DataResource* idr);
    ZQRC retrieveByMap(Map* imap);
    // Links the stored correlation to its step (table), replacing an
    // earlier one: 3104 when not stored, 3106 for none, 3103 for one never stored.
    ZQRC setBusinessViewRel(BusinessView* ibv);
    ZQRC setDataResourceRel(DataResource* idr);
    // Deletes the row with its long description; with destroyRel its
    // relationship rows first. Then its step recomputes its multiple-link
    // flag. 3142 for an unknown id, and nothing is deleted.
    static ZQRC destroyId(DIRId& ID, int destroyRel);

    // The correlations of the step (of the table within the step), the first
    // loaded here: 3104 for a null argument, 3142 when none. listNext loads
    // the next; 3142 at the end.
    ZQRC listFirstByBV(BusinessView* ibv);
    ZQRC listFirstByBVDR(BusinessView* ibv, DataResource* idr);
    ZQRC listNext();

protected:
    // A fetched row into the object: a NULL name gives the empty name of a new one.
    void populateProxy(CorrelationTableColumns& row);
    ZQRC addColumnsSelect(DIRSelect& select, CorrelationTableColumns& row);

private:
    void buildCollections();
    // Runs a select by relationship rows with the ids as parameters; 1 and
    // the row loaded, or 0 (rc holds a failure, or success at no row).
    int selectFirst(DIRSelect& select, ZQOdbcCursor& cursor, CorrelationTableColumns& row,
                    std::vector<DIRId>& ids, ZQRC& rc);
    ZQRC retrieveBy(const ZQSTRING& where, std::vector<DIRId> ids, const char* method);
    ZQRC openListing(const ZQSTRING& where, std::vector<DIRId> ids, const char* method);
    // The listed row into the object when rc is success.
    ZQRC loadListed(ZQRC rc);
    ZQRC setRelated(RelationCollectionBase& relation, DIRBase* related, const char* method);

    ZQSTRING correlationName;
    int stored = 0;
    std::unique_ptr<RelationCollection<BusinessView>> businessViewRel;
    std::unique_ptr<RelationCollection<DataResource>> dataResourceRel;
    std::unique_ptr<RelationCollection<Map>> mapRel;
    qmd::ListFrame<CorrelationTableColumns> listing;
};
