// Progress of a long render on standard error: a bar redrawn in place on a
// terminal (frames done, frames per second, time left), otherwise one line
// for every tenth of the work.
#pragma once

void startProgress(long total);
void reportProgress(long done);
void endProgress();
