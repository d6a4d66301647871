// A close of a top-level window as the window manager asks for it (its close
// button, a desktop logout): queued with the window system's events and
// handed to the window by the next event loop that takes them, as a
// spontaneous close event. Dropped by the toolkit when a modal window then
// blocks it.
#ifndef KELVRIX_WINDOWSYSTEMCLOSE_H
#define KELVRIX_WINDOWSYSTEMCLOSE_H

class QWidget;

// The window must be shown (it has a window-system window).
void postWindowSystemClose(QWidget* window);
// The same close handed to the window at once, on the window's thread;
// whether the window took it (a window system then takes the window away).
bool sendWindowSystemClose(QWidget* window);

#endif
