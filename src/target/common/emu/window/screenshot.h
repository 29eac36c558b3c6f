#pragma once

// The screenshot key: the LCD image as PNG files, at its own 128x64 size and
// magnified four times, in "screenshots" beside the data directory.

// Remembers where the data directory is (call before it is entered).
void SCREENSHOT_Init(void);
// Writes both files with a time-stamped name and prints their paths; one
// line naming the file when it cannot. 1 on success.
int SCREENSHOT_Take(void);
