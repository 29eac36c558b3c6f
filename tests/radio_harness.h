#pragma once
// Protocol test bench: a scripted RF bus and a recording protocol timer in
// place of the platform's SPI and clock units. Include it from exactly one
// source file of a test program.
//
// The bus records every transaction (chip select to release) with the bytes
// sent, and answers like the desktop chip (each byte echoed, so a read gives
// the 0 it exchanged) unless the test queued answers for a register: the
// bytes after an address byte A (read, bit 7 clear) come from replies[A].
// The timer keeps what CLOCK_StartTimer was given, so a test calls the
// protocol's callback directly and records every returned delay.
#include <stdint.h>
#include <string.h>
#include <deque>
#include <map>
#include <vector>
#include "config/tx_record.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/spi.h"

namespace radio {

struct Xfer {
    int module;                    // TxModule index, SPI_NO_MODULE outside a select
    std::vector<uint8_t> bytes;
};

struct Bench {
    std::vector<Xfer> xfers;
    std::map<uint8_t, std::deque<uint8_t>> replies;
    int selected = SPI_NO_MODULE;
    int in_xfer = 0;
    uint8_t address = 0;
    uint32_t now_ms = 1000;
    uint16_t (*timer_cb)(void) = nullptr;
    unsigned first_delay = 0;
    int timer_armed = 0;
    int timer_starts = 0;
    int cyrf_reset_result = 1;
    int cyrf_resets = 0;
    int switch_result = 1;
    std::vector<std::pair<unsigned, unsigned>> switch_calls;

    void reset()
    {
        *this = Bench();
    }
    // Calls the stored callback once; the transactions it made are appended.
    uint16_t call() { return timer_cb(); }
    std::vector<Xfer> take()
    {
        std::vector<Xfer> out;
        out.swap(xfers);
        return out;
    }
};

inline Bench bench;

// A cleared transmitter record with only the CYRF6936 fitted (a nonzero port
// marks a module as fitted; the chip select pin is a test value).
inline void fit_cyrf6936_only()
{
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
    Transmitter.module_enable[CYRF6936].pin = 0x1000;
}

}  // namespace radio

// ------------------------------------------------------------------ bus
SPI_TraceSink_t SPI_TraceSink;

void SPI_TraceSelect(int module)
{
    radio::bench.selected = module;
    radio::bench.in_xfer = 0;
}

void SPI_TraceRelease(int)
{
    radio::bench.selected = SPI_NO_MODULE;
    radio::bench.in_xfer = 0;
}

uint8_t PROTOSPI_xfer(uint8_t byte)
{
    auto &b = radio::bench;
    if (b.selected == SPI_NO_MODULE || !b.in_xfer) {
        b.xfers.push_back({b.selected, {}});
        b.in_xfer = b.selected != SPI_NO_MODULE;
        b.address = byte;
        b.xfers.back().bytes.push_back(byte);
        return byte;
    }
    b.xfers.back().bytes.push_back(byte);
    if (!(b.address & 0x80)) {
        auto it = b.replies.find(b.address & 0x7F);
        if (it != b.replies.end() && !it->second.empty()) {
            uint8_t r = it->second.front();
            it->second.pop_front();
            return r;
        }
    }
    return byte;
}

void SPI_ProtoInit(void) {}
uint8_t PROTOSPI_read3wire(void) { return 0; }
int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low)
{
    radio::bench.switch_calls.push_back({csn_high, csn_low});
    return radio::bench.switch_result;
}
int SPI_ProtoGetPinConfig(int, int) { return 0; }
void SPI_AVRProgramInit(void) {}
int CYRF_Reset(void)
{
    radio::bench.cyrf_resets++;
    return radio::bench.cyrf_reset_result;
}
int A7105_Reset(void) { return 1; }
int CC2500_Reset(void) { return 1; }
void MCU_InitModules(void) {}
int MCU_SetPin(struct mcu_pin *, const char *) { return 0; }

// ---------------------------------------------------------------- clock
volatile uint8_t priority_ready;
void CLOCK_Init(void) {}
void CLOCK_Stop(void) {}
uint32_t CLOCK_getms(void) { return radio::bench.now_ms; }
void CLOCK_SetMsecCallback(int, uint32_t) {}
void CLOCK_ClearMsecCallback(int) {}
void CLOCK_StartTimer(unsigned us, uint16_t (*cb)(void))
{
    radio::bench.timer_cb = cb;
    radio::bench.first_delay = us;
    radio::bench.timer_armed = 1;
    radio::bench.timer_starts++;
}
void CLOCK_StopTimer(void) { radio::bench.timer_armed = 0; }
void CLOCK_StartWatchdog(void) {}
void CLOCK_ResetWatchdog(void) {}
void ALARMhandler(void) {}
void PWR_Sleep(void) {}
void CLOCK_WaitTick(void) { radio::bench.now_ms++; }
void CLOCK_WaitMs(uint32_t msec) { radio::bench.now_ms += msec; }
void RTC_Init(void) {}
void RTC_SetValue(uint32_t) {}
uint32_t RTC_GetValue(void) { return 0; }
