// velto-job-guard RUNNER [ARGUMENT...]: runs one job's runner so that nothing of the job outlives the
// agent that started it, however the agent ends. The agent starts it with a control socket at descriptor
// 3 (see JobGuard.hpp); RUNNER is an absolute path, run without a shell.
#include <cstdio>

#include "VeltoJobGuard/JobGuard.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] != '/') {
        std::fputs("usage: velto-job-guard /RUNNER [ARGUMENT...], started by the agent\n", stderr);
        return 64;
    }
    velto::guard::JobGuard guard(3, argv + 1);
    return guard.run();
}
