#include "assets.h"

#include "model3ds.h"
#include "music.h"
#include "textures.h"

#include <cstdio>

namespace assetgen {

const std::vector<AssetFile>& assetFiles()
{
    static const std::vector<AssetFile> files = [] {
        std::vector<AssetFile> list;
        for (const TextureAsset& t : textureAssets())
            list.push_back({t.fileName, [make = t.make] { return encodeTGA(make()); }});
        for (const ModelAsset& m : modelAssets())
            list.push_back({m.fileName, [objects = m.objects] { return encode3DS(objects); }});
        list.push_back({"music.xm", encodeMusic});
        return list;
    }();
    return files;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::printf("assetgen: cannot create '%s'\n", path.c_str());
        return false;
    }
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
    const bool ok = (std::fclose(f) == 0) && written == bytes.size();
    if (!ok) std::printf("assetgen: cannot write '%s'\n", path.c_str());
    return ok;
}

}  // namespace assetgen
