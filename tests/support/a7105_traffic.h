#pragma once
// What the A7105 protocols put on the bus, split the way their tests read it:
// packets are one burst E0 05 <bytes>, then the channel write 0F ch, then the
// transmit strobe D0 (see A7105_WriteData).
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "radio/radio_kit.h"

namespace a7105 {

using radio::Bytes;

// The packets of len bytes written, in order.
inline std::vector<Bytes> packets(const std::vector<Bytes> &traffic, size_t len)
{
    std::vector<Bytes> out;
    for (const auto &b : traffic) {
        if (b.size() == len + 2 && b[0] == 0xE0 && b[1] == 0x05)
            out.push_back(Bytes(b.begin() + 2, b.end()));
    }
    return out;
}

// The RF channel each packet went out on.
inline Bytes packet_channels(const std::vector<Bytes> &traffic)
{
    Bytes out;
    for (size_t i = 0; i + 1 < traffic.size(); i++) {
        if (traffic[i].size() > 2 && traffic[i][0] == 0xE0 && traffic[i][1] == 0x05
            && traffic[i + 1].size() == 2 && traffic[i + 1][0] == 0x0F)
            out.push_back(traffic[i + 1][1]);
    }
    return out;
}

// A little-endian word of a packet.
inline unsigned word(const Bytes &p, size_t at) { return p[at] | p[at + 1] << 8; }

// The traffic of one chip id write.
inline Bytes id_write(uint32_t id)
{
    return {0x06, (uint8_t)(id >> 24), (uint8_t)(id >> 16), (uint8_t)(id >> 8), (uint8_t)id};
}

// The register writes of a set-up table (0xFF: left alone), in address order.
inline std::vector<Bytes> table_writes(const Bytes &values)
{
    std::vector<Bytes> out;
    for (size_t reg = 0; reg < values.size(); reg++) {
        if (values[reg] != 0xFF)
            out.push_back({(uint8_t)reg, values[reg]});
    }
    return out;
}

inline void append(std::vector<Bytes> &to, const std::vector<Bytes> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace a7105
