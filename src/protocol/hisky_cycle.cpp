// The HiSky family's packet cycle and channel payload; see hisky_cycle.h.
#include "protocol/hisky_cycle.h"
#include <errno.h>
#include <string.h>
#include <unistd.h>
#include "protocol/protocol.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "mixer.h"

void HISKY_CycleStart(struct HiskyCycle *c, int32_t bind_packets)
{
    c->counter = bind_packets;
    c->tick = 0;
    c->hop = 0;
    c->bind_idx = 0;
}

void HISKY_CycleRun(struct HiskyCycle *c)
{
    switch (c->tick) {
    case HISKY_TICK_FLUSH:
        NRF24L01_FlushTx();
        break;
    case HISKY_TICK_BIND_ADDR:
        if (c->counter > 0) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, c->bind_addr, HISKY_ADDR_LEN);
            NRF24L01_WriteReg(NRF24L01_05_RF_CH, c->bind_channel);
        }
        break;
    case HISKY_TICK_BIND_SEND:
        if (c->counter > 0) {
            if (--c->counter == 0)
                PROTOCOL_SetBindState(0);
            NRF24L01_WritePayload(c->bind_packets + c->bind_idx * HISKY_PACKET_SIZE, HISKY_PACKET_SIZE);
            if (++c->bind_idx >= c->bind_count)
                c->bind_idx = 0;
        }
        break;
    case HISKY_TICK_BIND_FLUSH:
        if (c->counter > 0)
            NRF24L01_FlushTx();
        break;
    case HISKY_TICK_POWER:
        NRF24L01_SetPower(Model.tx_power);
        break;
    case HISKY_TICK_HOP:
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, c->tx_addr, HISKY_ADDR_LEN);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, c->hops[c->hop]);
        if (++c->hop >= HISKY_NUM_HOPS)
            c->hop = 0;
        break;
    case HISKY_TICK_BUILD:
        c->build_payload();
        break;
    case HISKY_TICK_IDLE:
        break;
    default:                        // HISKY_TICK_SEND and anything beyond
        c->tick = 0;
        NRF24L01_WritePayload(c->payload, HISKY_PACKET_SIZE);
        break;
    }
}

void HISKY_PackPayload(uint8_t *payload, const int16_t value[8])
{
    payload[8] = payload[9] = 0;
    for (int i = 0; i < 8; i++) {
        payload[i] = (uint8_t)(value[i] & 0xFF);
        payload[8 + i / 4] |= (uint8_t)(((value[i] >> 8) & 0x03) << (2 * (i % 4)));
    }
}

int16_t HISKY_ChannelValue(int i, int num_channels)
{
    if (i >= num_channels)
        return 500;
    int32_t v = Channels[i] * 450 / 10000 + 500;
    if (i == 2)
        v = 1000 - v;               // throttle
    return (int16_t)(v < 0 ? 0 : v > 1000 ? 1000 : v);
}

// ------------------------------------------------------- payload lines

// Ten short lines per packet: put together by hand (the formatter would cost
// more than the packet itself) and written at once, so nothing interleaves.

#define TAG_MAX 16                  // longer tags are cut
#define LINE_MAX_LEN (TAG_MAX + 40)

static char *put_text(char *p, const char *s, size_t n)
{
    memcpy(p, s, n);
    return p + n;
}

static char *put_int(char *p, int v)
{
    char digits[12];
    int n = 0;
    unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
    do {
        digits[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        *p++ = '-';
    while (n)
        *p++ = digits[--n];
    return p;
}

static void write_all(const char *p, size_t n)
{
    int saved_errno = errno;
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;                  // nowhere to report a failed diagnostic
        p += w;
        n -= (size_t)w;
    }
    errno = saved_errno;
}

#define LITERAL(p, s) put_text(p, s, sizeof(s) - 1)

void HISKY_PrintPayload(const char *tag, const int16_t value[8], const uint8_t *payload)
{
    char buf[10 * LINE_MAX_LEN];
    if (!tag)
        tag = "";
    size_t tag_len = strnlen(tag, TAG_MAX);
    char *p = buf;
    for (int i = 0; i < 8; i++) {
        p = put_text(p, tag, tag_len);
        p = LITERAL(p, "ch[");
        *p++ = (char)('0' + i);
        p = LITERAL(p, "]=");
        p = put_int(p, value[i]);
        p = LITERAL(p, ",  payload[");
        *p++ = (char)('0' + i);
        p = LITERAL(p, "]=");
        p = put_int(p, payload[i]);
        *p++ = '\n';
    }
    for (int i = 8; i < 10; i++) {
        p = put_text(p, tag, tag_len);
        p = LITERAL(p, "payload[");
        *p++ = (char)('0' + i);
        p = LITERAL(p, "]=");
        p = put_int(p, payload[i]);
        *p++ = '\n';
    }
    write_all(buf, (size_t)(p - buf));
}
