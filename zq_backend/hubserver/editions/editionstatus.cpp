// The two hooks through which every status of an edition passes: the
// kernel's scheduler holds the editions in status 1, and the registered
// work-in-progress clients hear of each announced state.
#include "ZQBusinessEdition.h"
#include "ZQClient.h"
#include "ZQKernel.h"
#include "kerneltrace.h"

void ZQBusinessEdition::ChangeStatus(int value) {
    KernelTrace trace("ZQBusinessEdition::ChangeStatus");
    if (value == status) return;
    // The copy the scheduler keeps still carries the previous status: the
    // new one is stored last.
    if (value == kScheduled) (void)ZQKernel::Instance()->Schedule(*this);
    if (status == kScheduled) (void)ZQKernel::Instance()->Unschedule(*this);
    status = value;
}

void ZQBusinessEdition::ChangeStatus() const {
    KernelTrace trace("ZQBusinessEdition::ChangeStatus");
    ZQClient::UpdateAll(*this);
}
