// The step's aliases: made and removed through the step, with the
// "BV_TO_BVAlias" row that ties them to it.
#include "BVAlias.h"
#include "BusinessView.h"
#include "bvmodule.h"
#include "qmdfailure.h"

ZQRC BusinessView::createBVAlias(BVAlias* alias) {
    constexpr const char* kMethod = "BusinessView::createBVAlias";
    if (!alias) return qmd::failure(qmd::kNullObject, kBVModule, kMethod, {kBVClass, kMethod});
    if (!valid) return qmd::failure(qmd::kNotStored, kBVModule, kMethod, {kBVClass, name});
    if (ZQRC rc = alias->create(1); rc != 0) return rc;
    return rel->aliases.addDB(alias, 0);
}

ZQRC BusinessView::destroyBVAlias(BVAlias* alias) {
    constexpr const char* kMethod = "BusinessView::destroyBVAlias";
    if (!alias) return qmd::failure(qmd::kNullObject, kBVModule, kMethod, {kBVClass, kMethod});
    if (!valid) return qmd::failure(qmd::kNotStored, kBVModule, kMethod, {kBVClass, name});
    DIRId aliasId = alias->getDIRId();
    if (ZQRC rc = BVAlias::destroyId(aliasId, 1); rc != 0) return rc;
    // The row went with the alias; the step forgets it in memory.
    return rel->aliases.destroyLocal(alias);
}
