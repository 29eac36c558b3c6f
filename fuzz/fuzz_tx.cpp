// "tx.ini" on arbitrary contents: the record takes no more than its fields,
// and the writer's file reads back to the same record.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "config/ini.h"
#include "config/tx.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char dir[] = "/tmp/fuzz_tx_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        abort();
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
