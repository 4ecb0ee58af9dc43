// The fixed-function matrices: 4x4 floats in column order, built as desktop
// OpenGL builds them, and a stack of them per matrix mode.
#pragma once
#include <vector>

struct Matrix {
    float m[16];  // column-major, as OpenGL reads it

    Matrix();  // identity

    // this = this * other: `other` acts first on a vertex.
    Matrix& operator*=(const Matrix& other);

    static Matrix frustum(double left, double right, double bottom, double top, double zNear, double zFar);
    // `angle` in degrees about the axis (x, y, z), which need not be of unit length.
    static Matrix rotation(float angle, float x, float y, float z);
    static Matrix translation(float x, float y, float z);
    static Matrix lookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY,
                         double centerZ, double upX, double upY, double upZ);

    // The inverse transpose of the upper 3x3, column-major, for eye-space normals.
    void normalMatrix(float out[9]) const;
};

// Push copies the top; pop never removes the last matrix.
class MatrixStack {
public:
    MatrixStack() : stack(1) {}
    Matrix& top() { return stack.back(); }
    void push() { stack.push_back(stack.back()); }
    void pop() { if (stack.size() > 1) stack.pop_back(); }
    size_t depth() const { return stack.size(); }

private:
    std::vector<Matrix> stack;
};
