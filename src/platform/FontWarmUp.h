#pragma once

#include <thread>

// Reads the system's font configuration on a thread of its own while the program starts.
//
// On Linux the first text a window measures makes fontconfig parse its configuration files and
// load its caches: a few milliseconds that depend on nothing the program does before. Begun first
// thing in main, that runs beside the application object's set-up instead of after it. wait() (or
// the destructor) must come before the first window is made, so that Qt finds the configuration
// ready rather than reading a second one alongside. Elsewhere it does nothing.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp() { wait(); }
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    void wait() {
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::thread m_thread;
};
