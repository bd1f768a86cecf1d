// The layer's signal numbers inside the layer.
#pragma once

namespace kvt {

// The system's signal of the layer's number (tables/processes.def); 0 for
// a number the table does not name.
int systemSignal(int layerSignal);

}  // namespace kvt
