#include "populationstatistics.h"

#include "ZQKernelLogger.h"
#include "ZQabsCommand.h"

void logPopulationStatistics(const ZQabsCommand* dataCommand, unsigned long elapsedSeconds, const ZQRC& result) {
    if (!dataCommand) return;
    const ZQAgentMessage& reply = dataCommand->GetAgentMessage();
    ZQKernelLogger::BVStatistics(dataCommand->GetStepName(), result, static_cast<int>(elapsedSeconds),
                                 static_cast<int>(reply.BERowCountSoFar), static_cast<int>(reply.BEByteCountSoFar),
                                 dataCommand->GetProcessName(), dataCommand->GetStepGroupType());
}
