// The native of kvt_zq_com.ZQService: the port of a services-file entry.
#include "ZQSocket.h"
#include "kinds.h"
#include "kvt_zq_com_ZQService.h"

namespace {

// The lookup's failure (6115, domain Sockets) is the result; port stays 0
// then, and element 0 of the array is written either way.
constexpr auto portByName = [](const ZQSTRING& service, unsigned int& port) {
    ZQSocket socket;
    return socket.GetPortByName(service, port);
};

}  // namespace

extern "C" JNIEXPORT jobject JNICALL Java_kvt_1zq_1com_ZQService_getPortByName(JNIEnv* env, jclass cls,
                                                                             jstring service, jintArray port) {
    return qmdjni::zqrc<qmdjni::ZQService, portByName>(env, cls, service, port);
}
