// libtoolsjni.so, the natives of the administration tools' Java classes
// (README.md): besides the natives and JNI_OnLoad it exports one plain
// routine for other native components.
#pragma once

#include <jni.h>

#ifdef __cplusplus
extern "C" {
#endif

// Converts the UTF-8 text (its length, without the terminator) to the
// process's code page into `destination` of `size` bytes and answers the
// converter's status (0: all converted), or the failure of reading the
// code page. No terminator is added: the caller passes a zeroed area.
JNIEXPORT int convertStringForCCP(const char* text, char* destination, int size);

#ifdef __cplusplus
}  // extern "C"
#endif
