#include "kernelcommands.h"

#include <chrono>
#include <string>
#include <thread>

#include "KernelClient.h"
#include "ZQBusinessEdition.h"
#include "ControlWork.h"
#include "Process.h"
#include "ZQConfiguration.h"
#include "commandcodes.h"
#include "editionrows.h"
#include "qmdfailure.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kQuietMillis = 10000;  // a line of its own after this long without news
constexpr int kNoAnswer = 6109;          // the transport's code for a peer that did not answer in time
constexpr unsigned kAliveMillis = 10000;  // how long the server may take to answer a sign of life
// How long the logger may take to store the command records of an edition
// that has just ended.
constexpr std::chrono::seconds kRecordWait{5};

// A client of the kernel whose requests the user's password proves.
class ProvenClient : public KernelClient {
public:
    ProvenClient(const KernelCmdArgs& args, const ZQSTRING& password) : KernelClient(args.port) {
        proveAs(ZQSTRING(args.userId), password);
    }
};

// Fills what the step's requests carry: the step and the outside-trigger
// flag, so that the kernel checks the user's rights on the step.
void fillTrigger(ZQKernelMessage& request, const KernelCmdArgs& args) {
    request.SetBVName(ZQSTRING(args.step));
    request.ExternalTriggerFlag = 1;
}

int sendFailed(std::ostream& out, const char* what, const ZQRC& rc) {
    out << "zqkernelcmd: the " << what << " request was not sent: " << rc.GetCode() << "\n";
    return rc.GetCode() != 0 ? rc.GetCode() : 1;
}

int connect(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out) {
    const ZQRC rc = ZQConfiguration::init(ZQSTRING(args.dataSource), ZQSTRING(args.prefix), ZQSTRING(args.userId),
                                          password, 1);
    if (rc != 0) out << "zqkernelcmd: the control database " << args.dataSource << " cannot be reached: "
                     << rc.GetCode() << "\n";
    return rc.GetCode();
}

// The edition's line: its status and the rows its own command records say
// it moved (waiting up to recordWait for them).
int printEdition(const std::string& step, int number, std::ostream& out,
                 std::chrono::seconds recordWait = std::chrono::seconds(0)) {
    // A connection opened while the edition ran holds an older snapshot on
    // SQLite: the reads below see what the server has committed since.
    (void)ControlWork::endOpenReads();
    ZQBusinessEdition edition;
    ZQRC rc = edition.Retrieve(number, ZQBusinessEdition::quietly);
    if (rc != 0) {
        out << "zqkernelcmd: edition " << number << " of " << step << " cannot be read: " << rc.GetCode() << "\n";
        return rc.GetCode();
    }
    if (edition.getBusinessView() != ZQSTRING(step)) {
        out << "zqkernelcmd: edition " << number << " belongs to " << std::string(edition.getBusinessView().toAscii())
            << ", not to " << step << "\n";
        return 1;
    }
    std::optional<long long> rows;
    const Clock::time_point until = Clock::now() + recordWait;
    while (!(rows = editionRows(ZQSTRING(step), number, rc)) && rc == 0 && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        (void)ControlWork::endOpenReads();  // the logger's records, as it stores them
    }
    if (rc != 0) {
        out << "zqkernelcmd: the command records of " << step << " cannot be read: " << rc.GetCode() << "\n";
        return rc.GetCode();
    }
    out << step << " edition " << number << ": status " << edition.getStatus() << " ("
        << ZQBusinessEdition::statusName(edition.getStatus()) << "), rows moved ";
    if (rows) out << *rows << "\n";
    else out << "none (no command of the edition moved rows)\n";
    return 0;
}

// Whether the edition's status says that its run has ended: a server that
// was restarted meanwhile closed it, and the request it had will get no answer.
bool editionEnded(int number) {
    (void)ControlWork::endOpenReads();  // the status as the server has it now, not the last read's
    ZQBusinessEdition edition;
    if (edition.Retrieve(number, ZQBusinessEdition::quietly) != 0) return false;
    switch (edition.getStatus()) {
        case ZQBusinessEdition::kScheduled:
        case ZQBusinessEdition::kPopulating:
        case ZQBusinessEdition::kRetryPending:
        case ZQBusinessEdition::kCancelRequested:
        case ZQBusinessEdition::kPurging:
            return false;
        default:
            return true;
    }
}

std::string seconds(Clock::time_point since) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - since).count()) + " s";
}

}  // namespace

int promoteStep(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out) {
    ProvenClient client(args, password);
    const ZQRC sent = client.send(CREATE_BV_TABLE, true, [&](ZQKernelMessage& m) { fillTrigger(m, args); });
    if (sent != 0) return sendFailed(out, "promotion", sent);
    out << "Promoting " << args.step << " to test\n" << std::flush;
    const auto answer = client.answer(args.waitSeconds * 1000);
    if (!answer) {
        out << "zqkernelcmd: no answer within " << args.waitSeconds << " s\n";
        return kNoAnswer;
    }
    const int code = KernelClient::codeOf(*answer);
    out << args.step << (code == 0 ? " is in test\n" : " was not promoted: " + std::to_string(code) + "\n");
    return code;
}

int makeAlias(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out) {
    ProvenClient client(args, password);
    // As the workbench sends it: no outside trigger, which only populates,
    // promotes and demotes; the password still proves the user.
    const ZQRC sent = client.send(CREATE_BV_ALIAS, true, [&](ZQKernelMessage& m) {
        m.SetBVName(ZQSTRING(args.step));
        m.AliasName = ZQSTRING(args.alias);
    });
    if (sent != 0) return sendFailed(out, "alias", sent);
    const auto answer = client.answer(args.waitSeconds * 1000);
    if (!answer) {
        out << "zqkernelcmd: no answer within " << args.waitSeconds << " s\n";
        return kNoAnswer;
    }
    const int code = KernelClient::codeOf(*answer);
    out << "The alias " << args.alias << " of " << args.step
        << (code == 0 ? " is made\n" : " was not made: " + std::to_string(code) + "\n");
    return code;
}

