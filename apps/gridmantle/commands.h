// The subcommands of the gridmantle program; each takes the arguments after its name.
#pragma once

namespace gm::app {
int RunScript(int argc, char** argv);
int RunBench(int argc, char** argv);
int RunRender(int argc, char** argv);
int RunView(int argc, char** argv);
}  // namespace gm::app
