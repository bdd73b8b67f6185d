#include <sys/resource.h>

#include "platform/CoreDumps.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

CoreDumpGuard::CoreDumpGuard() {
    rlimit limit{};
    if (getrlimit(RLIMIT_CORE, &limit) == 0) {
        m_softLimit = limit.rlim_cur;
        limit.rlim_cur = 0;
        m_limitSaved = setrlimit(RLIMIT_CORE, &limit) == 0;
    }
#ifdef __linux__
    // A core pipe (systemd-coredump, apport) ignores the size limit; this does not.
    m_dumpable = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    if (m_dumpable > 0) prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

CoreDumpGuard::~CoreDumpGuard() {
#ifdef __linux__
    if (m_dumpable > 0) prctl(PR_SET_DUMPABLE, m_dumpable, 0, 0, 0);
#endif
    rlimit limit{};
    if (m_limitSaved && getrlimit(RLIMIT_CORE, &limit) == 0) {
        // Lowering the limit never lowered the hard one, so the soft one can go back up.
        limit.rlim_cur = rlim_t(m_softLimit);
        setrlimit(RLIMIT_CORE, &limit);
    }
}

bool CoreDumpGuard::coreDumpsPossible() {
#ifdef __linux__
    if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0) return false;
#endif
    rlimit limit{};
    return getrlimit(RLIMIT_CORE, &limit) != 0 || limit.rlim_cur != 0;
}
