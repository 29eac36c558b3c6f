// "tx.ini" on arbitrary contents: the record takes no more than its fields,
// and the writer's file reads back to the same record.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/ini.h"
#include "config/tx.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_enter_temp_dir("fuzz_tx_");
    fuzz_silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fh = fuzz_input_file(data, size);
    if (!fh)
        return 0;
    clear_transmitter();
    ini_parse_file(fh, CONFIG_TxIniHandler, &Transmitter);
    fclose(fh);
    // Only the bits the file stores may be set in the telemetry units.
    if (Transmitter.telem & ~(TELEMUNIT_FAREN | TELEMUNIT_FEET))
        abort();
    static TransmitterRecord first;
    first = Transmitter;
    if (!CONFIG_WriteTx())
        abort();
    clear_transmitter();
    if (CONFIG_IniParse("tx.ini", CONFIG_TxIniHandler, &Transmitter) != 0)
        abort();
    if (memcmp(&first, &Transmitter, sizeof(first)) != 0)
        abort();
    return 0;
}
