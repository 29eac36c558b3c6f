/*
 * Walks the text line by line and joins the sounds it recognises with single spaces, so "Voice:
 * Playing mp3 #9\nbeep\n" gives "9 beep"; a last line without a newline counts too.
 */
#include "sound_log.h"

std::string SoundsPlayed(const std::string &out)
{
    std::string words;
    size_t pos = 0;
    const std::string tag = "Voice: Playing mp3 #";
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        std::string w;
        if (line.compare(0, tag.size(), tag) == 0)
            w = line.substr(tag.size());
        else if (line == "beep")
            w = "beep";
        else
            continue;
        words += (words.empty() ? "" : " ") + w;
    }
    return words;
}
