// Received A7105 frames of any content: AFHDS-2A (bound or binding) and
// Hubsan (H301, telemetry on) read what the chip's mode register and FIFO
// answer, then every telemetry text of what they left in the record is made
// into buffers of the documented size.
//
// Input: 1 byte selecting the protocol (bit 0: Hubsan; bit 1: AFHDS-2A binds),
// then chunks of [mode register, FIFO bytes (up to 40)].
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include "fuzz_support.h"
#include "radio/radio_kit.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "target/common/emu/spi.h"
#include "telemetry.h"

#define CHUNK 41

static void silence(enum SPI_TraceEvent, int, uint8_t) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int quiet = (fuzz_silence_stdout(), 1);   // the manufacturer id line of every start
    (void)quiet;
    if (size < 1)
        return 0;
    radio::reset();
    SPI_TraceSink = silence;     // the recording is not needed
    memset(&Transmitter, 0, sizeof(Transmitter));
    radio::fit_module(A7105);
    clear_model(1);
    int hubsan = data[0] & 1;
    Model.protocol = hubsan ? PROTOCOL_HUBSAN : PROTOCOL_AFHDS2A;
    Model.num_channels = 12;
    Model.fixed_id = 123456;
    Model.proto_opts[0] = hubsan ? 1 : 0;        // H301 / PWM/IBUS
    Model.proto_opts[1] = hubsan ? 5885 : 50;
    Model.proto_opts[2] = 0;                     // Hubsan telemetry on
    TELEMETRY_Init();
    ProtoCmdFn cmds = hubsan ? HUBSAN_Cmds : AFHDS2A_Cmds;
    cmds((data[0] & 2) ? PROTOCMD_BIND : PROTOCMD_INIT);
    data++;
    size--;

    for (int calls = 0; size >= 1 && calls < 300; calls++) {
        size_t n = size < CHUNK ? size : CHUNK;
        radio::clear_answers();
        radio::answer(A7105, 0x40, radio::Bytes(20, data[0]));
        radio::answer(A7105, 0x45, radio::Bytes(data + 1, data + n));
        radio::call_once();
        data += n;
        size -= n;
    }

    char str[TELEM_STR_LEN];
    TELEMETRY_SetType((int)cmds(PROTOCMD_TELEMETRYTYPE));
    for (unsigned id = 0; id < 64; id++) {
        TELEMETRY_GetValueStr(str, id);
        TELEMETRY_Name(str, id);
    }
    cmds(PROTOCMD_DEINIT);
    return 0;
}
