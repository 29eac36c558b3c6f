// Reference XN297 frames as bit streams: every field is appended bit by bit,
// whitened bit by bit against the sequence and checked bit by bit, so no
// byte-level shortcut of the firmware is shared.
#include "xn297_reference.h"
#include <stddef.h>

namespace xn297 {

// Computes XN297 frames and id generator states for comparison with the firmware. A frame is held
// as a list of bits: address and fields are joined, whitened from the first address bit, covered
// by the CRC and packed into bytes at the end. The sequence has 35 bytes, so address and fields
// together may take at most 280 bits when whitening is on. The two id functions at the end are
// independent of the frames.
const uint8_t kWhitening[35] = {
    0xe3, 0xb1, 0x4b, 0xea, 0x85, 0xbc, 0xe5, 0x66, 0x0d, 0xae, 0x8c, 0x88, 0x12, 0x69, 0xee, 0x1f, 0xc7, 0x62,
    0x97, 0xd5, 0x0b, 0x79, 0xca, 0xcc, 0x1b, 0x5d, 0x19, 0x10, 0x24, 0xd3, 0xdc, 0x3f, 0x8e, 0xc5, 0x2f,
};
// Final XOR for the CRC of a plain frame, indexed by address length minus 3 plus message length;
// kCrcXorPlain is its counterpart without whitening.
const uint16_t kCrcXorWhitened[28] = {
    0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E, 0x18E6, 0x6B24, 0xE7AB, 0x3828, 0x814B, 0xD461, 0xF494,
    0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920, 0x8B5F, 0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988,
};
const uint16_t kCrcXorPlain[28] = {
    0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2, 0xE0EB, 0x0821, 0xBE07, 0x5F1A, 0xAF15, 0x4F0A, 0xAD24,
    0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36, 0x129D, 0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E,
};

// Bit i moves to bit 7 - i, so 0xE1 becomes 0x87.
uint8_t Reverse(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; i++)
        if (b & (1 << i))
            r |= 0x80 >> i;
    return r;
}

namespace {

using Bits = std::vector<int>;

void append(Bits &bits, uint32_t value, int n)   // most significant of the n bits first
{
    for (int i = n - 1; i >= 0; i--)
        bits.push_back((value >> i) & 1);
}

// Whitening bit k of the stream: bit 7 - k % 8 of sequence byte k / 8.
int white(const Frame &f, size_t k)
{
    // Bit 9, for example, is bit 6 of the second byte, 0xb1, which is 0.
    return f.whitening ? (kWhitening[k / 8] >> (7 - k % 8)) & 1 : 0;
}

// Runs over the bits as sent, after whitening. The top bit is combined with the input before the
// shift, which would otherwise lose it.
uint16_t crc_of(const Bits &bits)
{
    uint16_t crc = 0xB5D2;
    for (int b : bits) {
        int top = ((crc >> 15) & 1) ^ b;
        crc = (uint16_t)(crc << 1);
        if (top)
            crc ^= 0x1021;
    }
    return crc;
}

// The first bit goes to the top of the first byte, and a last partial byte is filled with zero
// bits.
Bytes pack(const Bits &bits)
{
    Bytes out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); i++)
        if (bits[i])
            out[i / 8] |= 0x80 >> (i % 8);
    return out;
}

// Address (last byte first) and the message fields, whitened from bit 0.
Bits whitened_body(const Frame &f, const Bits &fields)
{
    Bits bits;
    // The index is unsigned, so it is tested before it is decremented; the loop ends after element
    // 0.
    for (size_t i = f.address.size(); i-- > 0;)
        append(bits, f.address[i], 8);
    bits.insert(bits.end(), fields.begin(), fields.end());
    for (size_t k = 0; k < bits.size(); k++)
        bits[k] ^= white(f, k);
    return bits;
}

// A three-byte address gets 0x55 in front, outside both whitening and CRC; other lengths are left
// unchanged.
Bytes with_preamble(const Frame &f, Bytes frame)
{
    if (f.address.size() == 3)
        frame.insert(frame.begin(), 0x55);
    return frame;
}

