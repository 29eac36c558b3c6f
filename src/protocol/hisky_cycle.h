#pragma once
// The tick-driven packet cycle of the HiSky family on the nRF24L01, shared by
// the protocols that run it (HiSky, H377): a callback every 100 us steps a
// tick number through one cycle that sets the bind address or the next hop
// channel, builds the channel payload and sends one 10-byte packet. While
// bind packets are left, each cycle also sends one on the bind channel.
#include <stdint.h>

#define HISKY_PACKET_SIZE 10
#define HISKY_NUM_HOPS    20
#define HISKY_TICK_US     100       // every call of the cycle
#define HISKY_ADDR_LEN    5

// Tick numbers of the cycle (HiskyCycle.tick after it was advanced).
enum HiskyTick {
    HISKY_TICK_FLUSH = 1,           // flush TX
    HISKY_TICK_BIND_ADDR = 2,       // binding: bind address and channel
    HISKY_TICK_BIND_SEND = 3,       // binding: one bind packet
    HISKY_TICK_BIND_FLUSH = 4,      // binding: flush TX
    HISKY_TICK_POWER = 5,           // the model's power
    HISKY_TICK_HOP = 6,             // own address, next hop channel
    HISKY_TICK_BUILD = 7,           // build the payload
    HISKY_TICK_IDLE = 8,
    HISKY_TICK_SEND = 9,            // send the payload; the cycle restarts
};

struct HiskyCycle {
    // Fixed by the protocol at its start.
    const uint8_t *bind_addr;       // HISKY_ADDR_LEN bytes
    uint8_t bind_channel;
    const uint8_t *bind_packets;    // bind_count packets of HISKY_PACKET_SIZE bytes
    uint8_t bind_count;
    const uint8_t *tx_addr;         // HISKY_ADDR_LEN bytes
    const uint8_t *hops;            // HISKY_NUM_HOPS channels
    const uint8_t *payload;         // HISKY_PACKET_SIZE bytes
    void (*build_payload)(void);    // at HISKY_TICK_BUILD
    // Running state.
    int32_t counter;                // bind packets still to send
    uint8_t tick;                   // advanced by the caller before each HISKY_CycleRun
    uint8_t hop;                    // index of the next hop channel
    uint8_t bind_idx;               // the bind packet sent next
};

// Tick, hop and bind packet back to the start; bind_packets to send.
void HISKY_CycleStart(struct HiskyCycle *c, int32_t bind_packets);
// The action of c->tick (the caller has advanced it, and may have moved it on).
// The last bind packet ends the bind state.
void HISKY_CycleRun(struct HiskyCycle *c);

// The 10-byte channel payload: eight values 0 .. 1000, their low bytes in
// bytes 0-7, bits 9-8 of values 0-3 and 4-7 packed two bits each, lowest
// value in the lowest bits, into bytes 8 and 9.
void HISKY_PackPayload(uint8_t *payload, const int16_t value[8]);
// The value of output channel i (0-7): 500 for i at or beyond num_channels,
// else Channels[i] * 450 / 10000 + 500, reversed (1000 - v) for the
// throttle, in 0 .. 1000.
int16_t HISKY_ChannelValue(int i, int num_channels);
// The lines a payload build prints, "ch[i]=v,  payload[i]=b" for the eight
// values, then "payload[8]=b" and "payload[9]=b", each after tag (may be null),
// leaving in one write.
void HISKY_PrintPayload(const char *tag, const int16_t value[8], const uint8_t *payload);
