// Received DSM telemetry frames of any content and length through the
// listening steps of a DSMX frame, then every telemetry text of what they
// left in the record, into buffers of the documented size.
//
// Input: 1 byte settings (bit 0 flight-log filter, bits 4-7 channel count),
// then chunks of [receive status, byte count, 16 frame bytes]; each chunk is
// offered to the next three callback calls.
#include <stddef.h>
#include <stdint.h>
#include "radio/radio_kit.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "fuzz_telemetry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    radio::reset();
    radio::fit_cyrf6936_only();
    clear_model(1);
    Model.protocol = PROTOCOL_DSMX;
    Model.num_channels = data[0] >> 4;
    PROTOCOL_Load(1);
    radio::set_option("Telemetry", "On");
    radio::set_option("F.Log filter", (data[0] & 1) ? "On" : "Off");
    DSM2_Cmds(PROTOCMD_INIT);
    data += 1;
    size -= 1;

    for (int chunks = 0; size >= 2 && chunks < 200; chunks++) {
        size_t n = size < 18 ? size : 18;
        radio::clear_answers();
        radio::answer(CYRF6936, 0x07, {data[0], data[0]});
        radio::answer(CYRF6936, 0x09, {data[1]});
        radio::answer(CYRF6936, 0x21, radio::Bytes(data + 2, data + n));
        for (int i = 0; i < 3; i++)
            radio::call_once();
        radio::take();   // the recording is not needed
        data += n;
        size -= n;
    }

    fuzz_format_telemetry(TELEM_DSM);
    DSM2_Cmds(PROTOCMD_DEINIT);
    return 0;
}
