#pragma once
// Independent references for the nRF24L01 protocol suites, written from the
// over-the-air formats and never through the firmware: the XN297 frame (bit
// order, whitening sequence, CRC-16/CCITT from 0xB5D2 with its per-length
// XOR table, the enhanced packet control field) built bit by bit, and the
// transmitter-id generator every protocol of the family starts from.
#include <stdint.h>
#include <vector>

namespace xn297 {

using Bytes = std::vector<uint8_t>;

extern const uint8_t kWhitening[35];
extern const uint16_t kCrcXorWhitened[28];
extern const uint16_t kCrcXorPlain[28];

uint8_t Reverse(uint8_t b);

struct Frame {
    Bytes address;          // as given to the emulation (first byte first)
    bool whitening = true;
    bool crc = true;
};

// What the emulation writes as the nRF24L01 payload for msg.
Bytes Plain(const Frame &f, const Bytes &msg);
// The enhanced (acknowledged) frame with packet id pid and the no-ack flag.
Bytes Enhanced(const Frame &f, const Bytes &msg, uint8_t pid, bool noack, uint16_t crc_xorout);
// The bytes the nRF24L01 hands over for an XN297 transmitter's msg received
// on the emulated address: the frame after the address, as its FIFO holds it.
Bytes Received(const Frame &f, const Bytes &msg);
Bytes ReceivedEnhanced(const Frame &f, const Bytes &msg, uint8_t pid);

}  // namespace xn297

// The 32-bit id generator: 0xB2C54A2F stepped with the four fixed_id bytes
// (lowest first, none when fixed_id is 0), then four zero steps.
uint32_t RefIdState(uint32_t fixed_id);
uint32_t RefStep(uint32_t state, uint8_t input);
