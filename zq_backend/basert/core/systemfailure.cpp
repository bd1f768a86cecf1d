/*
 * Wraps an operating system's error number as the secondary code of a Windows-domain failure,
 * always passing on two tokens, even empty ones.
 */
#include "systemfailure.h"

#include "failure.h"

ZQRC systemFailure(int code, int error, const char* method, const ZQSTRING& token1,
                   const ZQSTRING& token2) {
    return makeFailure({.code = code,
                        .secondary = error,
                        .domain = ZQRC::Windows,
                        .method = method,
                        .origin = kProcessOrigin,
                        .tokens = {token1, token2}});
}
