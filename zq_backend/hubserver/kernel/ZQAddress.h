// ZQAddress: where a party of the message transport can be reached: the
// port its message queue listens on, its host name and its Internet address
// as dotted text. The kernel keeps its own; each job keeps a copy of one;
// the registered work-in-progress clients are addresses. Copied by value.
// At kernel trace level 4 the constructors, the destructor and the
// assignment write their enter and exit lines.
#pragma once

#include "ZQSTRING.h"

class ZQAddress {
public:
    ZQAddress();
    ZQAddress(int port, const ZQSTRING& hostName, const ZQSTRING& inetAddress);
    ZQAddress(const ZQAddress& other);
    virtual ~ZQAddress();
    virtual ZQAddress& operator=(const ZQAddress& other);

    int getPort() const { return port; }
    void setPort(int value) { port = value; }
    const ZQSTRING& getHostName() const { return hostName; }
    void setHostName(const ZQSTRING& value) { hostName = value; }
    const ZQSTRING& getInetAddress() const { return inetAddress; }
    void setInetAddress(const ZQSTRING& value) { inetAddress = value; }

private:
    int port = 0;
    ZQSTRING hostName;
    ZQSTRING inetAddress;
};
