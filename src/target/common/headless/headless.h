#pragma once
#include <stdint.h>

// The headless handset: a virtual millisecond clock that the firmware's wait
// points advance, and the key script that drives it (emu_rara7z --headless).

// Makes the headless platform current (it is the default).
void HEADLESS_Install(void);
// Sets the virtual clock (tests start it near a wrap, for example).
void HEADLESS_SetTime(uint32_t ms);
// Advances the virtual clock ms milliseconds, one tick per millisecond, running
// the script's lines as they come due.
void HEADLESS_Advance(uint32_t ms);

// Tests without a script: called after every virtual millisecond (after its
// tick and the script's due lines), so a test can act while the firmware sits
// in one of its waits (press Enter for a wait_press, say). Null: none.
extern void (*HEADLESS_StepHook)(void);

// Reads and checks the whole script (path "-": standard input). An unknown
// line is printed with its number and the word at fault, a file that cannot
// be read with its name; the result is then 0, else 1. Lines after the first
// `power` never run: one line says so.
int HEADLESS_LoadScript(const char *path);
// 1 when the loaded script sets telemetry values ("telemetry NAME VALUE"):
// it then stands in for the receiver, and the program leaves the desktop's
// made-up receiver frames off.
int HEADLESS_ScriptDrivesTelemetry(void);
// The script's lines that come due now; at its end the program exits with
// status 0 without saving. A screen or trace file that cannot be written ends
// the run at once with status 3 and a line naming it.
void HEADLESS_RunDue(void);
// What the virtual clock runs after each millisecond's tick (and before the
// first wait): HEADLESS_LoadScript sets HEADLESS_RunDue. Null: nothing.
void HEADLESS_SetScriptRunner(void (*run_due)(void));

// The LCD image at its own size: 1 in a PBM is a set pixel; the PNG has the
// window's two shades. 1 on success.
int HEADLESS_WritePBM(const char *path);
int HEADLESS_WritePNG(const char *path);
