// Colliders: their shapes, and how those become Box2D fixtures on the right body.
#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/physics_impl.h"
#include "engine/world.h"

namespace eng {

namespace {

// Turns collider settings into Box2D fixtures and keeps them in step with the scene. Setters only
// mark the collider's state dirty; ensureBuilt later picks the carrying body (the nearest
// rigidbody up the tree, or a static body of the collider's own) and rebuilds through
// buildFixtures when something relevant changed. The shape classes only describe themselves in
// local space through collectShapes, which both buildFixtures and bounds read. A collider must be
// registered before it is built, and its fixtures must go before the body that carries them.
constexpr float SCALE_EPS = 1e-5f;
constexpr float REL_POS_EPS = 1e-5f;
constexpr float REL_ANGLE_EPS = 1e-5f;

// Gives t's position and angle in host's frame by turning the world offset back by the host's
// angle. Host scale is not divided out. With the host at (1, 0) turned 90 degrees and t at (1, 2),
// the offset (0, 2) becomes (2, 0). The angle is wrapped to between -PI and PI.
Vec2 relativePlacement(const Transform& host, const Transform& t, float& angle) {
  float ha = detail::zAngle(host.rotation());
  Vec2 d = t.position().xy() - host.position().xy();
  float c = std::cos(-ha), s = std::sin(-ha);
  angle = std::remainder(detail::zAngle(t.rotation()) - ha, 2.0f * PI);
  return {c * d.x - s * d.y, s * d.x + c * d.y};
}

// The tolerance is absolute up to magnitude 1 and relative above it: 1000 against 1000.005 counts
// as equal (limit about 0.01), while 0.5 against 0.50002 counts as changed (limit 0.00001).
bool scaleChanged(Vec2 a, Vec2 b) {
  auto one = [](float x, float y) {
    return std::fabs(x - y) > SCALE_EPS * std::max({1.0f, std::fabs(x), std::fabs(y)});
  };
  return one(a.x, b.x) || one(a.y, b.y);
}

}  // namespace

// ---------------------------------------------------------------- Collider2D

Collider2D::Collider2D() = default;

// Copies the settings but not state_: fixtures, serial and registration belong to one collider,
// and the copy gets its own in registerCollider.
Collider2D::Collider2D(const Collider2D& o)
    : Component(o),
      isTrigger_(o.isTrigger_),
      offset_(o.offset_),
      friction_(o.friction_),
      bounciness_(o.bounciness_),
      density_(o.density_) {}

Collider2D::~Collider2D() = default;

// Without a state there is nothing to mark, and nothing is lost: registerCollider sets dirty
// itself, so the first build reads the current settings.
void Collider2D::markDirty() {
  if (state_) state_->dirty = true;
}

void Collider2D::setIsTrigger(bool on) {
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  markDirty();
}

void Collider2D::setOffset(Vec2 o) {
  if (offset_ == o) return;
  offset_ = o;
  markDirty();
}

void Collider2D::setFriction(float f) {
  friction_ = f;
  markDirty();
}

void Collider2D::setBounciness(float b) {
  bounciness_ = b;
  markDirty();
}

// Negative and NaN densities both end up as 0. The fixtures don't carry the density, but the
// rebuild also sets the rigidbody's massDirty, which is how a new value reaches the mass.
void Collider2D::setDensity(float d) {
  density_ = std::max(0.0f, d);
  markDirty();
}

// Until the fixtures sit on a rigidbody, the answer comes from searching up the tree, so it also
// works before the first build.
Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (state_ && state_->attached) return state_->attached;
  return object().getComponentInParent<Rigidbody2D>();
}

