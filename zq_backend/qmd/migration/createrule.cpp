#include "createrule.h"

#include "sqlerrors.h"

namespace qmd {

bool isDuplicate(const ZQRC& rc) { return rc != 0 && rc.GetSecondaryCode() == kSqlDuplicateKey; }

}  // namespace qmd
