#include "kernelcommands.h"

#include <chrono>
#include <string>

#include "KernelClient.h"
#include "ZQBusinessEdition.h"
#include "ZQConfiguration.h"
#include "ZQLogStatistics.h"
#include "commandcodes.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kQuietMillis = 10000;  // a line of its own after this long without news
constexpr int kNoAnswer = 6109;          // the transport's code for a peer that did not answer in time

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

// The edition's line: its status and the rows moved of the statistics row.
int printEdition(const std::string& step, int number, std::ostream& out) {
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
    ZQLogStatistics statistics;
    const int found = statistics.RetrieveBVInfo(ZQSTRING(step), rc);
    if (rc != 0) {
        out << "zqkernelcmd: the statistics of " << step << " cannot be read: " << rc.GetCode() << "\n";
        return rc.GetCode();
    }
    out << step << " edition " << number << ": status " << edition.getStatus() << " ("
        << ZQBusinessEdition::statusName(edition.getStatus()) << "), rows moved ";
    if (found) out << statistics.getRow().LastExecRowsB << "\n";
    else out << "none (the step has no statistics row)\n";
    return 0;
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
    int edition = 0, lastStatus = -1, lastRows = -1, code = kNoAnswer;
    Clock::time_point lastNews = start;
    for (bool answered = false; !answered && Clock::now() < end;) {
        const KernelClient::Arrival arrival = client.next(kQuietMillis / 10);
        if (arrival.progress && arrival.progress->GetBVName() == ZQSTRING(args.step)) {
            const ZQWipMessage& wip = *arrival.progress;
            // The first edition announced is the run's; the step's other
            // editions (the retention's deletions) are passed over.
            if (edition == 0) edition = static_cast<int>(wip.GetBENumber());
            if (static_cast<int>(wip.GetBENumber()) != edition) continue;
            if (wip.BEStatus != lastStatus || wip.RowCountSoFar != lastRows) {
                lastStatus = wip.BEStatus;
                lastRows = wip.RowCountSoFar;
                out << "  " << seconds(start) << ": edition " << edition << " "
                    << ZQBusinessEdition::statusName(lastStatus) << ", " << lastRows << " rows so far\n"
                    << std::flush;
            }
            lastNews = Clock::now();
        } else if (arrival.answer) {
            answered = true;
            code = KernelClient::codeOf(*arrival.answer);
            if (arrival.answer->GetBENumber() != 0) edition = static_cast<int>(arrival.answer->GetBENumber());
        } else if (Clock::now() - lastNews >= std::chrono::milliseconds(kQuietMillis)) {
            out << "  " << seconds(start) << ": still running\n" << std::flush;
            lastNews = Clock::now();
        }
    }
    (void)client.send(DEREGISTER_CLIENT, false);
    if (code == kNoAnswer) out << "zqkernelcmd: no answer within " << args.waitSeconds << " s\n";
    else if (code != 0) out << "zqkernelcmd: the population ended with " << code << "\n";
    if (edition == 0) {
        out << "zqkernelcmd: no edition of " << args.step << " was announced\n";
        return code != 0 ? code : 1;
    }
    int rc = connect(args, password, out);
    if (rc == 0) rc = printEdition(args.step, edition, out);
    return code != 0 ? code : rc;
}

int showEdition(const KernelCmdArgs& args, const ZQSTRING& password, std::ostream& out) {
    const int rc = connect(args, password, out);
    return rc != 0 ? rc : printEdition(args.step, args.edition, out);
}
