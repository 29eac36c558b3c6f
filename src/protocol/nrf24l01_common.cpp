// Shared pieces of the nRF24L01 protocols. The power last written belongs to
// the one protocol running; every start writes it afresh in its set-up.
#include "protocol/nrf24l01_common.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"
#include "misc.h"
#include "target/common/emu/clock.h"

static uint8_t written_power;

int32_t NRFPROTO_Channel(int ch)
{
    int32_t v = ch >= 1 && ch <= NUM_OUT_CHANNELS ? Channels[ch - 1] : 0;
    return v > 10000 ? 10000 : v < -10000 ? -10000 : v;
}

uint16_t NRFPROTO_Pulse(int ch)
{
    return (uint16_t)(NRFPROTO_Channel(ch) * 500 / 10000 + 1500);
}

int32_t NRFPROTO_ScaleValue(int32_t value, int32_t a, int32_t b)
{
    // 64 bits: an unclamped value times the span may not fit in 32.
    return (int32_t)(a + ((int64_t)value + 10000) * (b - a) / 20000);
}

int32_t NRFPROTO_Scale(int ch, int32_t a, int32_t b)
{
    return a + (NRFPROTO_Channel(ch) + 10000) * (b - a) / 20000;
}

uint8_t NRFPROTO_Flag(int ch, uint8_t bit)
{
    return ch >= 1 && ch <= NUM_OUT_CHANNELS && Channels[ch - 1] > 0 ? bit : 0;
}

uint32_t NRFPROTO_IdState(uint32_t seed, int zero_steps)
{
    uint32_t s = seed;
    if (Model.fixed_id) {
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (Model.fixed_id >> (8 * i)) & 0xFF);
    }
    for (int i = 0; i < zero_steps; i++)
        rand32_r(&s, 0);
    return s;
}

void NRFPROTO_SetPower()
{
    written_power = Model.tx_power;
    NRF24L01_SetPower(written_power);
}

void NRFPROTO_WritePower()
{
    if (written_power != Model.tx_power)
        NRFPROTO_SetPower();
}

int NRFPROTO_DetectBK2421(uint16_t bank1)
{
    return NRF24L01_DetectBK2421(bank1, BK2421_REPORT_BOTH, nullptr);
}

void NRFPROTO_XN297Begin(const uint8_t *addr, uint8_t len, int with_rx)
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(addr, len);
    if (with_rx)
        XN297_SetRXAddr(addr, len);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
}

uint8_t NRFPROTO_NumChannels(const struct NrfProtoFacts *facts)
{
    uint8_t n = Model.num_channels;
    return n < 1 ? 1 : n > facts->max_channels ? facts->max_channels : n;
}

uint8_t NRFPROTO_Option(int idx, uint8_t max)
{
    int16_t v = Model.proto_opts[idx];
    return v < 0 ? 0 : v > max ? max : (uint8_t)v;
}

uintptr_t NRFPROTO_Cmds(enum ProtoCmds cmd, const struct NrfProtoFacts *facts)
{
    switch (cmd) {
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return NRF24L01_Reset() ? 1 : (uintptr_t)-1;
    case PROTOCMD_CHECK_AUTOBIND: return facts->autobind;
    case PROTOCMD_NUMCHAN: return facts->max_channels;
    case PROTOCMD_DEFAULT_NUMCHAN: return facts->default_channels;
    case PROTOCMD_CURRENT_ID: return Model.fixed_id;
    case PROTOCMD_GETOPTIONS: return (uintptr_t)facts->options;
    case PROTOCMD_TELEMETRYSTATE: return (uintptr_t)PROTO_TELEM_UNSUPPORTED;
    default: return 0;
    }
}
