#pragma once

// Makes the handset window (FLTK, wall clock, SIGALRM tick) the platform.
void WINDOW_Install(void);
