// ZQKernelMessage: a request to the warehouse server's kernel and its reply.
// The kernel command travels in the header's Command, the reply's result in
// the carried return code; the kernel part behind the base part carries what
// the commands need (the source or target concerned with its tables,
// columns and keys, counts and limits, a user id and password, configuration
// rows, the parent of a cascaded run, replication tables, capture schemas).
//
// The password travels as plain text, as the server expects it; prints,
// dumps and traces show it masked.
#pragma once

#include <climits>
#include <cstdint>

#include "RWTValSlist.h"
#include "ZQAttributeData.h"
#include "ZQBaseMessage.h"
#include "ZQCfgParm.h"
#include "ZQForeignKeyData.h"
#include "ZQJRTableNameData.h"
#include "ZQPrimaryKeyData.h"
#include "ZQSTRING.h"
#include "ZQTableNameData.h"

class ZQKernelMessage : public ZQBaseMessage {
public:
    ZQKernelMessage();

    // Texts empty, numbers 0, lists empty, type 4 and eye catcher
    // "ZQKernel"; the rest of the header stays.
    void Reset();

    ZQRC Send(unsigned int unused = UINT_MAX) override;
    void Print(const ZQSTRING& destination) const override;
    // The bytes of the kernel part alone.
    unsigned long CalculateSize() override;
    using ZQBaseMessage::PackMessage;
    int PackMessage(unsigned char* part) const override;
    // Reads base and kernel part from the first byte; consumed is not used.
    ZQRC UnpackMessage(unsigned char* buffer, unsigned long* consumed = nullptr) override;

    ZQSTRING GetInformationResource() const { return InformationResource; }
    ZQSTRING GetAliasName() const { return AliasName; }
    ZQSTRING GetUserid() const { return Userid; }
    ZQSTRING GetPassword() const { return Password; }
    ZQSTRING GetQualifier() const { return Qualifier; }
    ZQSTRING GetControlDatabaseID() const { return ControlDatabaseID; }
    ZQSTRING GetDatabaseRelease() const { return DatabaseRelease; }
    ZQSTRING GetParentID() const { return ParentID; }
    ZQSTRING GetInfoResourceID() const { return InfoResourceID; }
    ZQSTRING GetDataResourceID() const { return DataResourceID; }
    ZQSTRING GetDefaultDelimiter() const { return DefaultDelimiter; }

    // The kernel part; its holder reads and writes it directly.
    ZQSTRING InformationResource;  // the warehouse source or target concerned
    ZQSTRING AliasName;
    RWTValSlist<ZQTableNameData> TableList;
    RWTValSlist<ZQAttributeData> DataList;  // columns of the source or target
    RWTValSlist<ZQPrimaryKeyData> PrimaryKeyList;
    RWTValSlist<ZQForeignKeyData> ForeignKeyList;
    std::int32_t RowCount = 0;
    std::int32_t ByteCount = 0;
    std::int32_t RowLimit = 0;
    std::int32_t ScheduleMode = 0;  // 0 automatic, else manual
    ZQSTRING Userid;
    ZQSTRING Password;
    ZQSTRING Qualifier;  // the control database's schema prefix
    ZQSTRING ControlDatabaseID;
    RWTValSlist<ZQCfgParm> CfgParmList;
    ZQSTRING DatabaseRelease;
    ZQSTRING ParentID;  // the parent step of a cascaded run
    std::int32_t ParentBVEdition = 0;
    std::int32_t SelectFlag = 0;
    ZQSTRING InfoResourceID;
    ZQSTRING DataResourceID;
    RWTValSlist<ZQJRTableNameData> JRTableList;
    ZQSTRING DefaultDelimiter;
    std::int32_t ExternalTriggerFlag = 0;
    std::int32_t TransformerCreateType = 0;
    RWTValSlist<ZQSTRING> CaptureSchemaList;
    std::int32_t ProcessStepEdition = 0;

protected:
    void PartFields(FieldSizer& v) const override;
    void PartFields(FieldWriter& v) const override;
    void PartFields(FieldReader& v) override;

private:
    template <class Self, class Visitor>
    static void fields(Self& m, Visitor& v);
};
