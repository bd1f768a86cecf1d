// Who may send the kernel what. A request that changes what the server does
// (needsProof: every job command, a cancel, the registration of a
// work-in-progress client and its end, the shutdown, the schedule mode and
// a configuration update) carries a proof of who sends it, in the Userid
// and Password fields that the log-on request has:
//
//   a warehouse user   its log-on id and its password, checked against the
//                      user's one-way verifier, with the lock-out
//                      (logoncheck.h); the user's rights then decide
//                      (requiredRight).
//   the server itself  an empty user id and the server's credential: 256
//                      random bits drawn when first needed, held in this
//                      process's memory only, and taken only from the
//                      address at which the server reaches itself
//                      (ownListenerHost); its scheduler, jobs and service
//                      stop send with it (addressToKernel).
//
// A request without a valid proof is refused with 7035, one code for an
// unknown user, a wrong password, a locked-out user and a missing proof,
// and runs nothing; what failed goes to the server's trace alone. The
// password leaves the request as soon as it is checked, so no copy of the
// request, reply or trace holds it. The allow-list of peers
// (peerallowlist.h) stays a second bound, checked first.
#pragma once

#include <cstdint>

#include "ZQKernelMessage.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "logoncheck.h"

// Whom a request's proof names: the warehouse user, or nobody (empty) for
// the server itself and the requests that need no proof.
struct ProvenSender {
    ZQSTRING userid;
    // The request carried the server's own credential: one of its jobs sent it.
    bool server = false;
};

// Whether requests of the command need a proof.
bool needsProof(int command);
// The user function a warehouse user needs for the command; null for none.
// The shutdown and a configuration update need the administration right;
// the job commands, a cancel and the schedule mode the right to run
// operations, except a job command of an outside trigger, whose checks are
// job creation's (user functions, the step's update authority); the
// registration of a work-in-progress client needs only the proof.
const char* requiredRight(int command, bool externalTrigger);

// Addresses a request of the server to its own kernel, at the kernel's port
// where this machine's listeners are, and proves it with the server's
// credential. The result of SetRouting.
ZQRC addressToKernel(ZQKernelMessage& request, std::uint32_t originPort, int replyNeeded);
// Proves the request with the server's credential, for a sender in the
// server's own process.
void proveWithServerCredential(ZQKernelMessage& request);
// Whether the request carries the server's credential and came from where
// the server reaches itself.
bool carriesServerCredential(const ZQKernelMessage& request, const ZQSTRING& sender);

// The refusal of a proof or log-on that failed: the outcome on the server's
// trace, then 7035 (tokens: the user id and the request's origin host)
// reported under the method's name, the same whatever failed.
ZQRC refuseProof(const char* method, const ZQKernelMessage& request, const ZQSTRING& sender,
                 LogonCheck::Outcome outcome);
// Overwrites and empties the request's password.
void wipePassword(ZQKernelMessage& request);

// For tests only: the next credential is a new one, as in a new process.
void resetServerCredentialForTests();
