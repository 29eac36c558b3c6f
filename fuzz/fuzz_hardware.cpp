// "hardware.ini" on arbitrary contents: module keys of any length, pins and
// hexadecimal numbers stay inside the transmitter record.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "config/hardware.h"
#include "config/ini.h"
#include "config/tx_record.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    int fd = open("/dev/null", O_WRONLY);
    dup2(fd, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fh = tmpfile();
    if (!fh)
        return 0;
    if (size)
        fwrite(data, 1, size, fh);
    rewind(fh);
    clear_transmitter();
    ini_parse_file(fh, CONFIG_HardwareIniHandler, nullptr);
    fclose(fh);
    if (Transmitter.audio_player >= AUDIO_LAST || (Transmitter.extra_hardware & ~FORCE_MODULES))
        abort();
    return 0;
}
