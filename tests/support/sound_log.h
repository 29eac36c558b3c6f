#pragma once
// What the sound modules printed, read back as what was heard.
#include <string>

// The sound numbers the voice player played ("9 21 149", from its
// "Voice: Playing mp3 #N" lines) and "beep" for each buzzer tune, in the order
// they happened; every other line is passed over.
std::string SoundsPlayed(const std::string &out);
