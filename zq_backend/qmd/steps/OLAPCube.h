// OLAPCube: a named cube definition with a contact and graphics data that
// steps use (object kind 31), one row of the control table prefix.OLAPCUBE
// (names need not be unique), registered for retrieval by kind. Steps tie
// their cubes to themselves (BV_TO_OLAPCube, the step the source); the cube
// reads those rows only. Its graphics data is the binary value
// "graphicsData".
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include <memory>

#include "DIRBase.h"
#include "DIRBinary.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

class BusinessView;

class OLAPCube : public DIRBase {
public:
    OLAPCube();
    ~OLAPCube() override;
    OLAPCube(const OLAPCube&) = delete;
    OLAPCube& operator=(const OLAPCube&) = delete;

    // At most 64 characters, else 3110 and the contact is unchanged.
    ZQRC setContact(const ZQSTRING& input);
    ZQSTRING getContact() const { return contact; }
    int isValid() const { return valid; }

    // Inserts the row (isNew: under a new id; 3105 for an id stored
    // already) and writes the graphics data.
    ZQRC create(bool isNew);
    // Rewrites the row and the graphics data (3104 while not valid).
    ZQRC update();
    // The first cube of the name (3142 when none: the object keeps what it
    // held) or the cube of the id (3142 when none, and it is not valid).
    ZQRC retrieve(const ZQSTRING& name);
    ZQRC retrieveId(DIRId& ID);
    // Deletes the row and the long description (none is no failure); with
    // destroyRel first, unless a step uses it (3836, nothing deleted), its
    // graphics data and relation rows (3142 when it is not there).
    static ZQRC destroyId(DIRId& ID, bool destroyRel);
    // 3836 while a step uses the cube; 3104 while not valid.
    ZQRC isInUse();
    // The steps that use the cube, read on demand; null with 3104 while not valid.
    RelationCollection<BusinessView>* getBusinessViewList(ZQRC& rc);

    long getGraphicsDataLength(ZQRC& rc);
    const void* getGraphicsData(ZQRC& rc);
    ZQRC setGraphicsData(long length, const void* newGraphicsData);

    // All cubes, the cubes of a step: the first loaded here, 3142 when
    // none; listNext loads the next.
    ZQRC listFirst();
    ZQRC listFirstByBV(DIRId& id);
    ZQRC listNext();

protected:
    // 3820 for a cube without a name.
    ZQRC validateAttributes() const;

private:
    ZQRC writeRow(bool creating, int isNew);
    ZQRC retrieveBy(DIRSelect& select, const char* method, const ZQSTRING& asked);
    ZQRC openList(const ZQSTRING& where, DIRId* parameter, const char* method);
    // A loaded row: NULL gives the new object's contact.
    void populateProxy(const WideColumn& contactColumn);
    // The listed row into the object when rc is success.
    ZQRC loadListed(ZQRC rc);

    ZQSTRING contact;
    DIRBinary graphicsData;
    int valid = 0;
    RelationCollection<BusinessView> stepList{this, "BV_TO_OLAPCube", 1, BusinessViewType, 0};

    struct ListRow;
    qmd::ListFrame<ListRow> listing;
};
