// loadMesh: a whole 3DS file into a new drawable mesh.
#include "assets/mesh.h"
#include "support/child.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LoadMesh, ReadsTheNamedObjectIntoANewMeshWithoutMaterial)
{
    std::string path = std::string(VORNE_SOURCE_DIR) + "/data/obj03.3ds";
    char name[] = "Object01";
    Mesh* mesh = loadMesh(path.data(), name, 0, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->vertexCount, 0);
    EXPECT_GT(mesh->indexCount, 0);
    EXPECT_EQ(size_t(mesh->indexCount), 3 * mesh->triangles.size());
    EXPECT_EQ(mesh->material, nullptr);
    EXPECT_EQ(mesh->flags, 0u);
    EXPECT_FALSE(mesh->hasAdjacency);
    deleteMesh(mesh);
}

TEST(LoadMesh, AFileWithoutTheObjectGivesAnEmptyMeshSilently)
{
    std::string path = std::string(VORNE_SOURCE_DIR) + "/data/obj03.3ds";
    char name[] = "object01";
    testing::internal::CaptureStdout();
    Mesh* mesh = loadMesh(path.data(), name, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(mesh->indexCount, 0);
    EXPECT_TRUE(mesh->triangles.empty());
    deleteMesh(mesh);
}

TEST(LoadMesh, AMissingFileEndsTheProgramWithTheFileMessage)
{
    char path[] = "data/no-such-mesh.3ds";
    char name[] = "Object01";
    ChildResult r = runInChild([&] { loadMesh(path, name, 0, 0); });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.output, "File loading failed: 'data/no-such-mesh.3ds'.\n\n");
}

}  // namespace
