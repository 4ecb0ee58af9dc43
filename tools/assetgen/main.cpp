// assetgen OUTDIR: draws every image, builds every mesh and composes the
// music of the demo, and writes them into OUTDIR. Every run writes the same
// bytes.
#include "model3ds.h"
#include "music.h"
#include "textures.h"
#include "tga_writer.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: assetgen OUTDIR\n");
        return 2;
    }
    const std::string outdir = argv[1];

    for (const assetgen::TextureAsset& t : assetgen::textureAssets()) {
        const assetgen::Image image = t.make();
        const std::string path = outdir + "/" + t.fileName;
        if (!assetgen::writeFile(path, assetgen::encodeTGA(image))) return 1;
        std::printf("%s: %dx%d, %d bits\n", path.c_str(), image.width, image.height, image.alpha ? 32 : 24);
        std::fflush(stdout);
    }
    for (const assetgen::ModelAsset& m : assetgen::modelAssets()) {
        const std::string path = outdir + "/" + m.fileName;
        if (!assetgen::writeFile(path, assetgen::encode3DS(m.objects))) return 1;
        for (const assetgen::MeshObject& o : m.objects)
            std::printf("%s: object \"%s\", %zu vertices, %zu faces\n", path.c_str(), o.name.c_str(),
                        o.positions.size(), o.faces.size());
        std::fflush(stdout);
    }
    const std::string music = outdir + "/music.xm";
    if (!writeMusic(music)) return 1;
    std::printf("%s\n", music.c_str());
    return 0;
}
