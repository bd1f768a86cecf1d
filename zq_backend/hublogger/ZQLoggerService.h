// ZQLoggerService: the logger's service shell. A stop first lets the logger
// finish (HubLogger::finish: it stores what arrived and stops listening),
// then stops the service as the shell does; the service reports stopped
// with the logger's stop code (5007 when messages were lost) as exit code.
#pragma once

#include "HubLogger.h"
#include "ZQNTService.h"

class ZQLoggerService : public ZQNTService {
public:
    // How long a stop waits for the logger to finish.
    static constexpr unsigned kFinishMs = 45000;

    ZQLoggerService() : ZQNTService(HubLogger::kServiceName, kOwnProcess, &HubLogger::MainThread) {}

    void stop() override {
        HubLogger::instance().finish(kFinishMs);
        ZQNTService::stop();
    }

    void cleanUp(std::uint32_t error) override {
        ZQNTService::cleanUp(error != 0 ? error : HubLogger::instance().stopCode());
    }
};
