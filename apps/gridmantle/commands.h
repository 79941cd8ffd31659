// The subcommands of the gridmantle program; each takes the arguments after its name.
#pragma once

namespace gm::app {
int RunScript(int argc, char** argv);
int RunBench(int argc, char** argv);
}  // namespace gm::app
