#pragma once

#include <future>
#include <thread>

// Start-up work that needs no main thread, done on another core: reading the system's font
// configuration, the translation table and filling Qt's font database (thread-safe) while the
// main thread connects to the display and builds the window, whose first frame needs them; then,
// once that frame is on
// its way, making what the first word list's load would otherwise spend time on.
class TWarmUp
{
public:
    // Starts reading the font configuration; made before the application object.
    TWarmUp();
    // Waits for the work to end.
    ~TWarmUp();
    TWarmUp(const TWarmUp &) = delete;
    TWarmUp &operator=(const TWarmUp &) = delete;

    // Called once the application object stands: the font database can be filled.
    void ApplicationReady();
    // Called once the main window is shown: the rest no longer competes with the first frame.
    void WindowShown();
    // Waits for the work to end: before the application object goes.
    void Wait();

private:
    std::promise<bool> FApplicationReady;
    std::promise<bool> FWindowShown;
    bool FApplicationSignalled = false;
    bool FWindowSignalled = false;
    std::thread FWorker;
};
