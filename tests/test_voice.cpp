// The voice map "media/voice.ini".
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "config/tx_record.h"
#include "config/voice.h"
#include "scratch_dir.h"

namespace {

class VoiceMapFile : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override
    {
        // The parser opens its file by a relative path, so each test works inside a scratch folder
        // of its own.
        ASSERT_TRUE(dir.Enter("ostrevane_voice_", {"media"}));
        clear_transmitter();
        // Any value but AUDIO_NONE would do: a failed parse shows as the change to AUDIO_NONE.
        Transmitter.audio_player = AUDIO_AUDIOFX;
    }
    void TearDown() override { ASSERT_TRUE(dir.Leave()); }
    std::string Parse(const std::string &text)
    {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the parser reads it.
        std::ofstream("media/voice.ini") << text;
        testing::internal::CaptureStdout();
        CONFIG_VoiceParse();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(VoiceMapFile, GlobalKeysFillTheirSlots)
{
    EXPECT_EQ(Parse("[global]\n7=batt,300\n0=start,1500\n199=last,20\n150=hours\n"), "");
    EXPECT_EQ(voice_map[7].id, 7);
    EXPECT_EQ(voice_map[7].duration, 300);
    EXPECT_EQ(voice_map[0].duration, 1500);
    EXPECT_EQ(voice_map[199].duration, 20);
    EXPECT_EQ(voice_map[150].duration, 0);   // no second field
    // Slots 0 to 199 belong to the global section and count as entries even when empty.
    EXPECT_EQ(voice_map_entries, 200);
    EXPECT_EQ(Transmitter.audio_player, AUDIO_AUDIOFX);
}

TEST_F(VoiceMapFile, CustomEntriesFollowEachOtherFrom200)
{
    // Custom entries take slots in file order and keep their own number as id, whether it is above
    // or below 200.
    Parse("[custom]\n500=one,100\n12=two,200\n300=three,300\n250=hello\n");
    EXPECT_EQ(voice_map[200].id, 500);
    EXPECT_EQ(voice_map[201].id, 12);
    EXPECT_EQ(voice_map[202].id, 300);
    EXPECT_EQ(voice_map[202].duration, 300);
    EXPECT_EQ(voice_map[203].id, 250);
    EXPECT_EQ(voice_map[203].duration, 0);
    EXPECT_EQ(voice_map_entries, 204);
}

TEST_F(VoiceMapFile, BadLinesSwitchThePlayerOffButKeepTheRest)
{
    // 007 is refused although 7 is a valid key, and 200 lies past the last global slot. The
    // message names only the first bad line.
    std::string out = Parse("[global]\n007=x,300\n8=y,400\n200=z,5\n");
    EXPECT_EQ(out, "Unknown entry in voice.ini: x,300\nUnknown entry in voice.ini: z,5\n"
                   "Failed to parse voice.ini\nLine 2: 007=x,300\n");
    EXPECT_EQ(voice_map[7].duration, 0);
    EXPECT_EQ(voice_map[8].duration, 400);
    EXPECT_EQ(Transmitter.audio_player, AUDIO_NONE);
}

TEST_F(VoiceMapFile, MissingFileSwitchesThePlayerOff)
{
    testing::internal::CaptureStdout();
    CONFIG_VoiceParse();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to parse voice.ini\n");
    EXPECT_EQ(Transmitter.audio_player, AUDIO_NONE);
}

TEST_F(VoiceMapFile, MapStopsAtItsLastSlot)
{
    std::string text = "[custom]\n";
    // 200 custom slots are free, so i = 199 (id 1199, duration 200) fills slot 399 and ids 1200 to
    // 1204 find no room.
    for (int i = 0; i < 205; i++)
        text += std::to_string(1000 + i) + "=r," + std::to_string(i + 1) + "\n";
    std::string out = Parse(text);
    EXPECT_EQ(voice_map_entries, MAX_VOICEMAP_ENTRIES);
    EXPECT_EQ(voice_map[399].id, 1199);
    EXPECT_EQ(voice_map[399].duration, 200);
    EXPECT_NE(out.find("Voice map full (max = 400), ignoring: 1200\n"), std::string::npos);
    EXPECT_EQ(Transmitter.audio_player, AUDIO_AUDIOFX);
}

TEST_F(VoiceMapFile, HostileValuesStayInTheMap)
{
    std::string text = "[global]\n5=" + std::string(10000, 'a') + ",77\n6=a," + std::string(300, '9') +
                       "\n[custom]\n-5=x,1\n99999999999999999999=y,2\n";
    Parse(text);
    EXPECT_EQ(voice_map[5].duration, 0);     // the value is cut before its second field
    // Ids are 16 bits wide, so -5 is stored as 65531.
    EXPECT_EQ(voice_map[200].id, (uint16_t)-5);
    EXPECT_EQ(voice_map_entries, 202);
    mkdir("media/voice.ini.d", 0755);
    unlink("media/voice.ini");
    // A folder now stands where the file was; unlink had to come first, as mkdir fails on an
    // existing name. The parse drops the two custom entries and leaves the 200 global slots.
    mkdir("media/voice.ini", 0755);
    testing::internal::CaptureStdout();
    CONFIG_VoiceParse();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(voice_map_entries, 200);
}

}  // namespace
