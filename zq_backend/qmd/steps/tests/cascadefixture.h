// The cascade fixture that the tests of the cascade lists share, stored in
// a fresh control database before each test:
//   A cascades to B on success, to C on success and on failure
//   (unconditionally), C cascades to A on success, and A cascades on
//   success to the notification step N (population type 12, its program of
//   program type 6) and to the metadata publication step P (population
//   type 13), which belongs to the system process "system" (type 2).
// N and P are in Production, the others in Development; no step but P is
// in a process.
#pragma once

#include <memory>

#include "listtesting.h"

namespace steptest {

class CascadeDatabase : public StepListDatabase {
protected:
    static constexpr int kNotificationStep = 12;
    static constexpr int kPublicationStep = 13;

    void SetUp() override;

    // The step's cascade rows to the other step: a success row, a failure
    // row, or both.
    void cascade(const BusinessView& from, const BusinessView& to, bool onSuccess, bool onFailure);
    // The step's populationType column.
    void populationType(const BusinessView& bv, int type);
    // A stored process of the type.
    std::unique_ptr<Process> process(const char* name, long type);
    using StepDatabase::process;

    std::unique_ptr<BusinessView> a, b, c, n, p;
    std::unique_ptr<Process> systemProcess;
};

}  // namespace steptest
