// sqluAddDeviceToken: the name of one device of a backup or restore
// request's media list appended to the error record's tokens.
#include <cstring>

#include "sqlu.h"
#include "sqluint.h"

namespace {

constexpr size_t kDeviceTokenRoom = 68;

// The name of device n: the library text of a vendor list ('A', 'X'), the
// path of a local entry ('L', 'S'), the n-th entry's name otherwise.
const char* deviceName(const sqlu_media_list* list, int32_t n, size_t* length) {
    if (!list || n < 0) return nullptr;
    switch (list->media_type) {
        case 'A':
        case 'X': {
            const char* text = static_cast<const char*>(list->target.other);
            *length = text ? strnlen(text, kDeviceTokenRoom) : 0;
            return text;
        }
        case 'L':
        case 'S': {
            if (!list->target.media || n >= list->sessions) return nullptr;
            const char* text = list->target.media[n].media_entry;
            *length = strnlen(text, sizeof list->target.media[n].media_entry);
            return text;
        }
        default: {
            if (!list->target.location || n >= list->sessions) return nullptr;
            const char* text = list->target.location[n].location_entry;
            *length = strnlen(text, sizeof list->target.location[n].location_entry);
            return text;
        }
    }
}

}  // namespace

extern "C" void sqluAddDeviceToken(SQLU_ERR_REC* record, int32_t device, const void* mediaList) {
    size_t length = 0;
    const char* name = deviceName(static_cast<const sqlu_media_list*>(mediaList), device, &length);
    if (!name) return;
    sqlca& ca = record->ca;
    size_t used = ca.sqlerrml > 0 ? size_t(ca.sqlerrml) : 0;
    if (used > kDeviceTokenRoom) used = kDeviceTokenRoom;
    if (used > 0 && used < kDeviceTokenRoom) ca.sqlerrmc[used++] = SQLCA_TOKEN_SEPARATOR;
    const size_t room = kDeviceTokenRoom - used;
    if (length > room) length = room;
    std::memcpy(ca.sqlerrmc + used, name, length);
    used += length;
    ca.sqlerrmc[used] = '\0';
    ca.sqlerrml = int16_t(used);
}
