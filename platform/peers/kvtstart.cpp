// kvtstart: starts the instance's node services on this host
// (instancecommand.h).
#include "instancecommand.h"

int main(int argc, char** argv) { return kvtpeers::runInstanceCommand(kvtpeers::InstanceCommand::Start, argc, argv); }
