// See nrf_protocol_test.h.
#include "nrf_protocol_test.h"

#include <stdio.h>
#include <string.h>
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "radio/handset_trace.h"

// The order matters: the model's fields are set after clear_model so that clearing cannot undo
// them, and before PROTOCOL_Load so that they are in place for it. Capture begins last, leaving
// the output of the preparation out of what printed returns.
void NrfProtocolTest::SetUp()
{
    radio::reset();
    memset(&Transmitter, 0, sizeof(Transmitter));
    radio::fit_module(NRF24L01);
    clear_model(1);
    Model.protocol = protocol_;
    Model.num_channels = num_channels_;
    Model.tx_power = TXPOWER_10mW;
    PROTOCOL_Load(1);
    MIXER_Init();
    PROTOCOL_SetBindState(0);
    testing::internal::CaptureStdout();
}

void NrfProtocolTest::TearDown()
{
    // Sent while the capture still runs, so anything the shutdown prints is shown only if the test
    // failed.
    cmds_(PROTOCMD_DEINIT);
    // A failure's message went into the capture too: show it.
    std::string out = testing::internal::GetCapturedStdout();
    if (HasFailure())
        fputs(out.c_str(), stdout);
}

std::string NrfProtocolTest::printed()
{
    // Reading the capture also ends it, so a new one is started at once; TearDown relies on one
    // being active.
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    return out;
}

void NrfProtocolTest::start(uint32_t fixed_id, ProtoCmds c)
{
    Model.fixed_id = fixed_id;
    // Drops earlier traffic, so setup holds only what this command caused.
    radio::take();
    cmds_(c);
    setup = radio::bytes_of(radio::take());
    ASSERT_TRUE(radio::timer_armed());
}

void NrfProtocolTest::begin(uint32_t fixed_id, ProtoCmds c, unsigned first_delay)
{
    // Set before the command is sent, so the protocol's start can already use it.
    Model.fixed_id = fixed_id;
    radio::take();
    cmds_(c);
    ASSERT_TRUE(radio::timer_armed());
    ASSERT_EQ(radio::first_delay(), first_delay);
}

std::vector<radio::Bytes> NrfProtocolTest::run(int n, std::vector<unsigned> *delays)
{
    // Discards traffic still waiting, such as that left by begin, so the result covers these n
    // calls alone. Delays are appended, so several runs can build up one list.
    radio::take();
    std::vector<unsigned> d = radio::call(n);
    if (delays)
        delays->insert(delays->end(), d.begin(), d.end());
    return radio::bytes_of(radio::take());
}

NrfHeadless RunNrfModel(const std::string &model_ini)
{
    NrfHeadless h;
    h.run = RunModelHeadless(model_ini, "trace-spi trace.txt\n"
                                        "wait 1000\n"
                                        "channels\n"
                                        "key q 3\n"
                                        "key r 2\n"
                                        "wait 100\n"
                                        "channels\n"
                                        "wait 20\n");
    // The script asks for channels twice, so the first entry is the state before the keys and the
    // second the state after them.
    for (const std::string &l : LinesStartingWith(h.run.out, "CH1="))
        h.channels.push_back(ParseChannels(l));
    h.trace = radio::run_trace(h.run, "NRF24l01", &h.stray);
    for (const auto &t : h.trace) {
        // 0xA0 is the nRF24L01's write-payload command. It is stripped from the stored bytes, and
        // a command without data is skipped.
        if (t.bytes.size() > 1 && t.bytes[0] == 0xA0)
            h.payloads.push_back({t.ms, radio::Bytes(t.bytes.begin() + 1, t.bytes.end())});
    }
    return h;
}

std::string NrfModelIni(const std::string &protocol, int num_channels, const std::string &order,
                        const std::vector<std::string> &options)
{
    // The name and mixermode lines have to precede [radio], since an INI key belongs to the
    // section header above it.
    std::string m = "name=" + protocol + " test\n"
                    "mixermode=Advanced\n"
                    "[radio]\n"
                    "protocol=" + protocol + "\n"
                    "num_channels=" + std::to_string(num_channels) + "\n"
                    "tx_power=150mW\n";
    if (!options.empty()) {
        m += "\n[protocol_opts]\n";
        for (const std::string &o : options)
            m += o + "\n";
    }
    m += "\n";
    for (size_t i = 0; i < order.size(); i++) {
        // For "TAER" the sources are THR, AIL, ELE and RUD on Ch1 to Ch4. Any letter other than A,
        // E or T is taken as RUD.
        const char *src = order[i] == 'A' ? "AIL" : order[i] == 'E' ? "ELE" : order[i] == 'T' ? "THR" : "RUD";
        m += std::string("[mixer]\nsrc=") + src + "\ndest=Ch" + std::to_string(i + 1) + "\n";
    }
    return m;
}