int requestPopulation(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out) {
    ProvenClient client(args, password);
    const ZQRC sent = client.send(POPULATE_BV, false, [&](ZQKernelMessage& m) { fillTrigger(m, args); });
    if (sent != 0) return sendFailed(out, "population", sent);
    out << "A new edition of " << args.step << " was requested\n";
    return 0;
}

int populateStep(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out) {
    ProvenClient client(args, password);
    ZQRC sent = client.send(REGISTER_CLIENT, false);
    if (sent != 0) return sendFailed(out, "registration", sent);
    sent = client.send(POPULATE_BV, true, [&](ZQKernelMessage& m) { fillTrigger(m, args); });
    if (sent != 0) return sendFailed(out, "population", sent);
    const Clock::time_point start = Clock::now(), end = start + std::chrono::seconds(args.waitSeconds);
    out << "Populating " << args.step << "\n" << std::flush;
    int edition = 0, lastStatus = -1, code = kNoAnswer;
    bool databaseOpen = false, gone = false;
    Clock::time_point lastNews = start;
    // A sign of life asked of the server (a configuration fetch) while it
    // says nothing: unanswered, the server has gone.
    std::optional<Clock::time_point> alive;
    for (bool answered = false; !answered && Clock::now() < end;) {
        const KernelClient::Arrival arrival = client.next(kQuietMillis / 10);
        if (arrival.progress && arrival.progress->GetBVName() == ZQSTRING(args.step)) {
            const ZQWipMessage& wip = *arrival.progress;
            // The first edition announced is the run's; the step's other
            // editions (the retention's deletions) are passed over.
            if (edition == 0) edition = static_cast<int>(wip.GetBENumber());
            if (static_cast<int>(wip.GetBENumber()) != edition) continue;
            // The messages carry the status only: no count of rows.
            if (wip.BEStatus != lastStatus) {
                lastStatus = wip.BEStatus;
                out << "  " << seconds(start) << ": edition " << edition << " "
                    << ZQBusinessEdition::statusName(lastStatus) << "\n"
                    << std::flush;
            }
            lastNews = Clock::now();
        } else if (arrival.answer && arrival.answer->GetCommand() == FETCH_CONFIG) {
            alive.reset();
        } else if (arrival.answer) {
            answered = true;
            code = KernelClient::codeOf(*arrival.answer);
            if (arrival.answer->GetBENumber() != 0) edition = static_cast<int>(arrival.answer->GetBENumber());
        } else if (alive && Clock::now() - *alive >= std::chrono::milliseconds(kAliveMillis)) {
            out << "zqkernelcmd: the server on port " << args.port << " has gone: it does not answer\n";
            gone = true;
            break;
        } else if (Clock::now() - lastNews >= std::chrono::milliseconds(kQuietMillis)) {
            out << "  " << seconds(start) << ": still running\n" << std::flush;
            lastNews = Clock::now();
            if (!alive && client.send(FETCH_CONFIG, true) != 0) {
                out << "zqkernelcmd: the server on port " << args.port << " has gone: its port takes no requests\n";
                gone = true;
                break;
            }
            if (!alive) alive = Clock::now();
            if (edition != 0 && !databaseOpen) databaseOpen = connect(args, password, out) == 0;
            if (databaseOpen && edition != 0 && editionEnded(edition)) {
                out << "zqkernelcmd: edition " << edition << " of " << args.step
                    << " has ended without an answer: the server was restarted\n";
                gone = true;
                break;
            }
        }
    }
    if (!gone) (void)client.send(DEREGISTER_CLIENT, false);
    if (code == kNoAnswer && !gone) out << "zqkernelcmd: no answer within " << args.waitSeconds << " s\n";
    else if (code != 0 && code != kNoAnswer) out << "zqkernelcmd: the population ended with " << code << "\n";
    if (edition == 0) {
        out << "zqkernelcmd: no edition of " << args.step << " was announced\n";
        return code != 0 ? code : 1;
    }
    int rc = databaseOpen ? 0 : connect(args, password, out);
    if (rc == 0) rc = printEdition(args.step, edition, out, kRecordWait);
    return code != 0 ? code : rc;
}

int showEdition(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out) {
    const int rc = connect(args, password, out);
    return rc != 0 ? rc : printEdition(args.step, args.edition, out);
}

int setProcessSchedule(const std::string& name, bool on, std::ostream& out) {
    ControlWork work;
    ZQRC rc = work.start();
    Process process;
    if (rc == 0) rc = process.retrieve(ZQSTRING(name));
    if (rc == qmd::kNotFound) {
        out << "zqkernelcmd: there is no process " << name << "\n";
        return rc.GetCode();
    }
    if (rc == 0) rc = process.setScheduleActivated(on ? 1 : 0);
    if (rc == 0) rc = process.update();
    if (rc == 0) rc = work.commit();
    if (rc != 0) {
        out << "zqkernelcmd: the schedule of process " << name << " cannot be set: " << rc.GetCode() << "\n";
        return rc.GetCode();
    }
    out << "The schedule of process " << name << " is " << (on ? "activated" : "deactivated") << "\n";
    return 0;
}

int activateProcess(const KernelCmdArgs& args, const ZQSTRING& password, bool on, std::ostream& out) {
    const int rc = connect(args, password, out);
    return rc != 0 ? rc : setProcessSchedule(args.step, on, out);
}
