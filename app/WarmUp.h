#pragma once

#include <QImage>

#include <future>
#include <thread>

// Start-up work that needs no main thread, done on another core while the main thread connects
// to the display and builds the window: reading the system's font configuration, filling Qt's
// font database (thread-safe) and decoding the window icon, which the first frame waits for;
// then what the first word list's load would otherwise spend time on.
class TWarmUp
{
public:
    // Starts reading the font configuration; made before the application object.
    TWarmUp();
    // Waits for the work to end.
    ~TWarmUp();
    TWarmUp(const TWarmUp &) = delete;
    TWarmUp &operator=(const TWarmUp &) = delete;

    // Called once the application object stands: the rest of the work can go on.
    void ApplicationReady();
    // The window icon, once decoded.
    QImage WindowIcon();
    // Waits for the work to end: before the application object goes.
    void Wait();

private:
    std::promise<bool> FApplicationReady;
    bool FSignalled = false;
    std::promise<QImage> FIconPromise;
    std::future<QImage> FIcon;
    std::thread FWorker;
};
