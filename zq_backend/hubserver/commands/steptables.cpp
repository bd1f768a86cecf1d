/*
 * Fetches the first entry of a step's input list while a lock-only ControlWork is held around the
 * read.
 */
#include "steptables.h"

#include "BusinessView.h"
#include "ControlWork.h"
#include "DataResource.h"

DataResource* firstSourceTable(BusinessView& step, ZQRC& rc) {
    ControlWork lock(ControlWork::LockOnly);
    if (rc = lock.start(); rc != 0) return nullptr;
    DataResource* table = step.getInputDataResourceList()->getFirst(rc);
    (void)lock.commit();
    return table;
}
