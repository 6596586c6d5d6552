// Program entry.
#include "app/program.h"

// The exit status of runProgram becomes the process's own, unchanged.
int main(int argc, char** argv) { return quorvane::runProgram(argc, argv); }
