#include "capture/soundtrack.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <fstream>
#include <iterator>

bool renderSoundtrack(const std::string& path, long first, long count, std::vector<float>& out,
                      std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || data.empty()) {
        error = "cannot read the music '" + path + "'";
        return false;
    }
    openmpt_module* mod = openmpt_module_create_from_memory2(
        data.data(), data.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
        error = "cannot decode the music '" + path + "'";
        return false;
    }
    openmpt_module_set_repeat_count(mod, 0);
    out.assign(static_cast<size_t>(count) * 2, 0.0f);
    // Rendered from the start and cut, rather than sought: a module's
    // position is only exact when it is played up to it.
    std::vector<float> piece(4096 * 2);
    long done = 0;  // frames rendered from the start
    while (done < first + count) {
        size_t want = static_cast<size_t>(std::min<long>(4096, first + count - done));
        size_t got = openmpt_module_read_interleaved_float_stereo(mod, soundtrackRate, want, piece.data());
        if (got == 0) break;
        for (size_t i = 0; i < got; i++) {
            long frame = done + static_cast<long>(i);
            if (frame < first) continue;
            out[(frame - first) * 2] = piece[i * 2];
            out[(frame - first) * 2 + 1] = piece[i * 2 + 1];
        }
        done += static_cast<long>(got);
    }
    openmpt_module_destroy(mod);
    return true;
}
