#pragma once

// While a CoreDumpGuard lives the process writes no core dump, and on Linux it is not dumpable
// at all (no ptrace by other processes of the same user, /proc/<pid>/mem closed): the vault's
// values and the key derived from the access password are in memory then. The earlier state comes
// back when the guard goes. Guards nest when they are destroyed in reverse order.
class CoreDumpGuard {
public:
    CoreDumpGuard();
    ~CoreDumpGuard();
    CoreDumpGuard(const CoreDumpGuard&) = delete;
    CoreDumpGuard& operator=(const CoreDumpGuard&) = delete;

    // Whether a crash now could leave a core dump (false where the system offers no switch).
    static bool coreDumpsPossible();

private:
    bool m_limitSaved = false;
    unsigned long long m_softLimit = 0;
    int m_dumpable = -1;
};
