#include "engine/physics.h"

namespace eng {

struct PhysicsWorld::Impl {};

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>()), world_(world) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::fixedStep(double) {}

}  // namespace eng
