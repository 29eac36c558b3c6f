#pragma once
// The nRF24L01 side of the radio kit: splitting recorded traffic into the
// chip's commands, and the traffic of the driver's fixed sequences written
// out from the chip's command set (not through the driver). See radio_kit.h.
#include <stdint.h>
#include <vector>
#include "radio_kit.h"

namespace radio {
namespace nrf {

// Payload writes (0xA0 and its bytes), in order, whatever their length.
std::vector<Bytes> payloads(const std::vector<Bytes> &traffic);
// Data of the single-byte writes to register reg (0x20 | reg), in order.
Bytes reg_writes(const std::vector<Bytes> &traffic, uint8_t reg);
// RF_CH writes: the channels used, in order.
Bytes channels(const std::vector<Bytes> &traffic);
// The index of the first transaction equal to xfer, or -1.
int find(const std::vector<Bytes> &traffic, const Bytes &xfer, int from = 0);

// Mode switches: STATUS <- 0x70 and CONFIG <- 0x0E; twice STATUS <- 0x70 and
// CONFIG <- 0x0F; CONFIG <- 0x08 (chip enable goes through the switch, not
// the bus).
std::vector<Bytes> tx_mode();
std::vector<Bytes> rx_mode();
std::vector<Bytes> off_mode();
// The reset: flush TX, flush RX, NOP, STATUS read, power down.
std::vector<Bytes> reset_traffic();

// BK2421 bank-1 sets 1-4 of the chip's set-up table, with the optional
// registers (6-11, 8 alone, 14) as flags.
enum { REGS_6_11 = 1, REG_8 = 2, REG_14 = 4 };
std::vector<Bytes> bank1(int set, int extras);
// The bank switch on a chip whose STATUS reads `status` (0xFF on the desktop):
// activate 0x53, the STATUS read, bank 1 when bit 7 is set, activate 0x53.
std::vector<Bytes> bank_switch(int set, int extras, uint8_t status = 0xFF);

}  // namespace nrf
}  // namespace radio
