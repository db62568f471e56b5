// The program from its entry to its exit.
#pragma once

namespace app {

// Answers the information options, reads the port variable and the launch
// options, builds the configuration, registers everything with the window
// shell and runs its event loop. Returns the process's exit code.
int run(int argc, char** argv);

}  // namespace app
