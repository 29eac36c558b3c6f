// Radio test kit: splitting recorded traffic and headless trace files, and
// the chip traffic several suites expect. See radio_kit.h.
#include "radio_kit.h"

#include <stdlib.h>
#include <algorithm>
#include <sstream>

namespace radio {

// Builds expected transactions, filters recorded ones, and parses the text trace of a headless
// run. The filters match on the command byte and the exact length, so a longer or shorter
// transaction with the same command is passed over. The chip helpers are these filters with fixed
// commands, and chip_trace works on what read_trace returns.
Bytes with(uint8_t first, const Bytes &rest)
{
    Bytes b(rest.size() + 1, first);
    std::copy(rest.begin(), rest.end(), b.begin() + 1);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const auto &p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// to and more must be different vectors, since insert may not be given a range of its own vector.
void append(std::vector<Bytes> &to, const std::vector<Bytes> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

std::vector<Bytes> bursts(const std::vector<Bytes> &traffic, uint8_t command, size_t len)
{
    std::vector<Bytes> out;
    for (const auto &b : traffic) {
        // The length includes the command: len 16 matches transactions of 17 bytes.
        if (b.size() == len + 1 && b[0] == command)
            out.push_back(Bytes(b.begin() + 1, b.end()));
    }
    return out;
}

Bytes writes_of(const std::vector<Bytes> &traffic, uint8_t command)
{
    Bytes out;
    for (const auto &b : traffic) {
        if (b.size() == 2 && b[0] == command)
            out.push_back(b[1]);
    }
    return out;
}

int count(const std::vector<Bytes> &traffic, const Bytes &xfer)
{
    // Whole transactions are compared, so a longer one that merely begins with xfer does not
    // count.
    int n = 0;
    for (const auto &b : traffic)
        n += b == xfer;
    return n;
}

namespace cyrf {

std::vector<Bytes> packets(const std::vector<Bytes> &traffic) { return bursts(traffic, 0xA0, 16); }

Bytes channel_writes(const std::vector<Bytes> &traffic) { return writes_of(traffic, 0x80); }

// Gives 406 transactions: 4 to set up, 5 for each of the 80 channels, and 2 to finish.
std::vector<Bytes> band_scan_traffic()
{
    std::vector<Bytes> t = {{0x95, 0x00}, {0x96, 0x00}, {0x8F, 0x2C}, {0x8E, 0x20}};
    for (int i = 0; i < 80; i++) {
        t.push_back({0x80, (uint8_t)i});
        t.push_back({0x05, 0x00});
        t.push_back({0x85, 0x80});
        t.push_back({0x13, 0x00});
        t.push_back({0x13, 0x00});
    }
    t.push_back({0x8F, 0x28});
    t.push_back({0x8E, 0x80});
    return t;
}

}  // namespace cyrf

// ------------------------------------------------------- headless trace
std::vector<TraceLine> read_trace(const std::string &text)
{
    std::vector<TraceLine> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        TraceLine t;
        l >> t.ms >> t.module;
        // The colon after the name is dropped so that it compares equal to a plain chip name.
        if (!t.module.empty() && t.module.back() == ':')
            t.module.pop_back();
        std::string hex;
        // The rest of the line is read as hex: "A0 0F" gives the bytes 160 and 15.
        while (l >> hex)
            t.bytes.push_back((uint8_t)strtoul(hex.c_str(), nullptr, 16));
        out.push_back(t);
    }
    return out;
}

// For chip A, the lines B, A, B, A give two lines and a stray count of 1. If the chip does not
// appear, the result is empty and the count is 0.
std::vector<TraceLine> chip_trace(const std::vector<TraceLine> &trace, const std::string &module, int *stray)
{
    std::vector<TraceLine> out;
    *stray = 0;
    for (const auto &t : trace) {
        if (t.module == module)
            out.push_back(t);
        else if (!out.empty())
            (*stray)++;
    }
    return out;
}

}  // namespace radio