// Worked out from the shapes and the current transform rather than from fixtures, so it needs no
// registration. Corners are transformed before taking the extremes: a 2 by 2 box turned 45 degrees
// gives bounds about 2.83 wide. With no shapes the result is a point at the object's position.
Bounds2D Collider2D::bounds() const {
  detail::ShapeList shapes;
  collectShapes(shapes);
  const Transform& t = transform();
  Vec3 ls = t.lossyScale();
  float rscale = std::max(std::fabs(ls.x), std::fabs(ls.y));
  bool any = false;
  Bounds2D b;
  auto add = [&](Vec2 p, float r) {
    Vec2 w = t.transformPoint({p.x, p.y, 0}).xy();
    Vec2 lo{w.x - r, w.y - r}, hi{w.x + r, w.y + r};
    if (!any) {
      b = {lo, hi};
      any = true;
      return;
    }
    b.min = {std::min(b.min.x, lo.x), std::min(b.min.y, lo.y)};
    b.max = {std::max(b.max.x, hi.x), std::max(b.max.y, hi.y)};
  };
  for (auto& c : shapes.circles) add(c.center, c.radius * rscale);
  for (auto& poly : shapes.polygons)
    for (Vec2 p : poly) add(p, 0);
  for (auto& e : shapes.edges) {
    add(e.first, 0);
    add(e.second, 0);
  }
  if (!any) {
    Vec2 p = t.position().xy();
    b = {p, p};
  }
  return b;
}

// Tests the fixtures as last built, so edits not yet built don't show. Box2D edges contain no
// points, which makes this false for edge colliders and outline polygons.
bool Collider2D::overlapPoint(Vec2 p) const {
  if (!state_) return false;
  for (b2Fixture* f : state_->fixtures)
    if (f->TestPoint(b2Vec2(p.x, p.y))) return true;
  return false;
}

bool Collider2D::isTouching(const Collider2D& other) const {
  if (!state_ || !other.state_ || !state_->registered) return false;
  auto* rec = world().physics().impl().findPair(*this, other);
  return rec && rec->count > 0;
}

// Counts fixtures, not described shapes: pieces too small to simulate are missing, and it is 0
// before the first build.
int Collider2D::shapeCount() const {
  return state_ ? static_cast<int>(state_->fixtures.size()) : 0;
}

void Collider2D::onLiveChanged(bool live) {
  auto& im = world().physics().impl();
  if (live)
    im.registerCollider(*this);
  else
    im.unregisterCollider(*this);
}

// Unregistering comes first because destroying the fixtures ends their contacts, and those endings
// are what flushCollider then has to report while the collider still exists.
void Collider2D::onDestroyInWorld() {
  auto& im = world().physics().impl();
  im.unregisterCollider(*this);
  im.flushCollider(*this);
}

// ---------------------------------------------------------------- shapes

void BoxCollider2D::setSize(Vec2 s) {
  if (size_ == s) return;
  size_ = s;
  markDirty();
}

void BoxCollider2D::collectShapes(detail::ShapeList& out) const {
  Vec2 h = size_ * 0.5f, o = offset();
  out.polygons.push_back(
      {o + Vec2{-h.x, -h.y}, o + Vec2{h.x, -h.y}, o + Vec2{h.x, h.y}, o + Vec2{-h.x, h.y}});
}

void CircleCollider2D::setRadius(float r) {
  if (radius_ == r) return;
  radius_ = r;
  markDirty();
}

void CircleCollider2D::collectShapes(detail::ShapeList& out) const {
  out.circles.push_back({offset(), radius_});
}

// An index out of range gives a shared empty path, so the returned reference is valid either way.
const std::vector<Vec2>& PolygonCollider2D::path(int i) const {
  static const std::vector<Vec2> NONE;
  return i >= 0 && i < pathCount() ? paths_[static_cast<std::size_t>(i)] : NONE;
}

// A negative count becomes 0. Paths added by growing are empty and yield no shapes until they are
// filled.
void PolygonCollider2D::setPathCount(int n) {
  paths_.resize(static_cast<std::size_t>(std::max(0, n)));
  piecesValid_ = false;
  markDirty();
}

