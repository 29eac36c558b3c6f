// Every row of the protocol table, one test each: with every module fitted,
// the protocol loads, starts, puts at least one packet on its chip (or one
// PPM pulse train or USB report), and stops. A row still marked NOT_BUILT in
// protocol/protocol_list.h is skipped, saying so, until its protocol is in.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "radio/radio_kit.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "telemetry.h"

using radio::Bytes;

namespace {

// The module of each id, as the table's module column gives it.
int module_of(int id)
{
    if (id >= (int)PROTOCOL_VUZE && id <= (int)PROTOCOL_J6PRO)
        return CYRF6936;
    if (id >= (int)PROTOCOL_FLYSKY && id <= (int)PROTOCOL_JOYSWAY)
        return A7105;
    if (id >= (int)PROTOCOL_FRSKY2WAY && id <= (int)PROTOCOL_SFHSS)
        return CC2500;
    if (id >= (int)PROTOCOL_V202 && id <= (int)PROTOCOL_DM002)
        return NRF24L01;
    return TX_MODULE_LAST;
}

// A packet handed to the chip: its transmit buffer or FIFO written with at
// least two bytes.
bool is_packet(int module, const Bytes &b)
{
    switch (module) {
    case CYRF6936: return b.size() >= 3 && b[0] == 0xA0;                    // TX buffer
    case A7105: return b.size() >= 4 && b[0] == 0xE0 && b[1] == 0x05;       // FIFO after the pointer reset
    case CC2500: return b.size() >= 3 && b[0] == 0x7F;                      // TX FIFO burst
    case NRF24L01: return b.size() >= 3 && b[0] == 0xA0;                    // TX payload
    }
    return false;
}

#define MAX_CALLS 20000        // callbacks allowed before the first packet
#define MAX_VIRTUAL_MS 60000

class ProtocolTable : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        radio::reset();
        memset(&Transmitter, 0, sizeof(Transmitter));
        for (int m = CYRF6936; m <= NRF24L01; m++)
            radio::fit_module(m);
        Transmitter.module_poweramp = 0x0F;
        clear_model(1);
        MIXER_Init();
        TELEMETRY_Init();
        PROTOCOL_SetBindState(0);
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        std::string out = testing::internal::GetCapturedStdout();
        if (HasFailure())
            fprintf(stderr, "%s\n", out.substr(0, 3000).c_str());
    }
};

TEST_P(ProtocolTable, LoadsStartsSendsAndStopsWithItsModuleFitted)
{
    const int id = GetParam();
    if (!PROTOCOL_HasModule(id))
        GTEST_SKIP() << ProtocolNames[id] << " is not built on this branch (NOT_BUILT in protocol_list.h)";
    Model.protocol = (Protocols)id;
    PROTOCOL_Load(1);
    Model.num_channels = (uint8_t)PROTOCOL_DefaultNumChannels();
    Model.fixed_id = 123456;
    Model.tx_power = TXPOWER_10mW;
    PROTOCOL_Init(1);
    ASSERT_EQ(PROTOCOL_State() & PROTOSTATE_STARTED, PROTOSTATE_STARTED);
    ASSERT_TRUE(radio::timer_armed()) << "the start armed no timer";
    radio::advance_ms(radio::first_delay() / 1000);

    // The RF test keys the chip of its "Radio" option: 0, the CYRF6936.
    const int module = id == PROTOCOL_TESTRF ? CYRF6936 : module_of(id);
    int packets = 0, calls = 0;
    uint64_t elapsed_us = 0;
    uint32_t elapsed_ms = 0;
    std::string out;
    while (packets == 0 && calls < MAX_CALLS && elapsed_ms < MAX_VIRTUAL_MS) {
        unsigned d = radio::call_once();
        calls++;
        // the clock runs on with the protocol (a 0 is called again on the next tick)
        elapsed_us += d ? d : 1000;
        radio::advance_ms((uint32_t)(elapsed_us / 1000) - elapsed_ms);
        elapsed_ms = (uint32_t)(elapsed_us / 1000);
        for (const Bytes &b : radio::bytes_of(radio::take()))
            packets += is_packet(module, b);
        if (module == TX_MODULE_LAST) {
            out += testing::internal::GetCapturedStdout();
            testing::internal::CaptureStdout();
            packets += out.find("PPM: ") != std::string::npos || out.find("HID:") != std::string::npos;
        }
    }
    EXPECT_GT(packets, 0) << "no packet within " << calls << " calls";

    PROTOCOL_DeInit();
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(PROTOCOL_State(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ids, ProtocolTable, ::testing::Range(1, (int)PROTOCOL_COUNT),
    [](const ::testing::TestParamInfo<int> &i) {
        std::string name = std::to_string(i.param) + "_";
        for (const char *c = ProtocolNames[i.param]; *c; c++)
            name += isalnum((unsigned char)*c) ? *c : '_';
        return name;
    });

}  // namespace
