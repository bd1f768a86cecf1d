#include "storeddefinition.h"

#include "sqlerrors.h"

namespace qmd {

ZQRC rewriteDefinition(ProgFunc& stored, const BuiltinDefinition& values) {
    (void)stored.setName(values.name);
    (void)stored.setShortDescription(values.description);
    (void)stored.setBeanClassName(values.beanClass);
    (void)stored.setJQZDefined(1);
    (void)stored.setProgramName(values.programName);
    return stored.update();
}

ZQRC successWhenStored(const ZQRC& created) {
    return created.GetSecondaryCode() == kSqlDuplicateKey ? ZQRC() : created;
}

ZQRC joinGroup(ProgFunc& stored, UDPGrouping* group, std::optional<gType> keptType) {
    ZQRC rc;
    const UDPGrouping* current = stored.getUDPGrouping(rc);
    if (rc != 0) return rc;
    if (current && (!keptType || current->getGroupType() == *keptType)) return ZQRC();
    return stored.setUDPGrouping(group);
}

}  // namespace qmd
