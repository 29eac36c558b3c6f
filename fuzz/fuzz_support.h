#pragma once
// Set-up shared by the fuzz targets: a working directory of their own, quiet
// diagnostics, the input as a file for the readers, and for the protocol
// targets a model on a fitted chip fed the input chunk by chunk.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <string.h>
#include <unistd.h>

#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "radio/radio_kit.h"

// Sends standard output (the readers' diagnostic lines) to /dev/null.
static inline void fuzz_silence_stdout(void)
{
    int fd = open("/dev/null", O_WRONLY);
    if (fd >= 0)
        dup2(fd, 1);
}

// Makes a fresh directory /tmp/<prefix>XXXXXX, enters it and, when subdir is
// given, makes that below it. Aborts when any step fails.
static inline void fuzz_enter_temp_dir(const char *prefix, const char *subdir = nullptr)
{
    char dir[256];
    snprintf(dir, sizeof(dir), "/tmp/%sXXXXXX", prefix);
    if (!mkdtemp(dir) || chdir(dir) != 0 || (subdir && mkdir(subdir, 0755) != 0))
        abort();
}

// The input as an open file read from its start; null when none can be made.
static inline FILE *fuzz_input_file(const uint8_t *data, size_t size)
{
    FILE *fh = tmpfile();
    if (!fh)
        return nullptr;
    if (size)
        fwrite(data, 1, size, fh);
    rewind(fh);
    return fh;
}

// Writes the input to path; false when the file cannot be made.
static inline bool fuzz_write_file(const char *path, const uint8_t *data, size_t size)
{
    FILE *fh = fopen(path, "wb");
    if (!fh)
        return false;
    if (size)
        fwrite(data, 1, size, fh);
    fclose(fh);
    return true;
}

// The radio kit reset, only module fitted, model 1 cleared for protocol with
// num_channels and fixed_id, the mixer started.
static inline void fuzz_radio_model(int module, Protocols protocol, uint8_t num_channels, uint32_t fixed_id)
{
    radio::reset();
    memset(&Transmitter, 0, sizeof(Transmitter));
    radio::fit_module(module);
    clear_model(1);
    Model.protocol = protocol;
    Model.num_channels = num_channels;
    Model.fixed_id = fixed_id;
    MIXER_Init();
}

// A fixed id from four little-endian input bytes.
static inline uint32_t fuzz_id32(const uint8_t *b)
{
    return b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24;
}

// The input in chunks of at most chunk bytes (the last one shorter), one per
// callback call, for at most max_calls calls: answer(bytes, n) queues the
// chip's answers to a chunk before its call. The recording is dropped.
template <typename Answer>
static inline void fuzz_radio_calls(const uint8_t *data, size_t size, size_t chunk, int max_calls, Answer answer)
{
    for (int calls = 0; size >= 1 && calls < max_calls; calls++) {
        size_t n = size < chunk ? size : chunk;
        radio::clear_answers();
        answer(data, n);
        radio::call_once();
        radio::take();
        data += n;
        size -= n;
    }
}
