// The set-up program's machine-wide settings in the registry: the system
// environment's search paths, the service parameters and the class
// library's registration (function codes 1, 3, 4 and 9).
//
// The system environment lives in the key
// "SYSTEM\CurrentControlSet\Control\Session Manager\Environment". This
// platform writes its folders in its own form: joined with "/", entries of
// a list separated by ":".
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

namespace XNRegi {

// Reads a value of the environment key as text (at most 8192 bytes, the
// text ends at its first zero unit). The key is made when missing, as the
// system always has it. 9159 when the key cannot be opened (token 1 the key
// path), 9160 when the value is missing or longer (token 1 its name);
// secondary code the system's error number, domain Windows, executable name
// the command line.
ZQRC ZQReadRegValue(const ZQSTRING& name, ZQSTRING& value);
// Writes a value of the environment key as an expandable text: 9154 when
// the key cannot be opened or made, 9155 when the value cannot be written.
ZQRC ZQWriteRegValue(const ZQSTRING& name, const ZQSTRING& value);
// Deletes the key at a path below the local machine with every key below
// it; a missing key counts as deleted. 9158 otherwise (token 1 the path).
ZQRC ZQDeleteRegKey(const ZQSTRING& path);

}  // namespace XNRegi

// The environment key and the service-parameter key, as paths.
extern const char16_t kEnvironmentKey[];
extern const char16_t kServiceParmsKey[];

// Code 1: adds "<d>/bin" and "<d>/odbc32" to Path and "<d>/odbc32/locale"
// to LOCPATH, each only when the value does not contain d already, so that
// a second run changes nothing. A missing value counts as empty. Stops at
// the first failure.
ZQRC AddSystemPath(const ZQSTRING& installDirectory);

// Codes 3 and 4: the class library needs no registration on this platform;
// both succeed without running anything.
ZQRC RegisterOLE();
ZQRC RegisterOLECheck();

// Code 9: stores the service parameters (ZQIniFile), the password
// enciphered. An empty password is taken from $ZQ_PASSWORD_FILE or
// $ZQ_PASSWORD; the log folder "NULL" stands for $ZQS_LOGGING; the instance
// is $KVTINSTANCE; the services' listen address (ListenAddress) is
// $ZQ_LISTEN_ADDRESS, empty (the loopback address) when it is not set.
ZQRC WriteDBParmsToReg(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                       const ZQSTRING& password, const ZQSTRING& logDirectory);
