// Replies of any content through the receive paths of the nRF24L01
// protocols: Bayang's telemetry window and the CX10 Blue-A bind answer, then
// every telemetry text of what they left in the record, into buffers of the
// documented size.
//
// Input: 1 byte protocol (even: Bayang with telemetry, odd: CX10 Blue-A),
// 4 bytes fixed id, then chunks of [STATUS, 21 FIFO bytes], one per callback.
#include <stddef.h>
#include <stdint.h>
#include "fuzz_support.h"
#include "fuzz_telemetry.h"
#include "telemetry.h"

#define CHUNK 22

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int quiet = (fuzz_silence_stdout(), 1);   // the per-packet lines
    (void)quiet;
    if (size < 5)
        return 0;
    int bayang = (data[0] & 1) == 0;
    fuzz_radio_model(NRF24L01, bayang ? PROTOCOL_BAYANG : PROTOCOL_CX10, bayang ? 11 : 12, fuzz_id32(data + 1));
    Model.proto_opts[0] = 1;   // Bayang: telemetry on; CX10: Blue-A
    TELEMETRY_Init();
    TELEMETRY_SetType(TELEM_DSM);
    ProtoCmdFn cmds = bayang ? Bayang_Cmds : CX10_Cmds;
    cmds(PROTOCMD_INIT);

    fuzz_radio_calls(data + 5, size - 5, CHUNK, 400, [](const uint8_t *c, size_t n) {
        radio::answer(NRF24L01, 0x07, {c[0]});
        radio::answer(NRF24L01, 0x61, radio::Bytes(c + 1, c + n));
    });
    fuzz_format_telemetry(TELEM_DSM);
    cmds(PROTOCMD_DEINIT);
    return 0;
}