void PolygonCollider2D::setPath(int i, std::vector<Vec2> points) {
  if (i < 0) {
    logError("PolygonCollider2D::setPath: no path " + std::to_string(i) + " on '" + object().name +
             "'");
    return;
  }
  // Writing past the end fills the gap with empty paths: with one path, setPath(3, ...) leaves
  // four, of which 1 and 2 are empty.
  if (i >= pathCount()) paths_.resize(static_cast<std::size_t>(i) + 1);
  paths_[static_cast<std::size_t>(i)] = std::move(points);
  piecesValid_ = false;
  markDirty();
}

void PolygonCollider2D::setPaths(std::vector<std::vector<Vec2>> paths) {
  paths_ = std::move(paths);
  piecesValid_ = false;
  markDirty();
}

// The cached pieces stay valid, as they depend on the paths alone; switching back to filled mode
// needs no new decomposition.
void PolygonCollider2D::setOutlineMode(bool on) {
  if (outline_ == on) return;
  outline_ = on;
  markDirty();
}

// Decomposes on first use after a path change and then reuses the result. The offset is left out
// of the cache and added in collectShapes, so moving the offset doesn't repeat the costly split.
const std::vector<std::vector<Vec2>>& PolygonCollider2D::convexPieces() const {
  static const std::vector<std::vector<Vec2>> NONE;
  if (outline_) return NONE;
  if (!piecesValid_) {
    pieces_ = detail::decomposeRegion(paths_);
    piecesValid_ = true;
  }
  return pieces_;
}

void PolygonCollider2D::collectShapes(detail::ShapeList& out) const {
  Vec2 o = offset();
  if (outline_) {
    for (auto& p : paths_) {
      std::size_t n = p.size();
      if (n < 2) continue;
      // Closed loops; a two-point path is a single wall.
      std::size_t segments = n == 2 ? 1 : n;
      // The modulo joins the last point to the first, so a triangle gives three edges. For two
      // points it would give the same wall twice, hence the single segment.
      for (std::size_t i = 0; i < segments; ++i)
        out.edges.push_back({p[i] + o, p[(i + 1) % n] + o});
    }
    return;
  }
  for (auto& piece : convexPieces()) {
    std::vector<Vec2> moved;
    moved.reserve(piece.size());
    for (Vec2 v : piece) moved.push_back(v + o);
    out.polygons.push_back(std::move(moved));
  }
}

void EdgeCollider2D::setPoints(std::vector<Vec2> points) {
  points_ = std::move(points);
  markDirty();
}

void EdgeCollider2D::collectShapes(detail::ShapeList& out) const {
  Vec2 o = offset();
  // Written as i + 1 < size because size() - 1 would wrap around on an empty list. The chain stays
  // open: three points give two edges, and one point gives none.
  for (std::size_t i = 0; i + 1 < points_.size(); ++i)
    out.edges.push_back({points_[i] + o, points_[i + 1] + o});
}

// ---------------------------------------------------------------- fixtures

