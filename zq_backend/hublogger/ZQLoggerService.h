// ZQLoggerService: the logger's service shell. A stop first lets the logger
// finish (HubLogger::finish: it stores what arrived and stops listening),
// then stops the service as the shell does.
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
};
