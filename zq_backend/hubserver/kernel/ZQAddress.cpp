/*
 * Copies addresses member by member, with a KernelTrace object in each body to trace the call.
 */
#include "ZQAddress.h"

#include "kerneltrace.h"

ZQAddress::ZQAddress() { KernelTrace trace("ZQAddress::Constructor"); }

ZQAddress::ZQAddress(int port, const ZQSTRING& hostName, const ZQSTRING& inetAddress)
    : port(port), hostName(hostName), inetAddress(inetAddress) {
    KernelTrace trace("ZQAddress::Constructor");
}

// A member added to the class must be added here and in operator= too, or copies silently lose its
// value.
ZQAddress::ZQAddress(const ZQAddress& other)
    : port(other.port), hostName(other.hostName), inetAddress(other.inetAddress) {
    KernelTrace trace("ZQAddress::CopyConstructor");
}

ZQAddress::~ZQAddress() { KernelTrace trace("ZQAddress::Destructor"); }

ZQAddress& ZQAddress::operator=(const ZQAddress& other) {
    KernelTrace trace("ZQAddress::AssignmentOperator");
    port = other.port;
    hostName = other.hostName;
    inetAddress = other.inetAddress;
    return *this;
}
