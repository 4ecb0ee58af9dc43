#include "matrix.h"

#include <cmath>

namespace {

float& at(Matrix& a, int row, int column) { return a.m[column * 4 + row]; }
float at(const Matrix& a, int row, int column) { return a.m[column * 4 + row]; }

}  // namespace

Matrix::Matrix()
{
    for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

Matrix& Matrix::operator*=(const Matrix& other)
{
    Matrix product;
    for (int row = 0; row < 4; row++) {
        for (int column = 0; column < 4; column++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += at(*this, row, k) * at(other, k, column);
            at(product, row, column) = sum;
        }
    }
    *this = product;
    return *this;
}

Matrix Matrix::frustum(double left, double right, double bottom, double top, double zNear, double zFar)
{
    Matrix f;
    at(f, 0, 0) = static_cast<float>(2.0 * zNear / (right - left));
    at(f, 0, 2) = static_cast<float>((right + left) / (right - left));
    at(f, 1, 1) = static_cast<float>(2.0 * zNear / (top - bottom));
    at(f, 1, 2) = static_cast<float>((top + bottom) / (top - bottom));
    at(f, 2, 2) = static_cast<float>(-(zFar + zNear) / (zFar - zNear));
    at(f, 2, 3) = static_cast<float>(-2.0 * zFar * zNear / (zFar - zNear));
    at(f, 3, 2) = -1.0f;
    at(f, 3, 3) = 0.0f;
    return f;
}

Matrix Matrix::rotation(float angle, float x, float y, float z)
{
    Matrix r;
    float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f) return r;
    x /= length, y /= length, z /= length;
    float radians = angle * static_cast<float>(M_PI) / 180.0f;
    float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    at(r, 0, 0) = x * x * t + c;
    at(r, 0, 1) = x * y * t - z * s;
    at(r, 0, 2) = x * z * t + y * s;
    at(r, 1, 0) = y * x * t + z * s;
    at(r, 1, 1) = y * y * t + c;
    at(r, 1, 2) = y * z * t - x * s;
    at(r, 2, 0) = z * x * t - y * s;
    at(r, 2, 1) = z * y * t + x * s;
    at(r, 2, 2) = z * z * t + c;
    return r;
}

Matrix Matrix::translation(float x, float y, float z)
{
    Matrix t;
    at(t, 0, 3) = x, at(t, 1, 3) = y, at(t, 2, 3) = z;
    return t;
}

namespace {

void normalise(float v[3])
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return;
    v[0] /= length, v[1] /= length, v[2] /= length;
}

void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

// The rows are the camera's side, up and backward axes; then the eye moves
// to the origin.
Matrix Matrix::lookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY,
                      double centerZ, double upX, double upY, double upZ)
{
    float forward[3] = {static_cast<float>(centerX - eyeX), static_cast<float>(centerY - eyeY),
                        static_cast<float>(centerZ - eyeZ)};
    float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    normalise(forward);
    float side[3];
    cross(forward, up, side);
    normalise(side);
    cross(side, forward, up);
    Matrix l;
    for (int i = 0; i < 3; i++) {
        at(l, 0, i) = side[i];
        at(l, 1, i) = up[i];
        at(l, 2, i) = -forward[i];
    }
    l *= translation(static_cast<float>(-eyeX), static_cast<float>(-eyeY), static_cast<float>(-eyeZ));
    return l;
}

void Matrix::normalMatrix(float out[9]) const
{
    float a = at(*this, 0, 0), b = at(*this, 0, 1), c = at(*this, 0, 2);
    float d = at(*this, 1, 0), e = at(*this, 1, 1), f = at(*this, 1, 2);
    float g = at(*this, 2, 0), h = at(*this, 2, 1), i = at(*this, 2, 2);
    float cofactor[9] = {e * i - f * h, -(d * i - f * g), d * h - e * g,
                         -(b * i - c * h), a * i - c * g, -(a * h - b * g),
                         b * f - c * e, -(a * f - c * d), a * e - b * d};
    float det = a * cofactor[0] + b * cofactor[1] + c * cofactor[2];
    if (det == 0.0f) det = 1.0f;
    // The inverse transpose is the cofactor matrix over the determinant;
    // cofactor[3 * row + column] lands at column-major index column * 3 + row.
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++) out[column * 3 + row] = cofactor[3 * row + column] / det;
}
