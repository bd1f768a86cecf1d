/*
 * Builds the database rows, messages and jobs for tests of a process run, and plays the parts
 * around the job under test. Fixture calls store processes, steps and cascades, then job() commits
 * them and turns a request into a job, which start() hands to the kernel object of this process.
 * The test then ends steps through the process table and reads back the answer, the requests sent
 * and the edition rows. The factory can be put in place beforehand to hook the job's event and
 * make its lock fail.
 */
#include "processjobtesting.h"

#include <algorithm>

#include "ProgFunc.h"
#include "ProgType.h"
#include "ZQKernel.h"
#include "ZQProcessManager.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "jobmakers.h"

namespace proctest {

namespace {

std::string idOf(const DIRBase& object) { return object.getDIRId().toString().toAscii(); }

// The platform's event, with a hook before each ResetSignal.
class HookedEvent : public ZQabsEventSemaphore {
public:
    HookedEvent(ZQabsEventSemaphore* inner, std::function<void()> onReset)
        : ZQabsEventSemaphore(ZQSTRING()), inner_(inner), onReset_(std::move(onReset)) {
        state = inner_->state.load();
    }
    ZQRC Wait(std::uint32_t milliseconds) override { return inner_->Wait(milliseconds); }
    ZQRC Signal() override { return inner_->Signal(); }
    ZQRC SetSignal() override { return inner_->SetSignal(); }
    // The hook runs on the resetting thread before the clearing, so a signal that it sets is wiped
    // by the reset that follows, while a status that it records stays.
    ZQRC ResetSignal() override {
        if (onReset_) onReset_();
        return inner_->ResetSignal();
    }

private:
    std::unique_ptr<ZQabsEventSemaphore> inner_;
    std::function<void()> onReset_;
};

}  // namespace

// The current factory is taken here, so construct this object before installing it; built after,
// it would not hold the platform's factory to forward to.
ProcessRunFactory::ProcessRunFactory(const char* process) : platform_(ZQabsFactory::Instance()), process_(process) {}

ZQabsProcess* ProcessRunFactory::CreateProcessW(const ZQSTRING& program, const ZQSTRING& folder,
                                                const ZQSTRING& arguments, int newConsole) const {
    return platform_->CreateProcessW(program, folder, arguments, newConsole);
}

ZQabsThread* ProcessRunFactory::CreateThread(ZQThreadRoutine routine, void* argument) const {
    return platform_->CreateThread(routine, argument);
}

ZQabsThreadControl* ProcessRunFactory::CreateThreadControl() const { return platform_->CreateThreadControl(); }

// The exchange succeeds only on the thread whose id CreateEventSemaphore stored, and it clears the
// mark. If thread A made the event, an unnamed mutex of thread B is the platform's, A's first
// unnamed one is scripted and A's second is the platform's again. A named mutex leaves the mark
// alone, because the name is tested first.
ZQabsMutexSemaphore* ProcessRunFactory::CreateMutexSemaphore(const ZQSTRING& name) const {
    std::thread::id maker = std::this_thread::get_id();
    if (!name.empty() || !eventMaker_.compare_exchange_strong(maker, std::thread::id()))
        return platform_->CreateMutexSemaphore(name);
    auto* lock = new zqtest::ScriptedMutex();
    lock->failAcquire = failAcquire;
    lock->failRelease = failRelease;
    return lock;
}

ZQabsEventSemaphore* ProcessRunFactory::CreateEventSemaphore(const ZQSTRING& name) const {
    ZQabsEventSemaphore* inner = platform_->CreateEventSemaphore(name);
    if (name != process_) return inner;
    eventMaker_.store(std::this_thread::get_id());
    return new HookedEvent(inner, onReset);
}

// A fatal failure in the base's SetUp returns only from that function, so it is checked before
// kernel is used.
void ProcessRunDatabase::SetUp() {
    NodeDatabase::SetUp();
    if (HasFatalFailure()) return;
    kernelPort_ = kernel->port();
    requester = std::make_unique<KernelClient>(kernelPort_);
}

// Jobs are waited for first, since a running one may still use the reply queue and the database
// that go next. The check is not fatal, so the cleanup runs even when a job hangs.
void ProcessRunDatabase::TearDown() {
    EXPECT_TRUE(jobsEnded());
    requester.reset();
    NodeDatabase::TearDown();
}

// The reference stays valid as more processes are added: the vector moves its pointers, not the
// objects.
Process& ProcessRunDatabase::runProcess(const char* name, bool activated) {
    auto p = std::make_unique<Process>();
    EXPECT_EQ(p->setName(name), 0);
    EXPECT_EQ(p->setScheduleActivated(activated ? 1 : 0), 0);
    EXPECT_EQ(p->create(1), 0) << name;
    processes_.push_back(std::move(p));
    return *processes_.back();
}

BusinessView& ProcessRunDatabase::member(const char* name, Process& process, const char* status) {
    BusinessView& s = stored(name, &process);
    setColumns(name, std::string("status = '") + status + "'");
    return s;
}

void ProcessRunDatabase::cascade(const BusinessView& from, const BusinessView& to) {
    exec("INSERT INTO " + table("relationship") +
         " (relation_name, source_rztid, target_rztid) VALUES ('BV_POSTCASCADE_TO_BV', '" + idOf(from) + "', '" +
         idOf(to) + "')");
}

void ProcessRunDatabase::cascade(Process& from, Process& to, bool onSuccess, bool onFailure) {
    if (onSuccess) {
        EXPECT_EQ(from.insertPostCascadeToPR(&to), 0);
    }
    if (onFailure) {
        EXPECT_EQ(from.insertPostCascadeToPRFail(&to), 0);
    }
}

// The first call in a test stores the program type, the program and their links; later calls find
// notificationProgram_ filled and add only a step with its own links.
BusinessView& ProcessRunDatabase::notification(const char* name, Process& process, bool onSuccess, bool onFailure) {
    if (notificationProgram_.empty()) {
        ProgType type;
        EXPECT_EQ(type.setName("notification"), 0);
        EXPECT_EQ(type.setProgNum(6), 0);
        EXPECT_EQ(type.create(1), 0);
        ProgFunc mailer;
        EXPECT_EQ(mailer.setName("mail"), 0);
        EXPECT_EQ(mailer.create(true), 0);
        notificationProgram_ = idOf(mailer);
        exec("INSERT INTO " + table("relationship") +
             " (relation_name, source_rztid, target_rztid) VALUES ('UDP_TO_ProgType', '" + notificationProgram_ +
             "', '" + idOf(type) + "')");
        // The program stands for its own instance: the lists ask only that
        // the step's instance belongs to a program of program type 6.
        exec("INSERT INTO " + table("relationship") +
             " (relation_name, source_rztid, target_rztid) VALUES ('UDP_TO_AggreFuncs', '" + notificationProgram_ +
             "', '" + notificationProgram_ + "')");
    }
    // Stored without a process: only the cascade rows below tie the step to it.
    BusinessView& step = stored(name);
    exec("INSERT INTO " + table("relationship") +
         " (relation_name, source_rztid, target_rztid) VALUES ('BV_TO_AggregFunc', '" + idOf(step) + "', '" +
         notificationProgram_ + "')");
    if (onSuccess) {
        EXPECT_EQ(process.insertPostCascadeToBV(&step), 0);
    }
    if (onFailure) {
        EXPECT_EQ(process.insertPostCascadeToBVFail(&step), 0);
    }
    return step;
}

ZQKernelMessage ProcessRunDatabase::request(const char* process, int edition) {
    ZQKernelMessage m;
    EXPECT_EQ(m.SetRouting(ZQCharUnicode, 0, requester->port(), "127.0.0.1", kernelPort_, 1), 0);
    m.SetCommand(POPULATE_PROCESS);
    m.SetBVName(process);
    m.SetBENumber(static_cast<std::uint32_t>(edition));
    return m;
}

std::unique_ptr<ZQPopulateProcessJob> ProcessRunDatabase::job(const char* process, int edition) {
    // What the test wrote is the job's to read.
    EXPECT_EQ(db.connection().commit(), 0);
    const ZQKernelMessage m = request(process, edition);
    // The reply belongs to the job once one is made; with no job it is still ours and is deleted
    // here.
    auto* reply = new ZQRequest(m, u"127.0.0.1");
    std::unique_ptr<ZQabsJob> made = makeJob(ZQAddress(0, "localhost", ""), m, reply);
    if (!made) delete reply;
    // Ownership is released only after the type is confirmed, so a job of another type is still
    // destroyed by made on the early return.
    auto* typed = dynamic_cast<ZQPopulateProcessJob*>(made.get());
    EXPECT_NE(typed, nullptr) << "POPULATE_PROCESS makes no process job";
    if (!typed) return nullptr;
    (void)made.release();
    return std::unique_ptr<ZQPopulateProcessJob>(typed);
}

// Gives -1 without asking the kernel when no job could be made.
ZQRC ProcessRunDatabase::start(const char* process, int edition) {
    std::unique_ptr<ZQabsJob> j = job(process, edition);
    if (!j) return ZQRC(-1);
    return ZQKernel::Instance()->StartJob(j);
}

int ProcessRunDatabase::answerCode(unsigned millis) {
    const std::optional<ZQKernelMessage> a = requester->answer(millis);
    return a ? KernelClient::codeOf(*a) : -1;
}

// Counts the jobs of the whole kernel object, not just those of one process.
bool ProcessRunDatabase::jobsEnded() {
    return zqtest::waitUntil([] { return ZQKernel::Instance()->RunningJobs() == 0; }, "the end of every job");
}

// The status is recorded before the event is set; the other way round, a woken job could look
// before the step's end is in the table. The shared pointer keeps the event alive even if the
// entry goes meanwhile. A failed assertion leaves only this function, and the test goes on.
void ProcessRunDatabase::endStep(const char* process, const char* step, int status) {
    ZQProcessManager* table = ZQProcessManager::getInstance();
    const std::shared_ptr<ZQabsEventSemaphore> event = table->getEventSemaphore(process);
    ASSERT_NE(event, nullptr) << "no entry of process " << process;
    table->setStepStatus(process, ZQSTRING(), step, status);
    ASSERT_EQ(event->SetSignal(), 0);
}

// The list is filtered again after the wait, so it can be longer than count (3 when 2 were asked
// for and a third arrived) or shorter after the 20 seconds ran out. Arrival order is kept.
std::vector<KernelPort::Request> ProcessRunDatabase::requestsOf(int command, std::size_t count) {
    const auto matching = [command](const std::vector<KernelPort::Request>& all) {
        std::vector<KernelPort::Request> of;
        std::copy_if(all.begin(), all.end(), std::back_inserter(of), [&](const auto& r) { return r.command == command; });
        return of;
    };
    EXPECT_TRUE(kernel->waitFor([&](const auto& all) { return matching(all).size() >= count; }, 20000))
        << count << " requests of command " << command << " did not come";
    return matching(kernel->requests());
}

long long ProcessRunDatabase::processEditions(const char* process) {
    return editions(std::string("processname = '") + process + "' AND bvtype = 6 AND stepgrouptype = 17");
}

// MAX over no rows is NULL, not a number, so the case without editions is answered first.
int ProcessRunDatabase::newestEdition(const char* process) {
    if (processEditions(process) == 0) return 0;
    return static_cast<int>(db.number("SELECT MAX(editionnumber) FROM " + table("edition") +
                                      " WHERE processname = '" + process + "' AND bvtype = 6"));
}

long long ProcessRunDatabase::editionColumn(int edition, const char* column) {
    return db.number(std::string("SELECT ") + column + " FROM " + table("edition") +
                     " WHERE editionnumber = " + std::to_string(edition));
}

// An entry is recognised by its event, the same lookup that endStep relies on.
bool ProcessRunDatabase::inProcessTable(const char* process) {
    return ZQProcessManager::getInstance()->getEventSemaphore(process) != nullptr;
}

}  // namespace proctest
