/*
 * Runs dependency nodes in tests against a real control database and queue, with a recording
 * kernel in place of the real one. A test stores steps, builds nodes on their editions and starts
 * the root. Requests then reach the recording kernel, and its replies come back through the queue
 * to the root until the tree is completed and clean. The remaining helpers read back what
 * happened: recorded requests, trace lines, edition rows and relation rows.
 */
#include "dependencytesting.h"

#include <algorithm>
#include <chrono>

#include "ZQKernelMessage.h"
#include "commandcodes.h"
#include "kerneltrace.h"
#include "loggerstandin.h"

namespace nodetest {

// A fatal assertion in the base SetUp leaves just that function, so the check stops this one from
// using a logger that may not exist.
void NodeDatabase::SetUp() {
    EditionDatabase::SetUp();
    if (HasFatalFailure()) return;
    kernel = std::make_unique<RecordingKernel>(logger->folder(), logger->port());
    ASSERT_EQ(queue.Create(0, 100), 0) << "the tree job's queue cannot listen";
}

void NodeDatabase::TearDown() {
    (void)queue.Destroy(1);
    kernel.reset();
    EditionDatabase::TearDown();
}

// Steps are held by pointer, so a returned reference stays valid while the vector grows. A
// repeated name returns the first step, and its process argument is then ignored.
BusinessView& NodeDatabase::stored(const char* name, Process* process) {
    for (const auto& s : steps_)
        if (s->getName() == ZQSTRING(name)) return *s;
    steps_.push_back(step(name, 0, process));
    return *steps_.back();
}

void NodeDatabase::setColumns(const char* name, const std::string& assignments) {
    exec("UPDATE " + table("businessview") + " SET " + assignments + " WHERE name = '" + name + "'");
}

ZQBusinessEdition& NodeDatabase::rootEdition(const BusinessView& step) {
    rootEditions_.push_back(std::make_unique<ZQBusinessEdition>(
        servertest::storeEdition(&step, {.status = ZQBusinessEdition::kScheduled})));
    return *rootEditions_.back();
}

std::unique_ptr<ZQBusinessEdition> NodeDatabase::childEdition(const BusinessView& step) {
    auto e = std::make_unique<ZQBusinessEdition>();
    e->SetBusinessView(step);
    e->setStatus(ZQBusinessEdition::kScheduled);
    ZQRC rc;
    e->setEditionNumber(e->GetNewEditionNumber(rc));
    EXPECT_EQ(rc, 0);
    return e;
}

// True means that a reply was taken, even when the root's handler returned a failure.
bool NodeDatabase::handleNext(ZQabsDependency& root, unsigned millis) {
    ZQKernelMessage reply;
    if (queue.Receive(reply, millis) != 0) return false;
    ZQRC code;
    (void)reply.GetRCFromReply(code);
    if (reply.GetCommand() == PURGE_BE)
        (void)root.HandlePurgeReply(reply.GetBVName());
    else
        (void)root.HandleCompletion(reply.GetBVName(), code, queue);
    return true;
}

bool NodeDatabase::runToEnd(ZQabsDependency& root, unsigned millis) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    // Completed alone is not enough, because purge replies may still be due. The deadline is
    // checked between waits of 100 ms: with millis 250 and no replies, the loop gives up after
    // about 300 ms.
    while (!(root.isCompleted() && root.isClean())) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        (void)handleNext(root, 100);
    }
    return true;
}

std::vector<std::string> NodeDatabase::requested(int command) const {
    std::vector<std::string> names;
    for (const auto& r : kernel->requests())
        if (r.command == command) names.push_back(r.name);
    return names;
}

std::vector<std::string> NodeDatabase::traced(int level, const std::function<void()>& run) {
    std::vector<std::string> lines;
    {
        setKernelTraceSettings(level, "hostA", "HUBSERVER");
        CapturedTrace trace;
        run();
        lines = trace.lines();
    }
    setKernelTraceSettings(0, "hostA", "HUBSERVER");
    return lines;
}

// The count covers all requests of the command since the kernel started recording: after two
// purges, pass 3 to wait for one more. On a timeout the shorter list is returned.
std::vector<std::string> NodeDatabase::waitRequested(int command, std::size_t count) const {
    (void)kernel->waitFor(
        [&](const std::vector<RecordingKernel::Request>& all) {
            return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const auto& r) {
                       return r.command == command;
                   })) >= count;
        },
        10000);
    return requested(command);
}

// The rows are counted first so that a missing row gives -1 and not a number that could pass for a
// status.
long long NodeDatabase::statusOf(int edition) {
    const std::string where = " WHERE editionnumber = " + std::to_string(edition);
    if (db.number("SELECT COUNT(*) FROM " + table("edition") + where) == 0) return -1;
    return db.number("SELECT status FROM " + table("edition") + where);
}

std::vector<std::string> NodeDatabase::parentLinks() {
    std::vector<std::string> links;
    // One query per candidate pair keeps to the single-number helper.
    std::vector<std::pair<std::string, int>> editions;
    for (const auto& s : steps_) {
        const std::string name = s->getName().toAscii();
        const long long n = db.number("SELECT COUNT(*) FROM " + table("edition") + " WHERE businessview = '" + name + "'");
        // A step with no edition row, or with several, is left out because its name would not
        // identify one edition. A fully linked diamond gives B->A, C->A, D->B, D->C.
        if (n == 1)
            editions.emplace_back(name, static_cast<int>(db.number("SELECT editionnumber FROM " + table("edition") +
                                                                    " WHERE businessview = '" + name + "'")));
    }
    for (const auto& [child, childNumber] : editions)
        for (const auto& [parent, parentNumber] : editions)
            if (db.number("SELECT COUNT(*) FROM " + table("editionrel") + " WHERE childnumber = " +
                          std::to_string(childNumber) + " AND parentnumber = " + std::to_string(parentNumber)) > 0)
                links.push_back(child + "->" + parent);
    std::sort(links.begin(), links.end());
    return links;
}

}  // namespace nodetest
