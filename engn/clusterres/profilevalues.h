// The instance's profile values that the resource work reads: from the
// cluster level (the instance root folder, the forced stop, the shutdown
// events) and from the machine level (whether the instance is clustered).
#pragma once

#include <cstdint>
#include <string>

#include "sqlopreg.h"

namespace clusterres {

// Value `number` of the instance at the cluster level (node none): 0 and
// the text, or the layer's code.
int ReadClusterProfileValue(const std::string& instance, int number, std::string& value);
// The same for a node, through an open cluster registry.
int readClusterValue(SQLO_PREG_HANDLE registry, const std::string& instance, int node, int number, std::string& value);

// 0 when the machine level holds the instance's clustered mark (its
// presence alone counts), else the layer's code: the instance does not
// exist or is not clustered.
int checkInstanceClustered(const std::string& instance);

}  // namespace clusterres
