/*
 * Translates errno values and getaddrinfo failures into Windows Sockets numbers. Both functions
 * are plain switches without state, and the resolver's one passes system failures on to the errno
 * one.
 */
#include "socketerror.h"

#include <netdb.h>

#include <cerrno>

// A value without a case comes back unchanged, so 0 stays 0 and a result may still be a native
// errno number. EWOULDBLOCK also covers EAGAIN: on Linux both are the same number, and a second
// case for it would not compile.
int winsockError(int err) {
    switch (err) {
        case EINTR: return 10004;
        case EBADF: return 10009;
        case EACCES: return 10013;
        case EFAULT: return 10014;
        case EINVAL: return 10022;
        case EMFILE: return 10024;
        case EWOULDBLOCK: return 10035;
        case EINPROGRESS: return 10036;
        case EALREADY: return 10037;
        case ENOTSOCK: return 10038;
        case EDESTADDRREQ: return 10039;
        case EMSGSIZE: return 10040;
        case EPROTOTYPE: return 10041;
        case ENOPROTOOPT: return 10042;
        case EPROTONOSUPPORT: return 10043;
        case ESOCKTNOSUPPORT: return 10044;
        case EOPNOTSUPP: return 10045;
        case EPFNOSUPPORT: return 10046;
        case EAFNOSUPPORT: return 10047;
        case EADDRINUSE: return 10048;
        case EADDRNOTAVAIL: return 10049;
        case ENETDOWN: return 10050;
        case ENETUNREACH: return 10051;
        case ENETRESET: return 10052;
        case ECONNABORTED: return 10053;
        case ECONNRESET: return 10054;
        case ENOBUFS: return 10055;
        case EISCONN: return 10056;
        case ENOTCONN: return 10057;
        case ESHUTDOWN:
        case EPIPE: return 10058;  // sending after the connection was shut down
        case ETOOMANYREFS: return 10059;
        case ETIMEDOUT: return 10060;
        case ECONNREFUSED: return 10061;
        case ELOOP: return 10062;
        case ENAMETOOLONG: return 10063;
        case EHOSTDOWN: return 10064;
        case EHOSTUNREACH: return 10065;
        case ENOTEMPTY: return 10066;
        case EUSERS: return 10068;
        case EDQUOT: return 10069;
        case ESTALE: return 10070;
        case EREMOTE: return 10071;
        default: return err;
    }
}

// EAI codes are numbered apart from errno, so they need this switch of their own.
int resolverError(int eai) {
    switch (eai) {
        case EAI_NONAME: return 11001;
        case EAI_AGAIN: return 11002;
        case EAI_NODATA:
        case EAI_ADDRFAMILY: return 11004;
        case EAI_MEMORY: return 8;  // WSA_NOT_ENOUGH_MEMORY
        // The cause is in errno, so this must run before another call overwrites it; ETIMEDOUT,
        // for example, gives 10060.
        case EAI_SYSTEM: return winsockError(errno);
        default: return 11003;     // WSANO_RECOVERY
    }
}
