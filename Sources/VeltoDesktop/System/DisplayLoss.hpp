#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace velto {

/// Makes the loss of the display a quit. Qt 6.4 ends the process when its connection to the display
/// breaks (the X server or the compositor went: a logout that ends the display before its clients, a
/// crash): its X11 platform calls exit(1) and its Wayland platform _exit(1), each right after one warning
/// through the message handler, on the thread that found the break (the main thread for X11, Wayland's
/// event thread or the main thread for Wayland). While one of these lives, that warning asks for `quit`
/// once, on the main thread, with a completion to call once the quit is over; the thread that found the
/// break waits for it, and Qt then ends the process with status 1. Where that thread is the main thread,
/// whose event loop will not turn again, it runs the quit's own work meanwhile (`runWork`, and the request
/// itself) and no other event: a window's event would reach the broken display, and Qt hands a second
/// word of the break, found while the first is being handled, to no handler but ends the process at
/// once. Every other message goes to the handler that was installed before. One at a time; made and
/// destroyed on the main thread.
class DisplayLoss final {
public:
    using Quit = std::function<void(std::function<void()> finished)>;

    DisplayLoss(Quit quit, std::function<void()> runWork);
    ~DisplayLoss();

    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

    /// Whether `message` is Qt's word that the connection to the display broke.
    static bool isBreak(const QString& message);

    /// What the handler does with Qt's word of a break, on the thread that found it: returns once the
    /// quit is over.
    void broke();

private:
    struct State;
    Quit quit_;
    std::function<void()> runWork_;
    /// Shared with the threads that wait for the quit.
    std::shared_ptr<State> state_;
};

} // namespace velto
