// ZQCopyFileCommand (code 5, "copyFile"): has the agent fetch a source file
// by FTP to its own machine: SourceFileName the file (the table's name),
// SourceBinaryFlag its binary flag, SourceFTPServer the host, and the FTP
// user and password in SourceDBUserid and SourceDBPassword. The password
// travels as the agent needs it and is masked wherever a message is shown;
// the command wipes it when it goes.
//
// In a step's list the file is the step's first source table and the host
// and log-on are its source's (7027, 7018). In a source's list (the view
// and sample lists) the file is the table of the given id (7027) and the
// host and log-on the given source's; the edition, when given, lends its
// number and process name through an empty step of the command's own.
#pragma once

#include <cstdint>
#include <memory>

#include "ZQabsIRCommand.h"

class ZQCopyFileCommand : public ZQabsIRCommand {
public:
    // For a step's command list.
    ZQCopyFileCommand(int executionType, int isEssential);
    // For a source's command list: the table by its id; the edition may be null.
    ZQCopyFileCommand(int executionType, int isEssential, const ZQSTRING& dataResourceId,
                      ZQBusinessEdition* edition);
    ~ZQCopyFileCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    ZQRC Build(InformationResource* resource) override;
    int GetCommandType() const override;
    // The base's header, the file, host and log-on fields and code 5.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetFileName() const { return fileName; }
    std::int32_t GetBinaryFlag() const { return binaryFlag; }
    const ZQSTRING& GetHostName() const { return hostName; }
    const ZQSTRING& GetUserId() const { return userId; }

protected:
    // The host and log-on of the resource.
    void takeLogon(const InformationResource& resource);

    ZQSTRING fileName;
    std::int32_t binaryFlag = 0;
    ZQSTRING hostName;
    ZQSTRING userId;
    ZQSTRING password;
    ZQSTRING dataResourceId;
    ZQBusinessEdition* edition = nullptr;     // not owned
    std::unique_ptr<BusinessView> scratchStep;  // made by the source form of Build
};
