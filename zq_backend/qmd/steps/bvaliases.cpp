// The step's aliases: made and removed through the step, with the
// "BV_TO_BVAlias" row that ties them to it.
#include "BVAlias.h"
#include "BusinessView.h"

ZQRC BusinessView::createBVAlias(BVAlias* alias) {
    constexpr const char* kMethod = "BusinessView::createBVAlias";
    if (ZQRC rc = checkLink(alias, {kMethod, "createBVAlias"}); rc != 0) return rc;
    if (ZQRC rc = alias->create(1); rc != 0) return rc;
    return rel->aliases.addDB(alias, 0);
}

ZQRC BusinessView::destroyBVAlias(BVAlias* alias) const {
    constexpr const char* kMethod = "BusinessView::destroyBVAlias";
    if (ZQRC rc = checkLink(alias, {kMethod, "destroyBVAlias"}); rc != 0) return rc;
    DIRId aliasId = alias->getDIRId();
    if (ZQRC rc = BVAlias::destroyId(aliasId, 1); rc != 0) return rc;
    // The row went with the alias; none left is no failure.
    return rel->aliases.destroyDB(alias);
}
