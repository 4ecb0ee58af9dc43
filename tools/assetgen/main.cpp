// assetgen OUTDIR: draws every image, builds every mesh and composes the
// music of the demo, and writes them into OUTDIR. Every run writes the same
// bytes. A show the music cannot follow (an entry whose function no scene
// or fade trigger declares) stops it before anything is written.
#include "assets.h"
#include "cues.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: assetgen OUTDIR\n");
        return 2;
    }
    assetgen::showCues();  // ends the run with a message if the music cannot follow the show
    const std::string outdir = argv[1];
    for (const assetgen::AssetFile& file : assetgen::assetFiles()) {
        const std::string path = outdir + "/" + file.fileName;
        const std::vector<uint8_t> bytes = file.bytes();
        if (!assetgen::writeFile(path, bytes)) return 1;
        std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
        std::fflush(stdout);
    }
    return 0;
}
