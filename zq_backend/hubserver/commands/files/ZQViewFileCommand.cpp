#include "ZQViewFileCommand.h"

#include <string>

#include "commandcodes.h"
#include "kerneltrace.h"

ZQViewFileCommand::ZQViewFileCommand(int rowsInput, const ZQSTRING& fileName, int isFLN, int executionType,
                                     int isEssential)
    : ZQabsIRCommand(executionType, isEssential), rowsInput(rowsInput), isFLN(isFLN), fileName(fileName) {
    KernelTrace trace("ZQViewFileCommand::Constructor");
    if (kernelTraceLevel() > 2) {
        kernelTraceLine("\trowsInput=" + std::to_string(rowsInput) + ", fileName=" + std::string(fileName.toAscii()) +
                        ", isFLN=" + std::to_string(isFLN) + ", executionType=" + std::to_string(executionType) +
                        ", isEssential=" + std::to_string(isEssential));
    }
}

ZQViewFileCommand::~ZQViewFileCommand() { KernelTrace trace("ZQViewFileCommand::Destructor"); }

int ZQViewFileCommand::GetCommandType() const { return AGENT_VIEW_FILE_CONTENT; }

ZQRC ZQViewFileCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQViewFileCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSubCommand(AGENT_VIEW_FILE_CONTENT);
    agentMessage.SourceFileName = fileName;
    agentMessage.SetDataRowsRequested(rowsInput);
    agentMessage.FlatFileFlag = isFLN;
    return rc;
}
