#pragma once
#include <SDL.h>
#include <signal.h>

// SDL starts threads of its own (the sound device's, some gamepads'). The tick
// must only ever interrupt the main loop, never run beside it on one of them,
// so every SDL call that may start a thread runs with SIGALRM blocked: a new
// thread inherits the mask. A pending tick runs as soon as the block ends.
class TickBlocked {
public:
    TickBlocked()
    {
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &alarm, &saved);
    }
    ~TickBlocked() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
    TickBlocked(const TickBlocked &) = delete;
    TickBlocked &operator=(const TickBlocked &) = delete;

private:
    sigset_t saved;
};

// Starts SDL subsystems without SDL's own signal handlers (the program keeps
// its own answer to Ctrl-C). 0 on success, as SDL_InitSubSystem.
static inline int WINDOW_StartSdl(Uint32 flags)
{
    TickBlocked blocked;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(flags);
}
