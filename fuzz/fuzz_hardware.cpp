// "hardware.ini" on arbitrary contents: module keys of any length, pins and
// hexadecimal numbers stay inside the transmitter record.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "config/hardware.h"
#include "config/ini.h"
#include "config/tx_record.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fh = fuzz_input_file(data, size);
    if (!fh)
        return 0;
    clear_transmitter();
    ini_parse_file(fh, CONFIG_HardwareIniHandler, nullptr);
    fclose(fh);
    if (Transmitter.audio_player >= AUDIO_LAST || (Transmitter.extra_hardware & ~FORCE_MODULES))
        abort();
    return 0;
}
