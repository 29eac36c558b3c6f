// Received FrSky frames of any content and length, through the receive path
// of "Frsky" (two-way D8) or "FrskyX", then every telemetry text of what they
// left in the record, into buffers of the documented size.
//
// Input: 1 byte protocol (bit 0: FrskyX) and format (bit 1: EU), 4 bytes
// fixed id, 1 byte AD2GAIN, then chunks of [receive byte count, 40 FIFO bytes],
// one chunk per receive window.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include "radio/radio_kit.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "fuzz_telemetry.h"

#define CHUNK 41

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    int x = data[0] & 1;
    radio::reset();
    memset(&Transmitter, 0, sizeof(Transmitter));
    radio::fit_module(CC2500);
    clear_model(1);
    Model.protocol = x ? PROTOCOL_FRSKYX : PROTOCOL_FRSKY2WAY;
    Model.num_channels = 12;
    Model.fixed_id = (uint32_t)data[1] | data[2] << 8 | data[3] << 16 | (uint32_t)data[4] << 24;
    Model.proto_opts[3] = x ? (data[0] >> 1 & 1) : data[5];   // "Format", or "AD2GAIN"
    TELEMETRY_Init();
    ProtoCmdFn cmds = x ? FRSKYX_Cmds : FRSKY2WAY_Cmds;
    cmds(PROTOCMD_INIT);
    data += 6;
    size -= 6;

    // One receive window per data cycle: four calls (FrskyX), five (Frsky).
    int per_window = x ? 4 : 5;
    for (int windows = 0; size >= 1 && windows < 200; windows++) {
        size_t n = size < CHUNK ? size : CHUNK;
        radio::clear_answers();
        radio::answer(CC2500, 0xFB, {data[0]});
        radio::answer(CC2500, 0xFF, radio::Bytes(data + 1, data + n));
        radio::call(per_window);
        radio::take();   // the recording is not needed
        data += n;
        size -= n;
    }

    fuzz_format_telemetry(TELEM_FRSKY);
    cmds(PROTOCMD_DEINIT);
    return 0;
}
