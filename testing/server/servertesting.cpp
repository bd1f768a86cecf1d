#include "servertesting.h"

#include "ControlWork.h"
#include "ZQBusinessEdition.h"
#include "ZQClient.h"
#include "ZQDispatcher.h"
#include "ZQJobTable.h"
#include "ZQKernel.h"
#include "ZQProcessManager.h"
#include "commoncontroltables.h"
#include "kernelproof.h"
#include "kerneltrace.h"
#include "logoncheck.h"

namespace servertest {

void ServerDatabase::SetUp() {
    // The test classes of the persistence base claim the step's kind.
    ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
    ASSERT_EQ(qmdtest::createCommonControlTables(db), 0);
}

// Undoes the trace settings that a derived fixture or a test made, as they belong to the process
// and would reach the next test.
void ServerDatabase::TearDown() { resetKernelTraceSettingsForTests(); }

std::unique_ptr<BusinessView> ServerDatabase::step(const char* name, int groupType, Process* process) {
    auto bv = std::make_unique<BusinessView>();
    EXPECT_EQ(bv->setName(name), 0);
    bv->setBVType(2);
    EXPECT_EQ(bv->create(1), 0) << name;
    // The group type is written by SQL after create() has stored the row, so the returned object
    // does not show it.
    exec("UPDATE " + table("businessview") + " SET populationType = " + std::to_string(groupType) +
         " WHERE name = '" + name + "'");
    if (process) {
        EXPECT_EQ(process->addBusinessView(bv.get()), 0) << name;
    }
    return bv;
}

std::unique_ptr<Process> ServerDatabase::process(const char* name) {
    auto p = std::make_unique<Process>();
    EXPECT_EQ(p->setName(name), 0);
    EXPECT_EQ(p->create(1), 0) << name;
    return p;
}

void ServerDatabase::edition(int number, const char* name, int bvType, const char* processName) {
    // A process's edition keeps its name in processName and leaves businessview empty: edition(7,
    // "P", 6) stores '' and 'P', while edition(7, "S", 2, "P") stores 'S' and 'P'.
    const bool ofProcess = bvType == 6;
    exec("INSERT INTO " + table("edition") +
         " (businessview, editionNumber, status, reschedule, retries, bvtype, processName, StepGroupType)"
         " VALUES ('" + std::string(ofProcess ? "" : name) + "', " + std::to_string(number) + ", 4, 0, 0, " +
         std::to_string(bvType) + ", '" + (ofProcess ? name : processName) + "', 0)");
}

void ServerDatabase::exec(const std::string& sql) {
    // Held to the end of the function, so that the commit also happens under the lock. A failed
    // assertion leaves only this function; the caller goes on.
    ControlWork lock(ControlWork::LockOnly);
    ASSERT_EQ(lock.start(), 0);
    ASSERT_EQ(db.exec(sql), 0) << sql;
    ASSERT_EQ(db.connection().commit(), 0);
}

long long ServerDatabase::number(const std::string& sql) {
    ControlWork lock(ControlWork::LockOnly);
    if (lock.start() != 0) return -1;
    return db.number(sql);
}

void ReportingDatabase::SetUp() {
    ServerDatabase::SetUp();
    logger = std::make_unique<LoggerStandIn>();
    setKernelTraceSettings(0, "hostA", "HUBSERVER");
}

void resetServerState() {
    LogonCheck::instance().resetForTests();
    resetServerCredentialForTests();
    ZQClient::resetForTests();
    ZQKernel::resetForTests();
    ZQBusinessEdition::resetEditionNumbersForTests();
    ZQJobTable::resetForTests();
    ZQProcessManager::resetForTests();
    ZQDispatcher::resetForTests();
}

void ServerState::SetUp() {
    // Resets before the test as well as after it, since an earlier test without this fixture may
    // have left state behind.
    resetServerState();
    logger = std::make_unique<LoggerStandIn>();
    setKernelTraceSettings(0, "hostA", "HUBSERVER");
}

void ServerState::TearDown() {
    logger.reset();
    resetServerState();
}

}  // namespace servertest
