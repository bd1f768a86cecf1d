// The page-store databases of the instance, which live in its node 0: the
// requests that make and drop them and change their states there, each on
// a channel connection of its own to the node (which must run: -1032).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instlayout.h"
#include "outcome.h"

namespace kvt::app {

struct PageCreate {
    std::string name;
    std::string alias;
    std::string path;  // empty: the instance's root
    std::string codeSet;
    std::string territory;
};

// CREATEDB: the node makes the database folder DB<number> under the path
// with everything in it, or nothing.
Outcome createOnNode(const inst::InstanceLayout& current, const PageCreate& request, int& number);
// A page-store database of `alias` (its name too) made as sqlecrea makes
// one whatever the instance's default store, and dropped again as
// sqledrpd_api drops one: a restore into an alias that no directory names
// makes its database first, and drops it when the restore fails.
Outcome createPageStoreDatabase(const char* alias);
Outcome dropPageStoreDatabase(const char* alias);
// DROPDB: the node lets the database go (-1035 while other processes'
// connections are open); the folder stays for the caller to remove.
Outcome dropOnNode(const inst::InstanceLayout& current, const std::string& name, const std::string& path);

// The body {u16 length, alias, u16 length, user, u16 length, password} of
// CONNECT, ACTIVATE and RESTART (user and password may be null), reserved
// whole so that no reallocation leaves a copy of the password behind; the
// caller wipes it after the send.
Outcome logonBody(const std::string& alias, const char* user, const char* password, std::vector<unsigned char>& body);

// ACTIVATE, DEACTIVATE and RESTART of an alias (kinds of channelkinds.def);
// user and password may be null. The password goes into the frame only,
// which is wiped after the send.
Outcome databaseStateOnNode(const inst::InstanceLayout& current, uint32_t kind, const std::string& alias,
                            const char* user, const char* password);
// QUIESCE: the node forces off the connections that the quiesce state
// written now does not admit, when `immediate` and `force` are given;
// `open` gets how many of them are still open. A node that does not run has
// no connections to end.
Outcome quiesceOnNode(const inst::InstanceLayout& current, const std::string& alias, bool immediate, bool force,
                      int32_t& open);

}  // namespace kvt::app
