/*
 * Receives, in the test's own process, what the server's code sends to the logger, and turns
 * captured standard output into lines that compare exactly. The constructor points ZQS_LOGGING and
 * ZQS_SERVICES at its scratch folder, and the destructor unsets both. next() and drain() take
 * messages off the same queue, so a message read by one is not seen by the other.
 */
#include "loggerstandin.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "ZQSocket.h"
#include "failureorigin.h"
#include "kerneltrace.h"

namespace {

constexpr unsigned kWaitMs = 10000;
constexpr int kMarkerEvent = -1;

}  // namespace

LoggerStandIn::LoggerStandIn() {
    resetKernelTraceSettingsForTests();
    ZQSocket::resetPortRangeForTests();
    resetLocalHostNameForTests();
    setenv("ZQS_LOGGING", folder_.folder("log").c_str(), 1);
    // The queue is created before the services file is written, because the file's line needs the
    // port that the queue got.
    if (queue_.Create(0, 100) != 0) throw std::runtime_error("the stand-in queue cannot listen");
    setenv("ZQS_SERVICES", folder_.write("services", "zqlogger " + std::to_string(port()) + "/tcp\n").c_str(), 1);
}

LoggerStandIn::~LoggerStandIn() {
    (void)queue_.Destroy(1);
    unsetenv("ZQS_SERVICES");
    unsetenv("ZQS_LOGGING");
    resetKernelTraceSettingsForTests();
}

bool LoggerStandIn::next(ZQLogMessage& message) { return queue_.Receive(message, kWaitMs) == 0; }

std::vector<ZQLogMessage> LoggerStandIn::drain() {
    ZQLogMessage marker;
    marker.EventID = kMarkerEvent;
    ZQSTRING host;
    (void)ZQSocket().GetHostName(host);
    if (marker.SetRouting(ZQCharUnicode, 0, 0, host, port(), 0) != 0 || marker.Send() != 0)
        throw std::runtime_error("the marker cannot be sent");
    std::vector<ZQLogMessage> arrived;
    // Ends at the marker, which is not returned, or after 10 s without a message.
    for (ZQLogMessage m; next(m) && m.EventID != kMarkerEvent; m = ZQLogMessage()) arrived.push_back(m);
    return arrived;
}

CapturedTrace::CapturedTrace() { testing::internal::CaptureStdout(); }

CapturedTrace::~CapturedTrace() {
    if (capturing_) (void)testing::internal::GetCapturedStdout();
}

std::vector<std::string> CapturedTrace::lines() {
    // Fetching the text ends the capture, so the flag keeps the destructor from ending it again;
    // call this once per object.
    capturing_ = false;
    static const std::regex stamp(R"((ts ?=)\d+/\d+/\d+ \d+:\d+:\d+: tid=\d+)");
    static const std::regex timeStamp(R"(^(TimeStamp: +)\d+/\d+/\d+ \d+:\d+:\d+$)");
    std::istringstream in(testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        line = std::regex_replace(line, stamp, "$1<ts>: tid=<tid>");
        lines.push_back(std::regex_replace(line, timeStamp, "$1<stamp>"));
    }
    return lines;
}
