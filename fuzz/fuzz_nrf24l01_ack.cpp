// Acknowledgement payloads of any content and width through the receive
// paths of the acknowledged nRF24L01 protocols: CFlie's search, log table
// walk and log data, iNAV's bind and telemetry frames; then every telemetry
// text of what they left in the record, into buffers of the documented size.
//
// Input: 1 byte protocol (even: CFlie with telemetry on, odd: iNAV), 4 bytes
// fixed id, then chunks of [STATUS, payload width, OBSERVE_TX, 32 FIFO
// bytes], one per callback.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include "fuzz_support.h"
#include "radio/radio_kit.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "telemetry.h"

#define CHUNK 35

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet;
    if (!quiet) {
        fuzz_silence_stdout();   // the per-packet lines
        quiet = true;
    }
    if (size < 5)
        return 0;
    radio::reset();
    memset(&Transmitter, 0, sizeof(Transmitter));
    radio::fit_module(NRF24L01);
    clear_model(1);
    int cflie = (data[0] & 1) == 0;
    Model.protocol = cflie ? PROTOCOL_CFlie : PROTOCOL_INAV;
    Model.num_channels = cflie ? 5 : 12;
    Model.fixed_id = data[1] | data[2] << 8 | data[3] << 16 | (uint32_t)data[4] << 24;
    Model.proto_opts[0] = cflie ? 1 : 0;   // telemetry on
    MIXER_Init();
    TELEMETRY_Init();
    TELEMETRY_SetType(TELEM_DSM);
    uintptr_t (*cmds)(enum ProtoCmds) = cflie ? CFlie_Cmds : INAV_Cmds;
    cmds(PROTOCMD_INIT);
    data += 5;
    size -= 5;

    for (int calls = 0; size >= 1 && calls < 400; calls++) {
        size_t n = size < CHUNK ? size : CHUNK;
        radio::clear_answers();
        radio::answer(NRF24L01, 0x07, {data[0]});
        if (n > 1)
            radio::answer(NRF24L01, 0x60, {data[1]});
        if (n > 2)
            radio::answer(NRF24L01, 0x08, {data[2]});
        if (n > 3)
            radio::answer(NRF24L01, 0x61, radio::Bytes(data + 3, data + n));
        radio::call_once();
        radio::take();   // the recording is not needed
        data += n;
        size -= n;
    }

    char str[TELEM_STR_LEN];
    for (unsigned id = 0; id < 64; id++) {
        TELEMETRY_GetValueStr(str, id);
        TELEMETRY_Name(str, id);
    }
    cmds(PROTOCMD_DEINIT);
    return 0;
}
