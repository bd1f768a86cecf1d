// BVSecurity: a step security link, what one security group may do with one
// step: the read, update and AES view authorities. One row of the control
// table prefix.BVSECURITY (object kind 10), registered for retrieval by
// kind, and one relationship row from its step (BV_TO_Security) and one from
// its group (SecGrp_TO_BVSecurity); a link has at most one of each.
//
// The flags change the object only; create and update write them. A link
// is valid after a successful create or retrieveId; the relations need a
// valid link (3104). Nothing commits: the unit of work is the caller's. Not
// thread-safe; one thread at a time.
#pragma once

#include <memory>

#include "DIRBase.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "rowcolumns.h"

class BusinessView;
class SecurityGroup;

// The row buffer of a select of links: the three flags.
struct BVSECKVT2Cols_t : rowcol::RowBuffer {
    BVSECKVT2Cols_t();
};

class BVSecurity : public DIRBase {
public:
    BVSecurity();
    ~BVSecurity() override;
    BVSecurity(const BVSecurity&) = delete;
    BVSecurity& operator=(const BVSecurity&) = delete;

    void addReadAuthority() { readAuthority = 1; }
    void removeReadAuthority() { readAuthority = 0; }
    int hasReadAuthority() const { return readAuthority != 0; }
    void addUpdateAuthority() { updateAuthority = 1; }
    void removeUpdateAuthority() { updateAuthority = 0; }
    int hasUpdateAuthority() const { return updateAuthority != 0; }
    void addAESviewAuthority() { AESviewAuthority = 1; }
    void removeAESviewAuthority() { AESviewAuthority = 0; }
    int hasAESviewAuthority() const { return AESviewAuthority != 0; }
    int isValid() const { return valid; }

    // The three flags of source; 3165 for no source. Nothing else is copied.
    ZQRC copy(const BVSecurity* source);

    // The link's step or group (owned by the link), null when it has none.
    // rc: 3104 for a link that is not valid, or a failure to load.
    BusinessView* getBusinessView(ZQRC& rc);
    SecurityGroup* getSecurityGroup(ZQRC& rc);
    // Makes the step (group) the link's only one: its earlier row goes.
    // 3104 for a link that is not valid, 3106 for no step (group), 3103 for
    // one that is not stored.
    ZQRC setBusinessView(BusinessView* step);
    ZQRC setSecurityGroup(SecurityGroup* group);

    // Inserts the row (isNew 1: under a new id); valid only when it succeeded.
    ZQRC create(int isNew);
    // Rewrites the row; 3104 for a link that is not valid, 3119 when the
    // row changed since it was read.
    ZQRC update();
    // The link of the id; 3142 when there is none, and the link is not valid.
    ZQRC retrieveId(DIRId& id);
    // Deletes the row (none is no failure); with destroyRel, its relationship
    // rows first, and nothing for an unknown id (3142).
    static ZQRC destroyId(DIRId& id, int destroyRel);

protected:
    // The three flags' columns into a select.
    ZQRC addBVSECAttributesSelect(DIRSelect& select, BVSECKVT2Cols_t& cols);
    // A fetched row into the link: a NULL flag keeps its value.
    void populateProxy(const BVSECKVT2Cols_t& cols);

private:
    // 3104 with the method's name when the link is not valid.
    ZQRC requireValid(const char* method) const;
    ZQRC setRelated(RelationCollectionBase& collection, DIRBase* related, const char* method,
                    const char* operation);

    int AESviewAuthority = 0;
    int readAuthority = 0;
    int updateAuthority = 0;
    int valid = 0;
    std::unique_ptr<RelationCollection<BusinessView>> businessViewList;
    std::unique_ptr<RelationCollection<SecurityGroup>> securityGroupList;
};
