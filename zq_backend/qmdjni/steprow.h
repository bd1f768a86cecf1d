// The native object behind QMDBVBuffer: a row buffer of the step select,
// which BusinessView::buildSelect binds to a select's columns. The buffer is
// shared with every select it is bound to, so that it lives as long as the
// last of them and no fetch writes into a buffer that Java freed first.
#pragma once

#include <memory>

#include "BusinessView.h"

namespace qmdjni {

struct StepRow {
    std::shared_ptr<BVBuffer> buffer{BusinessView::newRowBuffer()};
};

}  // namespace qmdjni
