// The fault hooks inside the layer.
#pragma once

namespace kvt {

// True while a queue hook is set: the queue calls test it before they ask
// kvtFaultQueue, so that the hooks cost an atomic load when none is set.
bool queueHooksArmed();

}  // namespace kvt
