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
#include "fuzz_support.h"
#include "fuzz_telemetry.h"
#include "telemetry.h"

#define CHUNK 35

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int quiet = (fuzz_silence_stdout(), 1);   // the per-packet lines
    (void)quiet;
    if (size < 5)
        return 0;
    int cflie = (data[0] & 1) == 0;
    fuzz_radio_model(NRF24L01, cflie ? PROTOCOL_CFlie : PROTOCOL_INAV, cflie ? 5 : 12, fuzz_id32(data + 1));
    Model.proto_opts[0] = cflie ? 1 : 0;   // telemetry on
    TELEMETRY_Init();
    TELEMETRY_SetType(TELEM_DSM);
    ProtoCmdFn cmds = cflie ? CFlie_Cmds : INAV_Cmds;
    cmds(PROTOCMD_INIT);

    fuzz_radio_calls(data + 5, size - 5, CHUNK, 400, [](const uint8_t *c, size_t n) {
        radio::answer(NRF24L01, 0x07, {c[0]});
        if (n > 1)
            radio::answer(NRF24L01, 0x60, {c[1]});
        if (n > 2)
            radio::answer(NRF24L01, 0x08, {c[2]});
        if (n > 3)
            radio::answer(NRF24L01, 0x61, radio::Bytes(c + 3, c + n));
    });
    fuzz_format_telemetry(TELEM_DSM);
    cmds(PROTOCMD_DEINIT);
    return 0;
}