bool detail::makeBox2dPolygon(const b2Vec2* vertices, int count, b2PolygonShape& out) {
  // Mirrors b2PolygonShape::Set (welding, gift wrapping, centroid) so that what it would
  // reject with an assertion is refused here instead.
  if (count < 3 || count > b2_maxPolygonVertices) return false;
  b2Vec2 ps[b2_maxPolygonVertices];
  int n = 0;
  // Squared, to compare with b2DistanceSquared: points closer than half the linear slop count as
  // one.
  const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
  for (int i = 0; i < count; ++i) {
    b2Vec2 v = vertices[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    bool unique = true;
    for (int j = 0; j < n; ++j)
      if (b2DistanceSquared(v, ps[j]) < weld) {
        unique = false;
        break;
      }
    if (unique) ps[n++] = v;
  }
  if (n < 3) return false;
  // The rightmost point, the lowest one on a tie, is certain to be a hull corner, so the wrapping
  // can start there.
  int i0 = 0;
  float x0 = ps[0].x;
  for (int i = 1; i < n; ++i) {
    float x = ps[i].x;
    if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
      i0 = i;
      x0 = x;
    }
  }
  int hull[b2_maxPolygonVertices];
  int m = 0;
  int ih = i0;
  // Gift wrapping: from the current corner, a candidate with another point to its right (negative
  // cross product) gives way to that point, so the hull comes out counter-clockwise whatever the
  // input order, mirrored shapes included. Among collinear points the farthest wins, which drops
  // points in the middle of a side.
  for (;;) {
    // Rounding could keep the walk from returning to i0; this ends it before hull overflows.
    if (m >= b2_maxPolygonVertices) return false;
    hull[m] = ih;
    int ie = 0;
    for (int j = 1; j < n; ++j) {
      if (ie == ih) {
        ie = j;
        continue;
      }
      b2Vec2 r = ps[ie] - ps[hull[m]];
      b2Vec2 v = ps[j] - ps[hull[m]];
      float c = b2Cross(r, v);
      if (c < 0.0f) ie = j;
      if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
    }
    ++m;
    ih = ie;
    if (ie == i0) break;
  }
  if (m < 3) return false;
  b2Vec2 hv[b2_maxPolygonVertices];
  for (int i = 0; i < m; ++i) hv[i] = ps[hull[i]];
  // Sums the triangles fanned out from hv[0]; a unit square gives 0 + 0.5 + 0.5 + 0 = 1. The
  // negated test below also refuses a NaN area.
  float area = 0;
  for (int i = 0; i < m; ++i) {
    b2Vec2 e1 = hv[i] - hv[0];
    b2Vec2 e2 = (i + 1 < m ? hv[i + 1] : hv[0]) - hv[0];
    area += 0.5f * b2Cross(e1, e2);
  }
  // Margin over Box2D's own limit, against rounding differences.
  if (!(area > 16.0f * b2_epsilon)) return false;
  out.Set(hv, m);
  return true;
}

// Only enters the collider in the list; the fixtures come from ensureBuilt. The state outlives
// unregistering, so the serial stays the same when a collider is switched off and on again. A
// second call does nothing.
void PhysicsWorld::Impl::registerCollider(Collider2D& c) {
  if (!c.state_) {
    c.state_ = std::make_unique<detail::ColliderState>();
    c.state_->serial = nextSerial++;
  }
  if (c.state_->registered) return;
  c.state_->registered = true;
  c.state_->dirty = true;
  c.state_->builtLayer = c.layer();
  colliders.push_back(&c);
}

void PhysicsWorld::Impl::unregisterCollider(Collider2D& c) {
  if (!c.state_ || !c.state_->registered) return;
  destroyFixtures(c);
  destroyOwnStatic(c);
  colliders.erase(std::remove(colliders.begin(), colliders.end(), &c), colliders.end());
  c.state_->registered = false;
}

void PhysicsWorld::Impl::destroyFixtures(Collider2D& c) {
  auto& s = *c.state_;
  // Box2D ends the touching contacts here; the pair records hear of it.
  std::vector<b2Fixture*> fixtures = std::move(s.fixtures);
  s.fixtures.clear();
  // Waking has to come before the loop, since the fixture pointers are invalid after it. The list
  // was moved out first, so code called back during destruction finds s.fixtures already empty.
  wakeFixtures(fixtures);
  for (b2Fixture* f : fixtures) f->GetBody()->DestroyFixture(f);
  s.built = false;
  s.dirty = true;
  if (Rigidbody2D* rb = s.attached) {
    auto& list = rb->state_->colliders;
    list.erase(std::remove(list.begin(), list.end(), &c), list.end());
    rb->state_->massDirty = true;
    s.attached = nullptr;
  }
}

