/*
 * Keeps one process-wide list of clients and pushes the state of an edition to each of them.
 * Attach and Detach change the list, and UpdateAll copies it, has Update build and send one
 * message per client, and then takes out those whose Update failed. Access to the list goes
 * through underLock, which pairs the taking and giving back of the semaphore and reports failures
 * of either. Slow or reporting work, such as sending and the refusal warnings, is done after the
 * semaphore has been given back.
 */
#include "ZQClient.h"

#include <memory>
#include <mutex>
#include <string>

#include "ZQBusinessEdition.h"
#include "ZQConfiguration.h"
#include "ZQLIST.h"
#include "ZQRequest.h"
#include "ZQWipMessage.h"
#include "ZQabsFactory.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "trace.h"

namespace {

constexpr const char* kMaxClientsRow = "MAXWIPCLIENTS";
constexpr const char* kMaxClientsPerUserRow = "MAXWIPCLIENTSPERUSER";

// The registered clients in registration order, under the lock (unnamed,
// made on first use).
struct Registry {
    // A separate mutex is needed because the semaphore cannot guard its own creation: two first
    // callers could otherwise each make one.
    std::mutex creation;  // guards the lock's pointer
    std::unique_ptr<ZQabsMutexSemaphore> lock;
    ZQLIST<ZQClient> clients;
};

Registry& registry() {
    static Registry r;
    return r;
}

// The creation mutex is released on return, so it is never held while a caller waits for the
// semaphore. The reference stays valid until resetForTests discards the semaphore.
ZQabsMutexSemaphore& listLock() {
    Registry& r = registry();
    std::lock_guard guard(r.creation);
    if (!r.lock) r.lock.reset(ZQabsFactory::Instance()->CreateMutexSemaphore(ZQSTRING()));
    return *r.lock;
}

// Runs change on the list under its lock; a lock that cannot be taken (7400)
// or given back (7401) is reported under the method's name, and when it
// cannot be taken nothing is done.
template <class Change>
void underLock(const char* method, Change change) {
    ZQabsMutexSemaphore& lock = listLock();
    if (ZQRC rc = lock.Acquire(); rc != 0) {
        logRunTimeError(rc, method, srvcode::kMutexNotTaken, ZQSTRING(), 0);
        return;
    }
    // A return inside the passed function ends only that function, so the release below still
    // follows.
    change(registry().clients);
    // By now the change has been made; a failed release is reported but does not undo it.
    if (ZQRC rc = lock.Release(); rc != 0)
        logRunTimeError(rc, method, srvcode::kMutexNotGivenBack, ZQSTRING(), 0);
}

// A bound of the configuration; a missing row or a value that is not
// positive gives the default.
int bound(const char* row, int otherwise) {
    // With a default of 64, a row of 10 gives 10, while a row of 0 or -5, or a failed read, gives
    // 64.
    ZQRC rc;
    const int most = ZQConfiguration::getValueInt(COMP_RTK, row, rc);
    return rc == 0 && most > 0 ? most : otherwise;
}

std::size_t clientsOf(const ZQLIST<ZQClient>& clients, const ZQSTRING& owner) {
    std::size_t held = 0;
    for (std::size_t i = 0; i < clients.entries(); ++i) held += clients[i].getOwner() == owner ? 1 : 0;
    return held;
}

void fillMessage(ZQWipMessage& m, const ZQBusinessEdition& e) {
    m.SetBVName(e.getBusinessView());
    m.SetBENumber(static_cast<std::uint32_t>(e.getEditionNumber()));
    m.SetCommand(WIP_UPDATE);
    m.BEStatus = e.getStatus();
    m.SourceDBName = e.getSourceIRName();
    m.SourceDBType = e.getSourceIRType();
    m.TargetDBName = e.getTargetIRName();
    m.TargetDBType = e.getTargetIRType();
    m.RetryCount = static_cast<std::uint16_t>(e.getRetries());
    m.RowCountSoFar = e.getRowsMoved();
    m.ByteCountSoFar = e.getBytesMoved();
    m.ScheduledTime = e.getScheduleTS();
    m.CompletedTime = e.getCompletedTS();
    m.AgentSiteName = e.getAgentSiteName();
    m.TargetIRQMDName = e.getTargetIRQMDName();
    m.BVType = e.getBVType();
    m.StepGroupType = e.getStepGroupType();
    m.ProcessName = e.getProcessName();
}

}  // namespace

ZQClient::ZQClient(int port, const ZQSTRING& hostName, const ZQSTRING& inetAddress, const ZQSTRING& owner)
    : ZQAddress(port, hostName, inetAddress), owner(owner) {
    KernelTrace trace("ZQClient::Constructor");
}

ZQClient::ZQClient(const ZQRequest& registration, const ZQSTRING& owner)
    : ZQAddress(static_cast<int>(registration.getMessage().GetOriginQueuePort()),
                registration.getMessage().GetOriginQueueHost(), registration.getSender()),
      owner(owner) {
    KernelTrace trace("ZQClient::Constructor");
}

