#include "capture/stills.h"

#include "capture/readback.h"
#include "capture/progress.h"
#include "core/player.h"

#include <stb_image_write.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Picture = std::vector<unsigned char>;  // RGB rows bottom-up, as GL reads them

std::string stillName(const std::string& dir, double t)
{
    char name[32];
    std::snprintf(name, sizeof name, "t%07.3f.png", t);
    return dir + "/" + name;
}

// Writes bottom-up RGB rows as a top-down PNG.
void writePng(const std::string& path, int w, int h, const unsigned char* rgb)
{
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), w, h, 3, rgb, w * 3)) {
        std::fprintf(stderr, "vorne-capture: cannot write '%s'\n", path.c_str());
        std::exit(1);
    }
    std::printf("wrote %s\n", path.c_str());
}

// The stills side by side, four to a row in the order requested, on a dark
// grey ground; rows bottom-up like the stills themselves.
void writeSheet(const std::string& path, const std::vector<Picture>& stills, int w, int h)
{
    const int columns = std::min<int>(4, stills.size()), gap = 4;
    const int rows = (static_cast<int>(stills.size()) + columns - 1) / columns;
    const int sheetW = columns * (w + gap) + gap, sheetH = rows * (h + gap) + gap;
    Picture sheet(static_cast<size_t>(sheetW) * sheetH * 3, 40);
    for (size_t i = 0; i < stills.size(); i++) {
        int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        int left = gap + column * (w + gap);
        int bottom = sheetH - (gap + row * (h + gap)) - h;  // the first row at the top
        for (int y = 0; y < h; y++)
            std::copy_n(&stills[i][static_cast<size_t>(y) * w * 3], w * 3,
                        &sheet[(static_cast<size_t>(bottom + y) * sheetW + left) * 3]);
    }
    writePng(path, sheetW, sheetH, sheet.data());
}

}  // namespace

int runStills(const Options& options)
{
    struct stat info;
    if (stat(options.out.c_str(), &info) != 0 && mkdir(options.out.c_str(), 0755) != 0)
        usageError("cannot create output directory '" + options.out + "'");
    std::vector<long> wanted;  // frame of each requested time
    for (double t : options.times) wanted.push_back(player::frameAt(t, options.fps));
    // The frames in the order they come in the show, each reached from the
    // one before by passing over the frames between.
    std::vector<size_t> order(wanted.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return wanted[a] < wanted[b]; });

    openShow(options.width, options.height, options.fps, options.supersample);
    Picture pixels(static_cast<size_t>(options.width) * options.height * 3);
    std::vector<Picture> stills(wanted.size());  // kept for the sheet
    startProgress(static_cast<long>(order.size()));
    for (size_t done = 0; done < order.size(); done++) {
        const size_t i = order[done];
        player::drawFrame(wanted[i]);
        readPixels(pixels.data());
        if (!options.sheet.empty()) stills[i] = pixels;
        writePng(stillName(options.out, options.times[i]), options.width, options.height, pixels.data());
        reportProgress(static_cast<long>(done + 1));
    }
    endProgress();
    if (!options.sheet.empty()) writeSheet(options.sheet, stills, options.width, options.height);
    return 0;
}
