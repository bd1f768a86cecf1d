// The library's load hook and its one plain export.
#include <cstring>

#include "oss.h"
#include "sqlocp.h"
#include "toolsjni.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) {
    ossOneTimeOnly();
    return JNI_VERSION_1_2;
}

extern "C" JNIEXPORT int convertStringForCCP(const char* text, char* destination, int size) {
    uint32_t codepage = 0;
    sqlnls_countrycode country{};
    if (const int rc = sqlogetcpcc(&country, &codepage)) return rc;
    SQLO_CPCV_OUTPUT out{};
    out.target = destination;
    out.room = size > 0 ? static_cast<size_t>(size) : 0;
    out.option24 = out.option25 = out.option26 = 1;
    const char* source = text;
    // No terminator is added: the caller passes a zeroed destination.
    return sqlocpcv(&source, text ? std::strlen(text) : 0, 1208, codepage, 0, &out, nullptr);
}
