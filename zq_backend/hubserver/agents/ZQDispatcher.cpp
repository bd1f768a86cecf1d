/*
 * Keeps the process's single pool in a RegistrySlot; the creating lambda sits inside Instance
 * because the constructor is private to the class.
 */
#include "ZQDispatcher.h"

#include "kerneltrace.h"
#include "registryslot.h"

ZQDispatcher::ZQDispatcher() { KernelTrace trace("ZQDispatcher::Constructor"); }

ZQDispatcher::~ZQDispatcher() { KernelTrace trace("ZQDispatcher::Destructor"); }

ZQDispatcher* ZQDispatcher::Instance() {
    KernelTrace trace("ZQDispatcher::Instance");
    return RegistrySlot<ZQDispatcher>::get([] { return new ZQDispatcher; });
}

void ZQDispatcher::resetForTests() { RegistrySlot<ZQDispatcher>::reset(); }
