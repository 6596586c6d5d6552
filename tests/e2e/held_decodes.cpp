// The real program with every decode held for QUORVANE_HELD_DECODE_MS (default 8000) before it
// starts, for end-to-end runs of a long decode: the windows must go on painting, and Esc must
// abandon the wait.
#include <QtGlobal>
#include <chrono>
#include <thread>

#include "app/program.h"
#include "pictures/worker/worker_pool.h"

int main(int argc, char** argv) {
    const int held = qEnvironmentVariableIsSet("QUORVANE_HELD_DECODE_MS")
                         ? qEnvironmentVariableIntValue("QUORVANE_HELD_DECODE_MS")
                         : 8000;
    quorvane::worker_pool::setBeforeDecode(
        [held] { std::this_thread::sleep_for(std::chrono::milliseconds(held)); });
    return quorvane::runProgram(argc, argv);
}