void PhysicsWorld::Impl::destroyOwnStatic(Collider2D& c) {
  auto& s = *c.state_;
  if (!s.ownStatic.body) return;
  // With no rigidbody attached, the fixtures sit on this static body, and DestroyBody would free
  // them behind s.fixtures' back. With one attached they live on the rigidbody and must stay.
  if (s.attached == nullptr) destroyFixtures(c);
  world.DestroyBody(s.ownStatic.body);
  s.ownStatic.body = nullptr;
}

void PhysicsWorld::Impl::ensureBuilt(Collider2D& c) {
  auto& s = *c.state_;
  const std::uint64_t clock = engineWorld.hierarchyClock();
  // The walk up the tree is repeated only when the hierarchy clock has moved; otherwise the
  // remembered rigidbody stands.
  if (s.bodyClock != clock) {
    s.parentBody = c.object().getComponentInParent<Rigidbody2D>();
    s.bodyClock = clock;
  }
  Rigidbody2D* rb = s.parentBody;
  // Nothing about the collider or where it sits changed since it was last built.
  const std::uint64_t stamp = c.transform().worldStamp();
  if (!s.dirty && s.built && stamp == s.seenStamp && rb == s.attached &&
      s.builtLayer == c.layer() && (rb ? rb->hasBody() : s.ownStatic.body != nullptr)) {
    if (!rb) pushHost(s.ownStatic, false);
    return;
  }
  s.seenStamp = stamp;
  if (rb && !rb->hasBody()) {
    // Its body is on its way; nothing to hold on to until then.
    if (!s.fixtures.empty() || s.attached) destroyFixtures(c);
    destroyOwnStatic(c);
    return;
  }
  // The carrier changed, or there is none yet. destroyFixtures runs first, while s.attached still
  // names the old rigidbody, so the collider is taken off that body's list before joining the new
  // one.
  if (rb != s.attached || (!rb && !s.ownStatic.body)) {
    destroyFixtures(c);
    if (rb) {
      destroyOwnStatic(c);
      s.attached = rb;
      rb->state_->colliders.push_back(&c);
    } else {
      Transform& t = c.transform();
      Vec3 p = t.position();
      float a = detail::zAngle(t.rotation());
      b2BodyDef def;
      def.type = b2_staticBody;
      def.position.Set(p.x, p.y);
      def.angle = a;
      s.ownStatic = {world.CreateBody(&def), &c.object(), p.xy(), a};
    }
    s.dirty = true;
  } else if (!rb) {
    pushHost(s.ownStatic, false);
  }

  Object& hostObject = rb ? rb->object() : c.object();
  b2Body* body = rb ? rb->state_->host.body : s.ownStatic.body;
  Vec3 ls = c.transform().lossyScale();
  Vec2 scale{ls.x, ls.y};
  Vec2 relPos;
  float relAngle = 0;
  if (&hostObject != &c.object())
    relPos = relativePlacement(hostObject.transform(), c.transform(), relAngle);
  // Fixtures are stored relative to the body, so only a change against the body matters: if a body
  // and its child both move by 10, nothing is rebuilt. Wrapping the angle difference keeps 3.14159
  // and -3.14159 from counting as a turn.
  if (!s.dirty &&
      (scaleChanged(scale, s.builtScale) || std::fabs(relPos.x - s.builtRelPos.x) > REL_POS_EPS ||
       std::fabs(relPos.y - s.builtRelPos.y) > REL_POS_EPS ||
       std::fabs(std::remainder(relAngle - s.builtRelAngle, 2.0f * PI)) > REL_ANGLE_EPS))
    s.dirty = true;
  if (s.dirty) {
    buildFixtures(c, body);
    s.builtScale = scale;
    s.builtRelPos = relPos;
    s.builtRelAngle = relAngle;
    s.builtLayer = c.layer();
    s.built = true;
    s.dirty = false;
    if (rb) rb->state_->massDirty = true;
  } else if (s.builtLayer != c.layer()) {
    // A layer change alone keeps the fixtures: Refilter makes Box2D ask the contact filter again,
    // which is cheaper than a rebuild.
    s.builtLayer = c.layer();
    for (b2Fixture* f : s.fixtures) f->Refilter();
    wakeFixtures(s.fixtures);
  }
}

