// The metaball field's balls and its frames: the balls drift toward targets
// drawn from the show's random sequence, and a frame takes them and
// polygonises the surface around each of them. The grid's values are in
// metaball_grid.cpp, the walk over the surface in metaball_walk.cpp, the
// normals in metaball_normals.cpp and the case tables in metaball_tables.cpp.
#include "scenes/metaball_field.h"

#include "base/exit.h"
#include "base/random.h"
#include "scenes/metaball_lanes.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace {

bool processorHasAvx()
{
#if EIGHT_WIDE
    __builtin_cpu_init();  // may run before the library's own start-up code
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

}  // namespace

bool Metaballs::wideRegisters = processorHasAvx();

namespace {

constexpr int maxBalls = 32;
constexpr int ballsAtStart = 20;
constexpr float steering = 0.1f;   // acceleration toward the target
constexpr float topSpeed = 0.2f;
constexpr float topSpeedSquared = 0.04f;
// Where the weightless balls that pad the columns stand: far enough from the
// grid that no distance to them is 0.
constexpr float farAway = 1000.0f;

// A target coordinate, uniform in [-0.5, 0.5).
float targetCoordinate()
{
    return (2.0f * random2(0.0f, 1.0f) - 1.0f) * 0.5f;
}

Vector drawTarget()
{
    Vector t;
    t.x = targetCoordinate();
    t.y = targetCoordinate();
    t.z = targetCoordinate();
    return t;
}

// Keeps one coordinate inside [low, high]; a clamped coordinate stops the
// motion along its axis.
void keepInside(float& coordinate, float& speed, float low, float high)
{
    if (coordinate < low) {
        coordinate = low;
        speed = 0.0f;
    }
    if (coordinate > high) {
        coordinate = high;
        speed = 0.0f;
    }
}

}  // namespace

Metaballs::Metaballs(MeshBase* target)
    : threshold(100.0f), ballCount(ballsAtStart), neighborCount(0), neighborCapacity(32),
      neighborList(new GridVoxel[32]), gridSize(0), gridStep(0.0f), energyCache(nullptr),
      energyValid(nullptr), voxelState(nullptr), batchVertices(0), batchIndices(0), mesh(target)
{
    assert(mesh);
    std::memset(balls, 0, sizeof balls);
    for (int b = 0; b < ballsAtStart; b++) {
        Ball& ball = balls[b];
        ball.position = {0, 0, 0};
        ball.velocity = {0, 0, 0};
        ball.target = drawTarget();
        ball.timeLeft = random2(0.0f, 1.0f);
        ball.strength = 1.0f;
    }
    mesh->create(meshVertices, meshTriangles);
    batchSlot = new uint32_t[meshVertices];
    buildTables();
}

Metaballs::~Metaballs()
{
    delete[] neighborList;
    delete[] energyCache;
    delete[] energyValid;
    delete[] voxelState;
    delete[] edgeSlot;
    delete[] edgeVertices;
    delete[] gridCoordinate;
    delete[] batchSlot;
}

void Metaballs::checkSettings() const
{
    if (!(threshold > 0.0f)) FAIL("Metaballs: threshold %g must be above 0", threshold);
    if (ballCount < 0 || ballCount > maxBalls) FAIL("Metaballs: ball count %d must be 0 to %d", ballCount, maxBalls);
}

// A ball standing exactly on its target has no direction to steer in; it
// keeps its velocity for that step.
void Metaballs::Update(float dt)
{
    const float low = gridStep - 1.0f;
    const float high = 1.0f - gridStep;
    checkSettings();
    for (int b = 0; b < ballCount; b++) {
        Ball& ball = balls[b];
        ball.position += dt * ball.velocity;
        ball.timeLeft -= dt;
        if (ball.timeLeft < 0.0f) {
            ball.timeLeft = random2(0.0f, 1.0f);
            ball.target = drawTarget();
        }
        Vector d = ball.target - ball.position;
        float distance = length(d);
        if (distance > 0.0f) ball.velocity += d * (1.0f / distance) * steering * dt;
        float speedSquared = dot(ball.velocity, ball.velocity);
        if (speedSquared > topSpeedSquared) ball.velocity = ball.velocity * (topSpeed / std::sqrt(speedSquared));
        keepInside(ball.position.x, ball.velocity.x, low, high);
        keepInside(ball.position.y, ball.velocity.y, low, high);
        keepInside(ball.position.z, ball.velocity.z, low, high);
    }
}

void Metaballs::BallColumns::take(const Ball* source, int ballCount)
{
    assert(ballCount >= 0 && ballCount <= maxBalls);
    count = (ballCount + 3) & ~3;
    for (int b = 0; b < count; b++) {
        const bool real = b < ballCount;
        x[b] = real ? source[b].position.x : farAway;
        y[b] = real ? source[b].position.y : farAway;
        z[b] = real ? source[b].position.z : farAway;
        strength[b] = real ? source[b].strength : 0.0f;
        const float values[5] = {x[b], y[b], z[b], 2.0f * strength[b], strength[b]};
        for (int f = 0; f < 5; f++)
            for (int l = 0; l < 4; l++) splat[f][b][l] = values[f];
    }
}

void Metaballs::BeginFrame()
{
    assert(gridSize > 0 && "SetGridSize comes first");
    checkSettings();
    batchVertices = batchIndices = batchFilled = 0;
    edgeVertexCount = normalsDone = 0;
    mesh->vertexCount = mesh->indexCount = 0;
    const size_t side = static_cast<size_t>(gridSize) + 1;
    std::memset(energyValid, 0, side * side * side);
    std::memset(voxelState, 0, static_cast<size_t>(gridSize) * gridSize * gridSize);
    frameBalls.take(balls, ballCount);
}

void Metaballs::render()
{
    BeginFrame();
    for (int b = 0; b < ballCount; b++) {
        const Vector& p = balls[b].position;
        polygoniseFrom(ConvertWorldCoordinateToGridPoint(p.x), ConvertWorldCoordinateToGridPoint(p.y),
                       ConvertWorldCoordinateToGridPoint(p.z));
    }
    finishVertices();
    mesh->render();
}
