// BVAlias: a step alias (object kind 2), a named view over the target table
// of one step, one row of the control table prefix.BVALIAS (the common
// columns only; names need not be unique), registered for retrieval by
// kind. Its step is the source of its "BV_TO_BVAlias" row. The server takes
// the CREATE VIEW and DROP VIEW texts through the sync_ entries and has an
// agent run them on the step's target database.
//
// Not thread-safe; threaded callers use the sync_ entries.
#pragma once

#include "DIRBase.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class BusinessView;

class BVAlias : public DIRBase {
public:
    BVAlias();
    ~BVAlias() override;
    BVAlias(const BVAlias&) = delete;
    BVAlias& operator=(const BVAlias&) = delete;

    // The first alias of the name (of the id); 3142 when there is none.
    ZQRC retrieve(const ZQSTRING& nameParm);
    ZQRC retrieveId(DIRId& idParm);
    // Inserts the row; isNew 1 gives the alias a new id.
    ZQRC create(int isNew);
    // Writes the stored alias back; 3104 while not stored, 3119 when the row
    // changed since it was read.
    ZQRC update();
    // Deletes the row of the id (none is no failure); with destroyRel its
    // relation rows and long description first (3142 for an unknown id).
    static ZQRC destroyId(DIRId& id, int destroyRel);

    // The alias's step, owned by the alias; null when none. 3104 while not stored.
    BusinessView* getBusinessView(ZQRC& rc);
    // "CREATE VIEW alias AS SELECT * FROM schema.table" over the step's
    // target table: 3104 while not stored, 3708 without a step, 3709
    // without a target. "DROP VIEW alias", rc untouched. Each name must
    // pass the generated-name check (3122): a failure gives the empty text.
    ZQSTRING getCreateStmt(ZQRC& rc);
    ZQSTRING getDropStmt(ZQRC& rc);
    // The same under DIRBase::semaphore; when the lock cannot be taken,
    // the empty text with the lock's failure in rc.
    ZQSTRING sync_getCreateStmt(ZQRC& rc);
    ZQSTRING sync_getDropStmt(ZQRC& rc);

    int isStored() const { return stored; }

private:
    // Fetches one row of the prepared select; found tells whether one came.
    ZQRC load(DIRSelect& select, ZQOdbcCursor& cursor, bool& found);

    int stored = 0;
    RelationCollection<BusinessView> stepRel{this, "BV_TO_BVAlias", 1, BusinessViewType, 1};
};