void PhysicsWorld::Impl::buildFixtures(Collider2D& c, b2Body* body) {
  auto& s = *c.state_;
  {
    // Unlike destroyFixtures, this leaves s.attached and the rigidbody's collider list alone,
    // because the new fixtures go on the same carrier.
    std::vector<b2Fixture*> old = std::move(s.fixtures);
    s.fixtures.clear();
    wakeFixtures(old);
    for (b2Fixture* f : old) f->GetBody()->DestroyFixture(f);
  }
  body->SetAwake(true);
  detail::ShapeList shapes;
  c.collectShapes(shapes);
  const b2Transform& bt = body->GetTransform();
  const Transform& t = c.transform();
  // Goes through world space, so scale and relative placement end up baked into the vertices. The
  // body's pose must already match its object's transform, or the difference is baked in too.
  auto toBody = [&](Vec2 p) {
    Vec3 w = t.transformPoint({p.x, p.y, 0});
    return b2MulT(bt, b2Vec2(w.x, w.y));
  };
  Vec3 ls = t.lossyScale();
  // A Box2D circle can't become an ellipse, so the larger axis decides: radius 0.5 under scale (2,
  // -3) becomes 1.5. bounds() uses the same rule.
  float rscale = std::max(std::fabs(ls.x), std::fabs(ls.y));

  b2FixtureDef def;
  // Box2D gets no density: the body's mass is worked out by Rigidbody2D::applyMass.
  def.density = 0;
  def.friction = c.friction_;
  def.restitution = c.bounciness_;
  def.isSensor = c.isTrigger_;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  // CreateFixture clones the shape, so passing shapes that live on the stack is fine.
  auto add = [&](const b2Shape& shape) {
    def.shape = &shape;
    s.fixtures.push_back(body->CreateFixture(&def));
  };
  for (auto& circle : shapes.circles) {
    b2CircleShape cs;
    cs.m_p = toBody(circle.center);
    cs.m_radius = circle.radius * rscale;
    if (std::isfinite(cs.m_radius) && cs.m_radius > 0.5f * b2_linearSlop) add(cs);
  }
  int dropped = 0;
  for (auto& poly : shapes.polygons) {
    b2Vec2 pts[b2_maxPolygonVertices];
    // The clamp only protects pts from overrun; a polygon with too many points is dropped below,
    // not cut short.
    int n = std::min<int>(static_cast<int>(poly.size()), b2_maxPolygonVertices);
    for (int i = 0; i < n; ++i) pts[i] = toBody(poly[static_cast<std::size_t>(i)]);
    b2PolygonShape ps;
    if (static_cast<int>(poly.size()) <= b2_maxPolygonVertices &&
        detail::makeBox2dPolygon(pts, n, ps))
      add(ps);
    else
      ++dropped;
  }
  for (auto& e : shapes.edges) {
    b2Vec2 a = toBody(e.first), b = toBody(e.second);
    // Skips edges no longer than the linear slop; written as a negation so that NaN coordinates
    // are skipped as well.
    if (!(b2DistanceSquared(a, b) > b2_linearSlop * b2_linearSlop)) continue;
    b2EdgeShape es;
    es.SetTwoSided(a, b);
    add(es);
  }
  // Other body types were already woken by SetAwake above; a static body can't wake what rests on
  // it that way.
  if (body->GetType() == b2_staticBody) wakeSleepersUnder(s.fixtures.data(), s.fixtures.size());
  // A piece that shrank below Box2D's tolerance is simply left out; say so once per shape set.
  if (dropped > 0 && s.fixtures.empty())
    logDebug("physics: every shape of '" + c.object().name + "' is too small to simulate");
}

}  // namespace eng
