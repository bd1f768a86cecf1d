// The information record and init input of a vendor library's sqluvint:
// the interface level, the direction, the image's identity from the media
// header template of the INITIATE, the sequence number and the sizes.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "imageformat.h"
#include "kvtnumbers.h"
#include "sqlf.h"
#include "sqlt.h"
#include "sqlumedia.h"

namespace {

// Texts written one after the other into the record's text area.
class TextArea {
public:
    explicit TextArea(SQLU_VENDOR_INFO* info) : info_(info) {}
    const char* put(const char* text, size_t max) {
        const size_t n = strnlen(text, max);
        const size_t start = kFirst + used_;
        if (start + n + 1 > SQLU_VENDOR_INFO_DBPART) return "";
        char* at = reinterpret_cast<char*>(info_) + start;
        std::memcpy(at, text, n);
        at[n] = 0;
        used_ += n + 1;
        return at;
    }

private:
    static constexpr size_t kFirst = SQLU_VENDOR_SLOTS * sizeof(SQLU_VENDOR_SLOT);
    SQLU_VENDOR_INFO* info_;
    size_t used_ = 0;
};

// The storage manager's texts of the database's configuration, at their
// places in the record: the engine fills an area that stands for the
// record from its byte 171 on; only its texts are copied, so that the
// record's own slots stay as they are.
int32_t fillDatabaseTexts(sqlumciblkh* b, SQLU_VENDOR_INFO* info) {
    const char* folder = b->parms ? b->parms->databaseFolder : nullptr;
    if (!folder) return 0;
    char area[SQLF_VENDOR_AREA_SIZE];
    if (int32_t rc = sqlfixdb(folder, area, sizeof area)) {
        sqlt_logerr_zrc(SQLUM_COMPONENT, SQLUM_FN_VENDOR, 80, rc, SQLT_LEVEL_ERROR, 0);
        return rc;
    }
    constexpr size_t kAreaStart = 171;
    constexpr size_t kFirst = SQLU_VENDOR_INFO_OWNER_1 - kAreaStart;
    static_assert(SQLU_VENDOR_INFO_OWNER_1 - kAreaStart == size_t(SQLF_VENDOR_MGMTCLASS) &&
                  SQLU_VENDOR_INFO_OWNER_4 - kAreaStart == size_t(SQLF_VENDOR_PASSWORD));
    std::memcpy(reinterpret_cast<char*>(info) + SQLU_VENDOR_INFO_OWNER_1, area + kFirst, sizeof area - kFirst);
    return 0;
}

}  // namespace

int32_t sqlumBuildVendorInfo(sqlumciblkh* b) {
    if (!b->vendorInfo) b->vendorInfo = new (std::nothrow) SQLU_VENDOR_INFO;
    if (!b->vendorIn) b->vendorIn = new (std::nothrow) SQLU_VENDOR_INIT_IN;
    if (!b->vendorInfo || !b->vendorIn) return SQLUM_NO_MEMORY;
    SQLU_VENDOR_INFO* info = b->vendorInfo;
    std::memset(info, 0, sizeof *info);
    SQLU_INITIATE_MSG* init = b->initiate();
    SQLU_MEDIA_HEADER header{};
    std::memcpy(header.bytes, init->mediaHeader, sizeof init->mediaHeader);
    sqluMediaHeaderFields fields;
    sqluGetMediaHeader(header, fields);

    TextArea texts(info);
    const char* level = texts.put(SQLU_VENDOR_LEVEL, 8);
    info->slot[SQLU_VSLOT_LEVEL].text = level;
    char part[4] = {level[3], level[4], 0, 0};
    info->slot[SQLU_VSLOT_VERSION].text = texts.put(part, 2);
    part[0] = level[5], part[1] = level[6];
    info->slot[SQLU_VSLOT_RELEASE].text = texts.put(part, 2);
    part[0] = level[7], part[1] = 0;
    info->slot[SQLU_VSLOT_LEVEL_MOD].text = texts.put(part, 1);
    info->slot[SQLU_VSLOT_ACTION].text = texts.put(b->writer ? "W" : "R", 1);
    init->vendorText[sizeof init->vendorText - 1] = 0;
    info->slot[SQLU_VSLOT_FILENAME].text = init->vendorText;
    info->slot[SQLU_VSLOT_INSTANCE].text = texts.put(fields.instance, sizeof fields.instance);
    const uint32_t mode = init->vendorInfo[0] | init->vendorInfo[1];
    char number[24];
    std::snprintf(number, sizeof number, mode < 16 ? "%u" : "%#x", mode);
    info->slot[SQLU_VSLOT_MODE].text = texts.put(number, sizeof number);
    info->slot[SQLU_VSLOT_DATABASE].text = texts.put(fields.database, sizeof fields.database);
    info->slot[SQLU_VSLOT_ALIAS].text = texts.put(fields.aliasName[0] ? fields.aliasName : fields.alias, 9);
    info->slot[SQLU_VSLOT_TIMESTAMP].text = texts.put(fields.timestamp, sizeof fields.timestamp);
    std::snprintf(number, sizeof number, "%d", b->seq.seqNum);
    info->slot[SQLU_VSLOT_SEQUENCE].text = texts.put(number, sizeof number);
    info->slot[SQLU_VSLOT_BUFFER_SIZE].number = b->buffer ? b->buffer->size : init->bufferSize;
    if (int32_t rc = fillDatabaseTexts(b, info)) return rc;
    const size_t owners[] = {SQLU_VENDOR_INFO_OWNER_1, SQLU_VENDOR_INFO_OWNER_2, SQLU_VENDOR_INFO_OWNER_3,
                             SQLU_VENDOR_INFO_OWNER_4};
    for (int i = 0; i < 4; ++i)
        info->slot[SQLU_VSLOT_OWNER_1 + i].text = reinterpret_cast<const char*>(info) + owners[i];
    for (char* c = reinterpret_cast<char*>(info) + SQLU_VENDOR_INFO_OWNER_4; *c; ++c)
        *c = char(std::toupper(static_cast<unsigned char>(*c)));
    info->slot[SQLU_VSLOT_NODE].number = uintptr_t(uint16_t(init->node));

    SQLU_VENDOR_INIT_IN* in = b->vendorIn;
    *in = SQLU_VENDOR_INIT_IN{};
    in->info = info;
    in->vendorValue1 = b->parms ? b->parms->vendorValue1 : 0;
    in->vendorValue2 = b->parms ? b->parms->vendorValue2 : 0;
    in->sessionValue = init->vendorValue;
    in->sessionCount = init->vendorSessions;
    in->options = init->vendorOptions;
    in->priority = init->vendorPriority;
    return 0;
}
