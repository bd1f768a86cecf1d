// ZQIniFile: the service parameters of the warehouse programs, kept in the
// registry under "SOFTWARE\JQZ\KVT\Tarnel\ServiceParms\": which control
// database to connect to, its schema prefix, the user id and its password,
// the log folder and the database instance name.
//
// The set-up program fills the fields and calls Write; the server and the
// logger call Read. The password is stored enciphered as a binary value; the
// field always holds it in plain text. A value is read with room for 1024
// bytes, so texts and passwords of at most 511 characters can be read back,
// and Write refuses longer ones.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQIniFile {
public:
    ZQIniFile() = default;
    virtual ~ZQIniFile() = default;

    // Reads DatabaseName, Qualifier, Userid and Password (deciphered) in this
    // order, stopping at the first failure, then sets LogDirectory from the
    // log folder (setupLogDir). InstanceName is not read.
    ZQRC Read();
    // Stores the fields. A qualifier without a double quote is turned to
    // upper case first (in the field as well); the qualifier "&&&" leaves the
    // stored one unchanged.
    ZQRC Write();

    ZQSTRING GetLogDirectory() const { return LogDirectory; }

    // The text value that names the address the services listen on
    // (listenaddress.h); empty or missing, the loopback address.
    static constexpr const char16_t* kListenAddress = u"ListenAddress";

    // One text value (REG_SZ) of the key.
    ZQRC ReadRegValue(const ZQSTRING& name, ZQSTRING& value);
    ZQRC WriteRegValue(const ZQSTRING& name, const ZQSTRING& value);
    // One binary value as 16-bit units; the stored bytes end in one zero unit.
    ZQRC ReadRegBinValue(const ZQSTRING& name, ZQSTRING& value);
    ZQRC WriteRegBinValue(const ZQSTRING& name, const ZQSTRING& value);
    // Kept for callers of the older interface: they do nothing.
    ZQRC ReadRegValue2(const char16_t*, ZQSTRING&, int) { return ZQRC(); }
    ZQRC WriteRegValue2(const char16_t*, const char16_t*, int) { return ZQRC(); }

    ZQSTRING DatabaseName;
    ZQSTRING Qualifier;  // schema prefix of the control tables
    ZQSTRING Userid;
    ZQSTRING Password;
    ZQSTRING LogDirectory;
    ZQSTRING InstanceName;
};
