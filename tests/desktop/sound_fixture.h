// Helpers for the music tests: small sound files written on the spot, the
// audio that SDL's disk driver writes, and libopenmpt's own offline
// rendering to compare it with. Audio is interleaved stereo float at
// 44100 frames per second throughout.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace sndtest {

const int rate = 44100;
const int blockFrames = 1024;  // the output's block: the most play can wait

// A path in the test's temporary directory, unique to this process.
std::string tempPath(const std::string& name);
void writeText(const std::string& path, const std::string& text);

// A one-channel XM module: a looped square-wave note that sounds without a
// break for 8 rows of 3 ticks at 125 BPM (0.48 s), then the song ends.
std::vector<char> tinyModule();
void writeBytes(const std::string& path, const std::vector<char>& bytes);

// Writes a 16-bit PCM WAV file of a two-tone signal and returns its samples
// as the file decoder reads them back (floats, interleaved, `channels` each).
std::vector<float> writeWav(const std::string& path, int fileRate, int channels, int frames);

// libopenmpt's rendering of a module file from its start, at most `frames`
// frames (fewer if the module ends first), clipped to the output's range.
std::vector<float> renderModule(const std::string& path, size_t frames);

// Index of the first frame from `from` on whose left or right sample is not
// zero, or the frame count if there is none.
size_t firstSound(const std::vector<float>& audio, size_t from = 0);
size_t frameCount(const std::vector<float>& audio);

// Largest difference between `frames` frames of `a` from frame `aFrom` and
// of `b` from frame `bFrom` (both must hold them).
float maxDifference(const std::vector<float>& a, size_t aFrom, const std::vector<float>& b,
                    size_t bFrom, size_t frames);

// Points SDL's disk audio driver at a fresh file: every block the output
// plays is appended to it. Must be made before FSOUND_Init.
class DiskCapture {
public:
    explicit DiskCapture(const std::string& name);
    ~DiskCapture();
    const std::string& path() const { return file; }
    size_t frames() const;                 // written so far
    std::vector<float> read() const;       // everything written so far
    // Waits (polling, up to 30 s) until at least `count` frames are written;
    // returns the number written.
    size_t waitForFrames(size_t count) const;
    // Waits (polling closely, up to 10 s) for the first frame at or after
    // `from` that is not silent; returns its index, or the frame count.
    size_t waitForSound(size_t from) const;

private:
    std::string file;
};

}  // namespace sndtest