ZQClient::ZQClient(const ZQClient& other) : ZQAddress(other), owner(other.owner) {
    KernelTrace trace("ZQClient::CopyConstructor");
}

ZQClient::~ZQClient() { KernelTrace trace("ZQClient::Destructor"); }

bool ZQClient::operator==(const ZQClient& other) const {
    return getPort() == other.getPort() && getHostName() == other.getHostName();
}

void ZQClient::Attach(const ZQClient& client) {
    static constexpr const char* kMethod = "ZQClient::Attach";
    KernelTrace trace(kMethod);
    // Both bounds are read before the semaphore is taken, so reading the configuration does not
    // lengthen the time the list is held.
    const int most = bound(kMaxClientsRow, kDefaultMaxClients);
    const int mostOfUser = bound(kMaxClientsPerUserRow, kDefaultMaxClientsPerUser);
    // Carries the outcome out of the locked section, so that the warning is written after the
    // release. It also stays 0 when the semaphore could not be taken, which underLock has already
    // reported.
    int refusal = 0;
    underLock(kMethod, [&](ZQLIST<ZQClient>& clients) {
        // Checked before the bounds, so a client that registers again is not refused when the list
        // is full.
        if (clients.contains(client)) return;
        // The user's bound comes first and decides the warning when both are reached. With a bound
        // of 4, an owner holding 3 gets a fourth entry, and one holding 4 is refused.
        if (clientsOf(clients, client.owner) >= static_cast<std::size_t>(mostOfUser))
            refusal = srvcode::kWipClientsOfUserFull;
        else if (clients.entries() >= static_cast<std::size_t>(most))
            refusal = srvcode::kWipClientsFull;
        else
            clients.append(client);
    });
    if (refusal == 0) return;
    const ZQSTRING where[] = {client.getHostName(), ZQSTRING::number(static_cast<long>(client.getPort()))};
    ZQRC rc;
    if (refusal == srvcode::kWipClientsFull)
        logKernelWarning(rc, kMethod, refusal, ZQSTRING(), 0, {where[0], where[1], ZQSTRING::number(static_cast<long>(most))});
    else
        logKernelWarning(rc, kMethod, refusal, ZQSTRING(), 0,
                         {where[0], where[1], client.owner, ZQSTRING::number(static_cast<long>(mostOfUser))});
}

void ZQClient::Detach(const ZQClient& client) {
    static constexpr const char* kMethod = "ZQClient::Detach";
    KernelTrace trace(kMethod);
    underLock(kMethod, [&](ZQLIST<ZQClient>& clients) {
        for (std::size_t i = 0; i < clients.entries(); ++i) {
            if (!(clients[i] == client)) continue;
            // When the equal entry belongs to another owner, nothing is removed and the search
            // still ends.
            if (clients[i].owner == client.owner) (void)clients.removeAt(i);
            return;  // the first equal entry, as a registration found it
        }
    });
}

void ZQClient::UpdateAll(const ZQBusinessEdition& edition) {
    static constexpr const char* kMethod = "ZQClient::UpdateAll";
    KernelTrace trace(kMethod);
    ZQLIST<ZQClient> clients;
    // If the semaphore cannot be taken, the copy stays empty and no message is sent.
    underLock(kMethod, [&](ZQLIST<ZQClient>& registered) { clients = registered; });
    ZQLIST<ZQClient> lost;
    for (std::size_t i = 0; i < clients.entries(); ++i)
        if (clients[i].Update(&edition) != 0) lost.append(clients[i]);
    if (lost.isEmpty()) return;
    // The list may have changed while messages were being sent, so lost clients are removed by
    // value; positions in the copy may no longer fit.
    underLock(kMethod, [&](ZQLIST<ZQClient>& registered) {
        for (std::size_t i = 0; i < lost.entries(); ++i) (void)registered.remove(lost[i]);
    });
}

ZQRC ZQClient::Update(const ZQBusinessEdition* edition) const {
    static constexpr const char* kMethod = "ZQClient::Update";
    KernelTrace trace(kMethod);
    if (!edition) return ZQRC();
    ZQWipMessage message;
    // The host name serves as destination only when the client has no Internet address.
    const ZQSTRING& destination = getInetAddress().empty() ? getHostName() : getInetAddress();
    ZQRC rc = message.SetRouting(ZQCharUnicode, 0, 0, destination, static_cast<std::uint32_t>(getPort()), 0);
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kWipNotAddressed, edition->getBusinessView(),
                        edition->getEditionNumber());
        return rc;
    }
    fillMessage(message, *edition);
    // The failure goes to the trace only, and the returned code is what makes UpdateAll drop the
    // client.
    if ((rc = message.Send()) != 0)
        traceWrite("Info - Lost connectivity to WIP client. Host (" + getHostName().toAscii() + ") port(" +
                   std::to_string(getPort()) + ").");
    return rc;
}

// Call it only while no other thread uses the registry: a thread still holding the reference from
// listLock would be left with a destroyed semaphore.
void ZQClient::resetForTests() {
    Registry& r = registry();
    std::lock_guard guard(r.creation);
    r.lock.reset();
    r.clients.clear();
}
