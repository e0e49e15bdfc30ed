/*
 * Turns a sprite and its object's transform into one textured quad, used both for drawing and for
 * measuring bounds. The shared helper reports failure when the sprite, its texture or the
 * texture's size is missing; drawing then adds nothing, and bounds shrink to the object's
 * position. A sprite renderer passes its own tint and flips, while a mask passes white and no
 * flips. A mask also follows its live state into the render registry and leaves it on destruction.
 */
#include "engine/render/sprite_renderer.h"

#include <algorithm>

#include "engine/anim_channels.h"
#include "engine/render/render_registry.h"

namespace eng {

namespace {

// From the constructor rather than a static object: nothing in a static library links an
// object file for a registration no one calls.
void registerChannels() {
  static const bool done = [] {
    AnimChannels::addColor<SpriteRenderer>(
        "color", [](const SpriteRenderer& s) { return s.color; },
        [](SpriteRenderer& s, Color c) { s.color = c; });
    return true;
  }();
  (void)done;
}

// The sprite's quad in world units, corners bottom-left, bottom-right, top-right, top-left.
bool spriteQuad(const Sprite* sprite, const Transform& t, bool flipX, bool flipY, Color color,
                DrawVertex (&out)[4]) {
  if (!sprite || !sprite->texture()) return false;
  const Texture& tex = *sprite->texture();
  if (tex.width() <= 0 || tex.height() <= 0) return false;
  Bounds b = sprite->bounds();
  PixelRect r = sprite->rect();
  // The rect is in texture pixels and becomes fractions of the texture: x 32 and w 64 in a 256
  // wide texture give u from 0.125 to 0.375.
  float u0 = static_cast<float>(r.x) / tex.width(),
        u1 = static_cast<float>(r.x + r.w) / tex.width();
  float vTop = static_cast<float>(r.y) / tex.height();
  float vBottom = static_cast<float>(r.y + r.h) / tex.height();
  // A flip mirrors the picture about the pivot, as a negative scale would.
  float sx = flipX ? -1.0f : 1.0f, sy = flipY ? -1.0f : 1.0f;
  Placement2D p = Placement2D::of(t);
  // Only positions are mirrored, texture coordinates stay: with flipX and x bounds -0.2 to 0.8,
  // this corner moves to 0.2 and the next to -0.8.
  out[0] = {p.apply({sx * b.min.x, sy * b.min.y}), color, {u0, vBottom}};
  out[1] = {p.apply({sx * b.max.x, sy * b.min.y}), color, {u1, vBottom}};
  out[2] = {p.apply({sx * b.max.x, sy * b.max.y}), color, {u1, vTop}};
  out[3] = {p.apply({sx * b.min.x, sy * b.max.y}), color, {u0, vTop}};
  return true;
}

Bounds quadBounds(const DrawVertex (&q)[4], float z) {
  // Seeded from a real corner, since starting at zero would stretch the box to the world origin.
  Bounds b{{q[0].position, z}, {q[0].position, z}};
  for (const auto& v : q) {
    b.min.x = std::min(b.min.x, v.position.x);
    b.min.y = std::min(b.min.y, v.position.y);
    b.max.x = std::max(b.max.x, v.position.x);
    b.max.y = std::max(b.max.y, v.position.y);
  }
  return b;
}

}  // namespace

SpriteRenderer::SpriteRenderer() {
  registerChannels();
}

void SpriteRenderer::draw(DrawList& out) const {
  DrawVertex q[4];
  if (color.a <= 0 || !spriteQuad(sprite.get(), transform(), flipX, flipY, color, q)) return;
  out.quad(sprite->texture().get(), q);
}

Bounds SpriteRenderer::bounds() const {
  DrawVertex q[4];
  float z = transform().position().z;
  // Alpha is not tested here, so a fully transparent sprite still has its full bounds though
  // draw() skips it.
  if (!spriteQuad(sprite.get(), transform(), flipX, flipY, color, q)) {
    Vec3 p = transform().position();
    return {p, p};
  }
  return quadBounds(q, z);
}

// The registry fields are left out on purpose of the list: the copy starts with a null registry
// and index -1, so its destructor cannot remove the original's entry.
SpriteMask::SpriteMask(const SpriteMask& other)
    : Component(other),
      sprite(other.sprite),
      isCustomRangeActive(other.isCustomRangeActive),
      frontSortingOrder(other.frontSortingOrder),
      backSortingOrder(other.backSortingOrder) {}

SpriteMask::~SpriteMask() {
  if (registry_) registry_->remove(*this);
}

void SpriteMask::onLiveChanged(bool live) {
  RenderRegistry::track(*this, registry_, live);
}

void SpriteMask::drawShape(DrawList& out) const {
  DrawVertex q[4];
  if (!spriteQuad(sprite.get(), transform(), false, false, Color::white(), q)) return;
  out.quad(sprite->texture().get(), q);
}

Bounds SpriteMask::bounds() const {
  DrawVertex q[4];
  if (!spriteQuad(sprite.get(), transform(), false, false, Color::white(), q)) {
    Vec3 p = transform().position();
    return {p, p};
  }
  return quadBounds(q, transform().position().z);
}

}  // namespace eng
