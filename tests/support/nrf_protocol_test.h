#pragma once
// The nRF24L01 protocol suites' common ground: a fixture that fits the chip,
// loads a cleared model of the protocol and captures standard output, and a
// headless run of a model the test writes, reduced to the chip's payloads.
//
//   class Assan : public NrfProtocolTest {
//   protected:
//       Assan() : NrfProtocolTest(PROTOCOL_ASSAN, ASSAN_Cmds, 8) {}
//   };
//   TEST_F(Assan, ...) { start(123); auto t = run(3); ... }
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "radio/radio_kit.h"
#include "radio/nrf24l01_traffic.h"
#include "headless_model.h"
#include "protocol/protocol.h"

class NrfProtocolTest : public ::testing::Test {
protected:
    NrfProtocolTest(Protocols protocol, ProtoCmdFn cmds, uint8_t num_channels)
        : protocol_(protocol), cmds_(cmds), num_channels_(num_channels) {}
    void SetUp() override;
    void TearDown() override;
    // What went to standard output since the last call.
    std::string printed();
    // Starts with fixed_id by cmd; setup keeps the start's traffic. The timer
    // must be armed afterwards.
    void start(uint32_t fixed_id, ProtoCmds cmd = PROTOCMD_INIT);
    // The start most suites check: fixed_id, the traffic so far dropped, cmd,
    // the timer armed with first_delay. The start's traffic stays in the kit
    // for the test to take.
    void begin(uint32_t fixed_id, ProtoCmds cmd, unsigned first_delay);
    // n callback calls: the traffic, and their delays appended to *delays.
    std::vector<radio::Bytes> run(int n, std::vector<unsigned> *delays = nullptr);
    // The payload writes of n calls.
    std::vector<radio::Bytes> sent(int n, std::vector<unsigned> *delays = nullptr)
    {
        return radio::nrf::payloads(run(n, delays));
    }
    uintptr_t cmd(ProtoCmds c) { return cmds_(c); }

    std::vector<radio::Bytes> setup;

private:
    Protocols protocol_;
    ProtoCmdFn cmds_;
    uint8_t num_channels_;
};

// A payload write seen in a headless trace.
struct TimedPayload {
    unsigned ms;
    radio::Bytes bytes;
};

struct NrfHeadless {
    HeadlessRun run;
    std::vector<std::vector<int32_t>> channels;   // every `channels` line
    std::vector<radio::TraceLine> trace;          // the nRF24L01's lines
    std::vector<TimedPayload> payloads;           // its payload writes
    int stray = 0;                                // other chips after the module check
};

// The model with the stick script: one second, `channels`, elevator and
// aileron steps, 100 ms, `channels`, 20 ms.
NrfHeadless RunNrfModel(const std::string &model_ini);
// A model file: protocol, channel count, "tx_power=150mW", the options (lines
// "Key=Value"), and one mixer per stick onto channels 1-4 in the channel
// order given ("AETR" or "TAER").
std::string NrfModelIni(const std::string &protocol, int num_channels, const std::string &order,
                        const std::vector<std::string> &options = {});
