// The browser's music: the soundtrack the page plays stands for the module.
#pragma once

// Where the next SND_Play starts the soundtrack, seconds from its start, for
// a show that starts part way in.
void setMusicStart(double seconds);