Bits message_bits(const Bytes &msg)
{
    Bits bits;
    for (uint8_t m : msg)
        for (int i = 0; i < 8; i++)
            bits.push_back((m >> i) & 1);   // each byte least significant bit first
    return bits;
}

// Ten bits, so the payload after them no longer lies on byte boundaries. A length of 16 with pid 1
// and noack false gives 0010000 01 0.
Bits control_bits(size_t len, uint8_t pid, bool noack)
{
    Bits bits;
    append(bits, (uint32_t)len, 7);
    append(bits, pid, 2);
    bits.push_back(noack ? 1 : 0);
    return bits;
}

}  // namespace

Bytes Plain(const Frame &f, const Bytes &msg)
{
    Bits bits = whitened_body(f, message_bits(msg));
    if (f.crc) {
        // A 5-byte address with an 8-byte message gives index 10. The address needs at least 3
        // bytes, and the index must stay below 28.
        size_t idx = f.address.size() - 3 + msg.size();
        uint16_t crc = crc_of(bits) ^ (f.whitening ? kCrcXorWhitened[idx] : kCrcXorPlain[idx]);
        append(bits, crc, 16);
    }
    return with_preamble(f, pack(bits));
}

// The CRC is added whatever f.crc says, and its final XOR comes from the caller. A 3-byte address
// and a 2-byte message make 24 + 10 + 16 + 16 = 66 bits, so 9 bytes with six padding bits, then
// the preamble.
Bytes Enhanced(const Frame &f, const Bytes &msg, uint8_t pid, bool noack, uint16_t crc_xorout)
{
    Bits fields = control_bits(msg.size(), pid, noack);
    Bits payload = message_bits(msg);
    fields.insert(fields.end(), payload.begin(), payload.end());
    Bits bits = whitened_body(f, fields);
    append(bits, crc_of(bits) ^ crc_xorout, 16);
    return with_preamble(f, pack(bits));
}

Bytes Received(const Frame &f, const Bytes &msg)
{
    Frame body = f;
    body.crc = false;
    // The address is whitened along with the message and cut off afterwards, so the message keeps
    // its place in the sequence: after a 5-byte address it starts at byte 5, 0xbc. The result is
    // still whitened and bit-reversed.
    Bytes all = pack(whitened_body(body, message_bits(msg)));
    return Bytes(all.begin() + (long)f.address.size(), all.end());
}

Bytes ReceivedEnhanced(const Frame &f, const Bytes &msg, uint8_t pid)
{
    Bits fields = control_bits(msg.size(), pid, false);
    Bits payload = message_bits(msg);
    fields.insert(fields.end(), payload.begin(), payload.end());
    Bits bits = whitened_body(f, fields);
    // The raw CRC goes in without a final XOR, unlike in Enhanced.
    append(bits, crc_of(bits), 16);
    Bytes all = pack(bits);
    return Bytes(all.begin() + (long)f.address.size(), all.end());
}

}  // namespace xn297

uint32_t RefStep(uint32_t s, uint8_t input)
{
    for (int i = 0; i < 8; i++) {
        uint32_t feedback = (s & 1) ? 0x80200003u : 0;
        uint32_t in = ((input >> i) & 1) ? 0 : 0x80000000u;   // input bits enter inverted at bit 31
        // Together with in, the constant flips all 32 bits for a 0 input bit and all but bit 31
        // for a 1. From state 0, a 0 bit gives 0xFFFFFFFF.
        s = (s >> 1) ^ feedback ^ in ^ 0x7FFFFFFFu;
    }
    return s;
}

uint32_t RefIdState(uint32_t fixed_id)
{
    uint32_t s = 0xB2C54A2Fu;
    // An id of 0 is skipped, not mixed in as four zero bytes, so the state then results from four
    // steps instead of eight.
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            s = RefStep(s, (fixed_id >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; i++)
        s = RefStep(s, 0);
    return s;
}
