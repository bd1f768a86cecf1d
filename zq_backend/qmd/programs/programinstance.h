// What the program instances of steps (AggreFunc, TrigFunc) share: their
// deletion by id. With destroyRel the instance is loaded first (a failure
// returned with the comment), then its parameters, relation rows and long
// description go; then its row of prefix.PROGFUNC2 (none is no failure).
#pragma once

#include "ProgParm.h"
#include "UDPBaseFunc.h"
#include "controlsql.h"

namespace proginstance {

template <class Instance>
ZQRC destroyId(DIRId& ID, int destroyRel, const char* comment) {
    Instance instance;
    if (destroyRel) {
        ZQRC rc = instance.retrieveId(ID);
        if (rc == 0) rc = ProgParm().removeProgParm(&instance);
        if (rc == 0) rc = instance.destroyRelations(ID);
        if (rc == 0) rc = instance.removeLongDescription();
        if (rc != 0) return rc.AddComment(comment);
    }
    qmd::Statement statement(qmd::controlConnection());
    return DIRBase::SQLDeleteId(qmd::prefixedTable("ProgFunc2"), ID, statement);
}

}  // namespace proginstance
