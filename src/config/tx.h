#pragma once
#include <stdint.h>
#include "config/tx_record.h"

// Transmitter settings "tx.ini".

// Start-up: defaults, "hardware.ini", "tx.ini", checksum, "media/voice.ini".
void CONFIG_LoadTx(void);
// Writes Transmitter to "tx.ini" atomically; 1, or 0 on failure (old file kept).
int CONFIG_WriteTx(void);
// Writes "tx.ini" when Transmitter changed since the last load or successful
// save; 1 when nothing needed writing or the write succeeded, 0 on failure
// (the next call tries again). A "tx.ini" that existed but could not be
// opened or read at load is never replaced: the call then gives 0.
int CONFIG_SaveTxIfNeeded(void);
// INI callback of "tx.ini"; user is the TransmitterRecord being filled.
int CONFIG_TxIniHandler(void *user, const char *section, const char *name, const char *value);
