#include "assets/material.h"

#include "assets/render_state.h"
#include "base/gl.h"

#include <string>

namespace SR {

Material* createMaterial(Bitmap* first, Bitmap* second, unsigned blendMode)
{
    Material* material = new Material;
    if (first)
        material->texture0 = uploadTexture(first->data, first->width, first->height, first->bpp, 0);
    if (second)
        material->texture1 =
            uploadTexture(second->data, second->width, second->height, second->bpp, 0);
    material->blendMode = blendMode;
    return material;
}

}  // namespace SR

// With no texture at all, whatever was bound before stays bound.
void Material::enable()
{
    if (texture1 != 0) SR::setTexture(1, texture1);
    if (texture0 != 0) SR::setTexture(0, texture0);
    if (blendMode != 0) {
        glEnable(GL_BLEND);
        if (blendMode == 1) glBlendFunc(GL_ONE, GL_ONE);
    }
    if (sphereMap == 1) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    }
}

// The blend function, the bound texture and 2D texturing are left as they are.
void Material::disable()
{
    if (blendMode != 0) glDisable(GL_BLEND);
    if (sphereMap == 1) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
}

Material* loadMaterial(const char* path, unsigned blendMode)
{
    std::string name = path;
    Bitmap* bitmap = loadTexture(name.data());
    Material* material = SR::createMaterial(bitmap, nullptr, blendMode);
    delete bitmap;
    return material;
}
