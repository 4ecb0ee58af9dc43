// vorne-soundtrack MODULE OUT.wav: the show's music rendered offline exactly
// as the demo plays it (musicRate frames a second, stereo), from its start
// to a second past the show's end, as a 32-bit float WAV file. The browser
// build encodes it for the page.
#include "core/show.h"
#include "core/sound.h"
#include "options/option_values.h"

#include <sndfile.h>

#include <cstdio>
#include <vector>

namespace {

const char* usage =
    "usage: vorne-soundtrack MODULE OUT.wav\n"
    "       renders the music MODULE (data/music.xm) as the show plays it into OUT.wav (32-bit float, stereo)\n";

const OptionValues values("vorne-soundtrack", usage);

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) values.answerHelp(argv[i]);
    if (argc != 3) values.usageError("expected a module and a WAV file to write");
    const long frames = static_cast<long>((showLength + 1.0f) * musicRate);
    std::vector<float> samples;
    if (!SND_Render(argv[1], 0, frames, samples)) {
        std::fprintf(stderr, "vorne-soundtrack: cannot read the music '%s'\n", argv[1]);
        return 1;
    }
    SF_INFO info = {};
    info.samplerate = musicRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(argv[2], SFM_WRITE, &info);
    if (!out) {
        std::fprintf(stderr, "vorne-soundtrack: cannot write '%s': %s\n", argv[2], sf_strerror(nullptr));
        return 1;
    }
    sf_count_t written = sf_writef_float(out, samples.data(), frames);
    sf_close(out);
    if (written != frames) {
        std::fprintf(stderr, "vorne-soundtrack: '%s' was cut short\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
