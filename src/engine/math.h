// Small vector, quaternion and colour types shared by every engine module and the game.
#pragma once

#include <algorithm>
#include <cmath>

namespace eng {

constexpr float PI = 3.14159265358979323846f;
constexpr float DEG2RAD = PI / 180.0f;
constexpr float RAD2DEG = 180.0f / PI;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  Vec2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
  constexpr float sqrLength() const { return x * x + y * y; }
  // A vector of length 1e-6 or less gives zero instead of dividing by almost nothing. {3, 4} has
  // length 5 and gives {0.6, 0.8}.
  Vec2 normalized() const {
    float l = length();
    return l > 1e-6f ? Vec2{x / l, y / l} : Vec2{};
  }
  static constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  static float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
  constexpr Vec2 xy() const { return {x, y}; }
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  float length() const { return std::sqrt(x * x + y * y + z * z); }
  static constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Operand order sets the sign: x cross y is {0, 0, 1}, while y cross x is {0, 0, -1}.
  static constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
};

// Unit quaternion. Euler angles are in degrees and applied z, then x, then y (so a pure z
// rotation is the usual 2D turn, counter-clockwise for positive angles).
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quat&) const = default;

  // Small and called for every moving thing every frame, so they live here to be inlined; the
  // arithmetic is written once, in one order, so every caller gets the same bits.
  static Quat axisAngle(Vec3 axis, float degrees) {
    // The axis need not be unit length, because the sine is divided by its length below. A
    // near-zero axis has no usable direction and gives the identity.
    float l = axis.length();
    if (l < 1e-9f) return {};
    // Half the angle, because rotate() in effect applies the quaternion on both sides of the
    // vector. A 90 degree turn about z gives z = w = 0.707.
    float h = degrees * DEG2RAD * 0.5f;
    float s = std::sin(h) / l;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
  }
  static Quat euler(float xDeg, float yDeg, float zDeg);
  static Quat eulerZ(float zDeg) { return axisAngle({0, 0, 1}, zDeg); }
  // Euler angles in degrees, each in [0, 360).
  Vec3 eulerAngles() const;

  // The right operand turns first: (a * b).rotate(v) matches a.rotate(b.rotate(v)) for unit
  // quaternions. The product is not renormalized, so long chains drift from unit length through
  // rounding unless the caller normalizes.
  Quat operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // Equals q * v * inverse(q) for a unit quaternion, using two cross products. Turning {1, 0, 0}
  // by 90 degrees about z: t is {0, 1.414, 0}, v + t * w is {1, 1, 0}, the last cross adds {-1, 0,
  // 0}, and the result is {0, 1, 0}.
  Vec3 rotate(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Vec3::cross(u, v) * 2.0f;
    return v + t * w + Vec3::cross(u, t);
  }
  // This is the conjugate, which equals the inverse only at unit length.
  constexpr Quat inverse() const { return {-x, -y, -z, w}; }
  Quat normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-9f) return {};
    return {x / l, y / l, z / l, w / l};
  }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static Color lerp(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
  }
};

inline float lerp(float a, float b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
// The tolerance is absolute, not relative. From 128 upwards neighbouring floats are more than 1e-5
// apart, so the default there accepts only equal values.
inline float approxEqual(float a, float b, float eps = 1e-5f) {
  return std::fabs(a - b) <= eps;
}
// Wraps an angle in degrees into [0, 360).
inline float wrapDegrees(float deg) {
  // fmod keeps the sign of its input: -450 gives -90, which the next step turns into 270.
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative such as -1e-6 plus 360 rounds to exactly 360 in float, so it is brought back
  // to 0 to keep the range half-open.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

}  // namespace eng
