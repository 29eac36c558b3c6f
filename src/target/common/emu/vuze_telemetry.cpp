// A made-up VUZE receiver on the desktop bus. While the model flies VUZE, a
// read of the CYRF6936's receive status finds a clean 16-byte frame: type
// '0' + rand32() mod 7, bytes 1-12 the low bytes of the next rand32() values,
// bytes 13-15 those of the packet last sent (so the frame carries the
// handset's own id). Once the protocol has read the frame and moves on to
// its next transaction, the updated flags of both words are set to 0xFF.
#include "target/common/emu/vuze_telemetry.h"

#include "config/model_record.h"
#include "config/tx_record.h"
#include "misc.h"
#include "telemetry.h"

#define CYRF_READ_RX_IRQ_STATUS 0x07
#define CYRF_READ_RX_COUNT      0x09
#define CYRF_READ_RX_BUFFER     0x21
#define CYRF_WRITE_TX_BUFFER    0xA0
#define FRAME_LEN               16
#define RX_COMPLETE             0x02
#define FRAME_ID_START          13      // the id bytes, as last sent

static uint8_t last_sent[FRAME_LEN];
static uint8_t mark_pending;

static uint8_t frame_byte(unsigned k)
{
    if (k == 0)
        return (uint8_t)('0' + rand32() % 7);
    if (k < FRAME_ID_START)
        return (uint8_t)(rand32() & 0xFF);
    return last_sent[k];
}

uint8_t EMU_VuzeTelemetryResponder(const struct SPI_Exchange *x)
{
    if (x->module != CYRF6936 || Model.protocol != PROTOCOL_VUZE)
        return SPI_DefaultAnswer(x);
    if (x->position == 0) {
        if (mark_pending) {
            Telemetry.updated[0] = 0xFF;
            Telemetry.updated[1] = 0xFF;
            mark_pending = 0;
        }
        return SPI_DefaultAnswer(x);
    }
    unsigned k = x->position - 1u;
    switch (x->first) {
    case CYRF_WRITE_TX_BUFFER:
        if (k < FRAME_LEN)
            last_sent[k] = x->sent;
        break;
    case CYRF_READ_RX_IRQ_STATUS:
        return RX_COMPLETE;
    case CYRF_READ_RX_COUNT:
        return FRAME_LEN;
    case CYRF_READ_RX_BUFFER:
        if (k < FRAME_LEN) {
            if (k == FRAME_LEN - 1)
                mark_pending = 1;
            return frame_byte(k);
        }
        break;
    default:
        break;
    }
    return SPI_DefaultAnswer(x);
}
