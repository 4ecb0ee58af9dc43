// The sound library behind the show's music: tracker modules (FMUSIC_) and
// sampled streams (FSOUND_Stream_) mixed into one stereo output that plays in
// the background on the audio device's own thread.
//
// Every call is made from one thread. Nothing is printed and no call fails
// loudly: without an output device everything works in silence, and a file
// that cannot be read gives a null handle that every call accepts and that
// plays nothing.
#pragma once
#include <vector>

// Opaque handles; the library owns what they point to until they are freed.
struct FMUSIC_MODULE;
struct FSOUND_STREAM;

// Opens the output: `mixrate` frames per second, stereo, 32-bit float
// samples, blocks of about 1024 frames. The channel count and flags are
// accepted and not used: every loaded module and stream has a voice of its
// own. Returns false if no output device could be opened; the library is
// usable all the same and plays silence. A second call does nothing.
bool FSOUND_Init(int mixrate, int maxsoftwarechannels, unsigned int flags);

// Stops everything and shuts the output down. Handles stay valid (and
// silent) until they are freed or closed.
void FSOUND_Close();

// Reads the whole module file (any format the module decoder knows) and
// returns a handle that is not playing yet, or null if the file is missing,
// unreadable or no module.
FMUSIC_MODULE* FMUSIC_LoadSong(const char* name);

// Starts the module from its beginning on the next block of output and
// returns at once. It plays once; after its end the output is silent.
bool FMUSIC_PlaySong(FMUSIC_MODULE* mod);

// Stops the module and releases it. Accepts null.
bool FMUSIC_FreeSong(FMUSIC_MODULE* mod);

// Decodes the module file `name` offline into `out`, sample for sample as
// playback at `mixrate` decodes it: `count` stereo frames (interleaved
// floats) from frame `first` of the module on, silence past its end.
// Needs no output. Returns false if the file is missing, unreadable or no
// module.
bool FMUSIC_RenderSong(const char* name, int mixrate, long first, long count, std::vector<float>& out);

// Pauses or resumes the module from the next block of output on: while
// paused it adds nothing and its position stands still. Returns false for
// null.
bool FMUSIC_SetPaused(FMUSIC_MODULE* mod, bool paused);

// Seconds of the module mixed so far, from its start: the time in the song
// of the next block to be mixed. 0 for null.
double FMUSIC_GetPosition(FMUSIC_MODULE* mod);

// Moves the module to `seconds` from its start (0 for less), heard from the
// next block after the call returns. The position is then `seconds` to the
// output frame: the decoder jumps to the row at or before that time,
// rebuilding the notes that sound there, and decodes on to the frame. Only
// the time is exact: until the notes sounding across the jump have ended
// (up to about half a second in the show's music), what is heard may differ
// from what playing from the start gives there. The same time always gives
// the same samples, whatever the module played or was sought to before. The
// jump is prepared while the music plays on, so the output never waits for
// it. A module that had been started plays on from there (also after its
// end), unless paused. Returns false for null.
bool FMUSIC_SetPosition(FMUSIC_MODULE* mod, double seconds);

// Opens a sampled sound file (WAV, FLAC, Ogg Vorbis, MP3, ... as the file
// decoder reads them) for playback from disk in blocks. The mode flags are
// accepted and not used; the whole file is played (offset and length are
// not used either). Returns null if the file cannot be opened or decoded.
FSOUND_STREAM* FSOUND_Stream_Open(const char* name, unsigned int mode, int offset, int length);

// Starts the stream from its beginning, converted to the output's rate and
// to stereo. The channel argument is not used. Returns the stream's voice
// number, or -1 for a null stream.
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);

// Stops the stream; it can be played again. Accepts null.
bool FSOUND_Stream_Stop(FSOUND_STREAM* stream);

// Stops the stream, closes its file and releases it. Accepts null.
bool FSOUND_Stream_Close(FSOUND_STREAM* stream);
