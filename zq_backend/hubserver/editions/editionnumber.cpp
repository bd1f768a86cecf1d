// Edition numbers: one process-wide counter behind the mutex "BV_EDITION",
// started from the table's highest number at its first use. Another writer
// of the table (a second server, a migration) is not seen by the counter;
// Create finds out on the primary key and has the counter rise to the
// table's highest number again (takeNumberAboveTable), leaving a gap that
// grows with each number lost, so that a writer that takes the highest
// number plus one in a single statement does not win every round.
//
// Lock order: the metadata lock (a ControlWork), then "BV_EDITION", as every
// operation on the table takes the metadata lock first: a number taken
// inside a caller's unit of work and one taken outside any cannot wait for
// each other.
#include <algorithm>
#include <memory>
#include <mutex>

#include "ControlWork.h"
#include "ZQBusinessEdition.h"
#include "ZQabsFactory.h"
#include "editionsql.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kMutexName = "BV_EDITION";
constexpr const char* kNewNumber = "ZQBusinessEdition::GetNewEditionNumber";

struct Numbering {
    std::mutex creation;  // guards the pointer, made on first use
    std::unique_ptr<ZQabsMutexSemaphore> mutex;
    std::int32_t counter = 0;  // guarded by the mutex
};

// Lives until the process ends.
Numbering& numbering() {
    static Numbering* n = new Numbering;
    return *n;
}

ZQabsMutexSemaphore& editionMutex() {
    Numbering& n = numbering();
    std::lock_guard lock(n.creation);
    if (!n.mutex) n.mutex.reset(ZQabsFactory::Instance()->CreateMutexSemaphore(kMutexName));
    return *n.mutex;
}

// The highest number into *target (unchanged for an empty table). A unit of
// its own: on SQLite, ending it ends the read, whose lock would otherwise
// keep another process from committing until this one writes.
ZQRC readHighest(std::int32_t* target) {
    ControlWork work;
    ZQRC rc = work.start();
    bool found = false;
    if (rc == 0) rc = EditionSql("SELECT MAX(editionnumber) FROM ", "edition", "").selectNumber(target, found);
    if (rc == 0 && !found) *target = 0;
    if (rc == 0) rc = work.commit();
    return rc;
}

// The counter's next value, under both locks; on a reread at least skip + 1
// above the table's highest. A failed read of the highest number is not
// examined: the counter goes on from where it stands. When a lock fails, rc
// holds its failure and message the report's number.
std::int32_t countUnderLocks(bool reread, std::int32_t skip, ZQRC& rc, int& message) {
    ControlWork work(ControlWork::LockOnly);
    if ((rc = work.start()) != 0) return 0;
    ZQabsMutexSemaphore& mutex = editionMutex();
    if ((rc = mutex.Acquire()) != 0) {
        message = srvcode::kMutexNotTaken;
        return 0;
    }
    Numbering& n = numbering();
    std::int32_t highest = 0;
    if ((n.counter == 0 || reread) && readHighest(&highest) == 0)
        n.counter = std::max(n.counter, highest + (reread ? skip : 0));
    const std::int32_t number = ++n.counter;
    if ((rc = mutex.Release()) != 0) {
        message = srvcode::kMutexNotGivenBack;
        return 0;
    }
    return number;
}

std::int32_t nextNumber(bool reread, std::int32_t skip, ZQRC& rc) {
    int message = 0;
    const std::int32_t number = countUnderLocks(reread, skip, rc, message);
    if (message != 0) logRunTimeError(rc, kNewNumber, message, ZQSTRING(), 0, {kMutexName});
    return number;
}

}  // namespace

std::int32_t ZQBusinessEdition::GetNewEditionNumber(ZQRC& rc) {
    KernelTrace trace(kNewNumber);
    return nextNumber(false, 0, rc);
}

std::int32_t ZQBusinessEdition::takeNumberAboveTable(ZQRC& rc, std::int32_t skip) {
    KernelTrace trace(kNewNumber);
    return nextNumber(true, skip, rc);
}

ZQRC ZQBusinessEdition::GetMaxEditionNumber(std::int32_t* target) {
    static constexpr const char* kMethod = "ZQBusinessEdition::GetMaxEditionNumber";
    KernelTrace trace(kMethod);
    ZQRC rc = readHighest(target);
    return rc != 0 ? rc.AddComment(kMethod) : rc;
}

void ZQBusinessEdition::resetEditionNumbersForTests() {
    Numbering& n = numbering();
    std::lock_guard lock(n.creation);
    n.mutex.reset();
    n.counter = 0;
}
