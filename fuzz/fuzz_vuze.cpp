// Received VUZE frames of any content and length, then every telemetry text
// of what they left in the record, into buffers of the documented size.
//
// Input: 6 bytes manufacturer id, 3 bytes id, 1 byte display units, then
// chunks of [receive status, byte count, 16 frame bytes].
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 10)
        return 0;
    radio::reset();
    radio::fit_cyrf6936_only();
    Transmitter.telem = data[9];
    clear_model(1);
    Model.protocol = PROTOCOL_VUZE;
    Model.num_channels = 12;
    Model.fixed_id = data[6] | data[7] << 8 | data[8] << 16;
    Model.proto_opts[0] = 0;   // telemetry on
    TELEMETRY_Init();
    radio::answer(CYRF6936, 0x25, radio::Bytes(data, data + 6));
    VUZE_Cmds(PROTOCMD_INIT);
    data += 10;
    size -= 10;

    for (int calls = 0; size >= 2 && calls < 400; calls++) {
        size_t n = size < 18 ? size : 18;
        radio::clear_answers();
        radio::answer(CYRF6936, 0x07, {data[0], data[0]});
        radio::answer(CYRF6936, 0x09, {data[1]});
        radio::answer(CYRF6936, 0x21, radio::Bytes(data + 2, data + n));
        radio::call_once();
        radio::take();   // the recording is not needed
        data += n;
        size -= n;
    }

    for (int family : {TELEM_VUZE, TELEM_DSM, TELEM_FRSKY})
        fuzz_format_telemetry(family);
    VUZE_Cmds(PROTOCMD_DEINIT);
    return 0;
}
