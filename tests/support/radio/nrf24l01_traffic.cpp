// nRF24L01 traffic for the radio kit. See nrf24l01_traffic.h.
#include "nrf24l01_traffic.h"

namespace radio {
namespace nrf {

// Filters recorded nRF24L01 transactions and spells out the byte sequences a test compares them
// with. The filters work on whole transactions whose first byte is the command, and the sequence
// builders return lists in the same form, so the two can be compared directly. The bank switch
// wraps the bank-1 table between its two activate commands.
std::vector<Bytes> payloads(const std::vector<Bytes> &traffic)
{
    std::vector<Bytes> out;
    for (const auto &b : traffic) {
        // A bare 0xA0 with no data is not counted as a payload.
        if (b.size() > 1 && b[0] == 0xA0)
            out.push_back(Bytes(b.begin() + 1, b.end()));
    }
    return out;
}

// Register 5 gives command 0x25. Multi-byte writes to the register are left out, because writes_of
// takes two-byte transactions.
Bytes reg_writes(const std::vector<Bytes> &traffic, uint8_t reg) { return writes_of(traffic, 0x20 | reg); }

Bytes channels(const std::vector<Bytes> &traffic) { return reg_writes(traffic, 0x05); }

int find(const std::vector<Bytes> &traffic, const Bytes &xfer, int from)
{
    // A negative from starts at 0; one past the end finds nothing and gives -1.
    for (size_t i = from < 0 ? 0 : (size_t)from; i < traffic.size(); i++) {
        if (traffic[i] == xfer)
            return (int)i;
    }
    return -1;
}

std::vector<Bytes> tx_mode() { return {{0x27, 0x70}, {0x20, 0x0E}}; }
std::vector<Bytes> rx_mode() { return {{0x27, 0x70}, {0x20, 0x0F}, {0x27, 0x70}, {0x20, 0x0F}}; }
std::vector<Bytes> off_mode() { return {{0x20, 0x08}}; }

std::vector<Bytes> reset_traffic() { return {{0xE1}, {0xE2}, {0xFF}, {0x07, 0xFF}, {0x20, 0x08}}; }

std::vector<Bytes> bank1(int set, int extras)
{
    struct Row {
        Bytes r3, r4, r5, r4_first;
    };
    // Registers 3 to 5 differ between sets. r4_first is r4 with bits 0x06 of its first byte set,
    // for example 0xD9 becomes 0xDF.
    static const Row rows[4] = {
        {{0x99, 0x00, 0x39, 0x21}, {0xD9, 0x96, 0x82, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, {0xDF, 0x96, 0x82, 0x1B}},
        {{0xF9, 0x00, 0x39, 0x21}, {0xC1, 0x96, 0x9A, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, {0xC7, 0x96, 0x9A, 0x1B}},
        {{0x99, 0x00, 0x39, 0x21}, {0xF9, 0x96, 0x82, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, {0xFF, 0x96, 0x82, 0x1B}},
        {{0x99, 0x00, 0x39, 0x41}, {0xD9, 0x96, 0x8A, 0xDB}, {0x24, 0x06, 0x0F, 0xB6}, {0xDF, 0x96, 0x8A, 0xDB}},
    };
    // set counts from 1 and is not checked, so it must be 1 to 4.
    const Row &r = rows[set - 1];
    auto reg = [](uint8_t n, const Bytes &v) {
        Bytes b(v.size() + 1);
        b[0] = (uint8_t)(0x20 | n);
        for (size_t i = 0; i < v.size(); i++)
            b[i + 1] = v[i];
        return b;
    };
    std::vector<Bytes> t = {
        reg(0, {0x40, 0x4B, 0x01, 0xE2}), reg(1, {0xC0, 0x4B, 0x00, 0x00}), reg(2, {0xD0, 0xFC, 0x8C, 0x02}),
        reg(3, r.r3), reg(4, r.r4), reg(5, r.r5),
    };
    for (uint8_t n = 6; n <= 11; n++) {
        // REGS_6_11 already includes register 8, so giving REG_8 as well does not write it twice.
        if ((extras & REGS_6_11) || (n == 8 && (extras & REG_8)))
            t.push_back(reg(n, {0, 0, 0, 0}));
    }
    t.push_back(reg(12, {0x00, 0x12, 0x73, 0x00}));
    t.push_back(reg(13, {0x46, 0xB4, 0x80, 0x00}));
    if (extras & REG_14)
        t.push_back(reg(14, {0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF}));
    // Register 4 is written twice more at the end, first with the 0x06 bits set and then back to
    // its normal value, so the order matters in a comparison.
    t.push_back(reg(4, r.r4_first));
    t.push_back(reg(4, r.r4));
    return t;
}

std::vector<Bytes> bank_switch(int set, int extras, uint8_t status)
{
    std::vector<Bytes> t = {{0x50, 0x53}, {0x07, 0xFF}};
    // With bit 7 clear the result is three transactions: activate, status read, activate.
    if (status & 0x80) {
        std::vector<Bytes> b = bank1(set, extras);
        t.insert(t.end(), b.begin(), b.end());
    }
    t.push_back({0x50, 0x53});
    return t;
}

}  // namespace nrf
}  // namespace radio
