#pragma once

// "hardware.ini": extra switches, voice player, txid, RF module pins,
// amplifiers and configuration bytes, into Transmitter.

// Reads "hardware.ini"; a missing file or bad lines are not reported.
void CONFIG_LoadHardware(void);
// INI callback of "hardware.ini"; user is unused (fills Transmitter).
int CONFIG_HardwareIniHandler(void *user, const char *section, const char *name, const char *value);
// Module index (CYRF6936 ... MULTIMOD) of a module name, any case; -1 if unknown.
int CONFIG_ModuleIndex(const char *name);
