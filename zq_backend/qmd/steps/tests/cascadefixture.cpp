/*
 * Stores the cascade graph as steps, relationship rows and one process. The steps are made first
 * because the rows that tie them need their ids, and the population types are then written by SQL.
 */
#include "cascadefixture.h"

#include <string>

namespace steptest {

void CascadeDatabase::SetUp() {
    StepListDatabase::SetUp();
    // A fatal failure in the base set-up ends that function but not this one, so without the check
    // steps would be created on a fixture that is not ready.
    if (HasFatalFailure()) return;
    a = step("A");
    b = step("B");
    c = step("C");
    n = step("N", BusinessView::Production);
    p = step("P", BusinessView::Production);
    cascade(*a, *b, true, false);
    cascade(*a, *c, true, true);
    cascade(*c, *a, true, false);
    cascade(*a, *n, true, false);
    cascade(*a, *p, true, false);
    notifying(*n);
    populationType(*n, kNotificationStep);
    populationType(*p, kPublicationStep);
    systemProcess = process("system", Process::BuiltInFirst);
    holds(*systemProcess, *p);
}

void CascadeDatabase::cascade(const BusinessView& from, const BusinessView& to, bool onSuccess, bool onFailure) {
    if (onSuccess) relate("BV_POSTCASCADE_TO_BV", idOf(from), idOf(to));
    if (onFailure) relate("BV_POSTCAS_TO_BVFAIL", idOf(from), idOf(to));
}

void CascadeDatabase::populationType(const BusinessView& bv, int type) {
    // Updates the row alone, so a BusinessView already in memory does not see the new type until
    // it is read again.
    exec("UPDATE " + text(db.table("businessview")) + " SET populationType = " + std::to_string(type) +
         " WHERE rztid = '" + idOf(bv) + "'");
}

std::unique_ptr<Process> CascadeDatabase::process(const char* name, long type) {
    auto pr = std::make_unique<Process>();
    EXPECT_EQ(pr->setName(name), 0);
    EXPECT_EQ(pr->setProcessType(type), 0);
    EXPECT_EQ(pr->create(1), 0) << name;
    return pr;
}

}  // namespace steptest
