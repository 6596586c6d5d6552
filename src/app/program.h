#pragma once

namespace quorvane {

// The whole program, from its command line to its end: a decoding worker when it was started as
// one, else German throughout, the real platform, the windows, then Main. Its exit status.
int runProgram(int argc, char** argv);

}  // namespace quorvane
