#include "assets/material.h"
#include "assets/mesh.h"
#include "assets/render_state.h"
#include "support/drawing.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace testgl;

using MaterialTest = GLTest;

TEST_F(MaterialTest, CreateUploadsEachGivenImageAndKeepsTheBlendMode)
{
    Bitmap* a = makeBitmap(2, 1, 24, [](unsigned, unsigned) { return std::array<uint8_t, 4>{}; });
    Bitmap* b = makeBitmap(1, 2, 32, [](unsigned, unsigned) { return std::array<uint8_t, 4>{}; });

    MaterialPtr none{SR::createMaterial(nullptr, nullptr, 1)};
    EXPECT_EQ(none->texture0, 0u);
    EXPECT_EQ(none->texture1, 0u);
    EXPECT_EQ(none->blendMode, 1u);
    EXPECT_EQ(none->sphereMap, 0u);

    MaterialPtr both{SR::createMaterial(a, b, 0)};
    EXPECT_TRUE(glIsTexture(both->texture0));
    EXPECT_TRUE(glIsTexture(both->texture1));
    EXPECT_NE(both->texture0, both->texture1);
    glBindTexture(GL_TEXTURE_2D, both->texture1);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 2);
    // The images are only read.
    EXPECT_EQ(a->width, 2u);
    EXPECT_NE(a->data, nullptr);
    delete a;
    delete b;
}

TEST_F(MaterialTest, AdditiveBlendingIsSwitchedOnAndOffButTheFunctionStays)
{
    MaterialPtr m{SR::createMaterial(nullptr, nullptr, 1)};
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m->enable();
    EXPECT_TRUE(isEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE);
    m->disable();
    EXPECT_FALSE(isEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE);
}

TEST_F(MaterialTest, OpaqueMaterialLeavesBlendStateAlone)
{
    MaterialPtr m{SR::createMaterial(nullptr, nullptr, 0)};
    for (bool blendOn : {false, true}) {
        SCOPED_TRACE(blendOn ? "blend on before" : "blend off before");
        if (blendOn) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        m->enable();
        EXPECT_EQ(isEnabled(GL_BLEND), blendOn);
        m->disable();
        EXPECT_EQ(isEnabled(GL_BLEND), blendOn);
        EXPECT_EQ(getInt(GL_BLEND_SRC), GL_SRC_ALPHA);
        EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    }
}

TEST_F(MaterialTest, SphereMappingSwitchesTextureGenerationOnAndOff)
{
    MaterialPtr m{solidMaterial(255, 255, 255)};
    m->enable();
    EXPECT_FALSE(isEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(isEnabled(GL_TEXTURE_GEN_T));
    m->disable();

    m->sphereMap = 1;
    m->enable();
    EXPECT_TRUE(isEnabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(isEnabled(GL_TEXTURE_GEN_T));
    for (GLenum coord : {GL_S, GL_T}) {
        GLint mode = 0;
        glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &mode);
        EXPECT_EQ(mode, GL_SPHERE_MAP);
    }
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(m->texture0));
    m->disable();
    EXPECT_FALSE(isEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(isEnabled(GL_TEXTURE_GEN_T));
    // The texture stays bound and 2D texturing stays on.
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(m->texture0));
    EXPECT_TRUE(isEnabled(GL_TEXTURE_2D));
}

TEST_F(MaterialTest, MaterialWithoutTextureKeepsTheBoundOne)
{
    MaterialPtr textured{solidMaterial(10, 20, 30)};
    MaterialPtr bare{SR::createMaterial(nullptr, nullptr, 0)};
    textured->enable();
    bare->enable();
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textured->texture0));
    EXPECT_TRUE(isEnabled(GL_TEXTURE_2D));
}

}  // namespace
