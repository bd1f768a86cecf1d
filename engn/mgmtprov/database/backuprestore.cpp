// Backup, restore and roll-forward of the database class, and the media
// list that they and the table's Load read from a media object. The
// locations a client names are opened by the utilities with the
// provider's rights, so each must lie inside the file roots.
#include "backuprestore.h"

#include <cstring>

#include "fileroots.h"
#include "namedvalues.h"
#include "properties.h"
#include "tablespace.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceMedia = 0x1BC00210;
constexpr const char16_t* kMediaOperation = u"wmiProcessMediaObject";

}  // namespace

void wmiMediaList::make(char type, uint16_t count) {
    list.media_type = type;
    list.sessions = count;
    media.clear();
    locations.clear();
    if (type == 'L') {
        media.assign(count, sqlu_media_entry{});
        list.target.media = count ? media.data() : nullptr;
    } else {
        locations.assign(count, sqlu_location_entry{});
        list.target.location = count ? locations.data() : nullptr;
    }
}

char* wmiMediaList::field(uint16_t i) {
    return list.media_type == 'L' ? media[i].media_entry : locations[i].location_entry;
}

HRESULT wmiProcessMediaObject(IWbemClassObject* media, wmiMediaList& out, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceMedia);
    out = wmiMediaList{};
    if (!media) return trace.result(S_OK);
    BYTE type = 'L';
    LONG sessions = 0;
    (void)wmiGetByteProperty(media, u"Type", &type);
    (void)wmiGetIntProperty(media, u"Sessions", &sessions);
    if (type != 'L' && type != 'C' && type != 'S') {
        wmiRecordParameterError(err, ca, kMediaOperation, std::u16string(u"Type=") + char16_t(type));
        return trace.result(S_OK);
    }
    out.list.media_type = char(type);
    out.list.sessions = sessions;
    SAFEARRAY* locations = nullptr;
    if (!wmiGetArrayProperty(media, u"Location", &locations)) return trace.result(S_OK);
    LONG lower = 0;
    uint16_t count = 0;
    HRESULT hr = wmiArrayBounds(locations, lower, count);
    if (SUCCEEDED(hr)) out.make(char(type), count);
    for (uint16_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
        // A location that does not fit its field is refused, never left empty.
        hr = wmiArrayText(locations, lower + i, out.field(i), out.room());
        if (hr == S_FALSE || (hr == S_OK && !wmiCheckClientPath(out.field(i), kMediaOperation, u"Location", ca, err))) {
            if (hr == S_FALSE) wmiRecordParameterError(err, ca, kMediaOperation, u"Location");
            hr = S_OK;
            out = wmiMediaList{};
            break;
        }
    }
    SafeArrayDestroy(locations);
    if (FAILED(hr)) out = wmiMediaList{};
    return trace.result(hr);
}
