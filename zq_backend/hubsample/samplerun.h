// The run of hubsample: its steps from the instance to the committed sample
// databases, the child programs, and the undo when a step fails.
#pragma once

#include <string>
#include <vector>

namespace sample {

// args: the words after the program name. The run's code (2 for a refused
// command line; else see the steps).
int runSample(const std::vector<std::string>& args);

}  // namespace sample
