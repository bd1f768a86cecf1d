// The import of one tag set: an object instance (objinst_store) or a
// relation (reltype_store), through the import object and the object index.
// Each returns its result (a warning among them: 13204, 13210, 13212,
// 13238) and raises the failures of the import rules and the index.
#pragma once

#include "Euit_Tagset.h"
#include "ZQRC.h"

ZQRC objinst_store(const Euit_Tagset& tset);
ZQRC reltype_store(const Euit_Tagset& tset);
