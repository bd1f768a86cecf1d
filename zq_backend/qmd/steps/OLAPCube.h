// OLAPCube: an OLAP cube of a step (object kind 31), one row of the control
// table prefix.OLAPCUBE, registered for retrieval by kind, so that the
// step's "BV_TO_OLAPCube" collection can load its cubes. So far it loads
// its row by id; the rest comes with the cubes' own work.
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include "DIRBase.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class OLAPCube : public DIRBase {
public:
    OLAPCube();
    ~OLAPCube() override;
    OLAPCube(const OLAPCube&) = delete;
    OLAPCube& operator=(const OLAPCube&) = delete;

    // The cube of the id; 3142 when there is none, and it is not valid.
    ZQRC retrieveId(DIRId& ID);

    int isValid() const { return valid; }
    ZQSTRING getContact() const { return contact; }

private:
    ZQSTRING contact;
    int valid = 0;
};
