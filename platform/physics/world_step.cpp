// The rigid-body world's step on the job system, and its contact solver.
//
// Bullet's discrete world runs here with two kinds of phase moved onto the
// workers. The phases that touch one body at a time (predicting each body's
// unconstrained motion, integrating its transform) run as parallel-fors over
// the bodies: a body's result reads only that body. The islands are grouped
// into solver batches by the rule Bullet's own island callback uses (islands
// in rising id order, joined until a batch holds more contacts and joints
// than the solver info's minimum batch size, the remainder solved last even
// when empty), and the batches are solved side by side, each by its own
// solver. A dynamic body, a contact manifold and a joint each belong to one
// island, so to one batch, and a batch's solve reads and writes only what
// belongs to it; the solver keeps nothing from one group to the next, so each
// batch gets exactly the bits of Bullet's serial step, on any worker count.
// The exception is a kinematic body: the solver marks it in place, so when
// one is touched by two batches they are solved one after the other.
//
// What stays serial, and why: the bounding boxes' writes into the broad
// phase and the pair discovery they trigger change the tree and the pair
// list in the order the objects are visited; the narrow phase makes and
// releases contact manifolds in pair order (the manifold list's order is the
// islands' and the solver's constraint order) from Bullet's pool allocators,
// which are not thread-safe; island building is one union-find over every
// manifold; and the activation pass is too small to pay for a parallel-for.
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/physics/detail/world_impl.h"

namespace platform::detail {

namespace {

// Bodies per job of a per-body phase; a world with no more stays on the
// calling thread.
constexpr int kBodiesPerJob = 64;

// The share of a contact's overlap the solve removes in this step: for two
// dynamic bodies overlapping deeper than the setting's depth (and than the
// solver's position-only depth, so no contact is given speed), the ordinary
// share of the overlap up to that depth plus the setting's share of the rest,
// the push held to its speed cap but never below the ordinary share; zero
// (keep the solver's own) for every other contact.
float DepenetrationShare(const DynamicDepenetration& s, const btContactSolverInfo& info, float depth) {
  const float from = std::max(s.depth, -info.m_splitImpulsePenetrationThreshold);
  if (!s.enabled || !info.m_splitImpulse || depth <= from) return 0.0f;
  const float ordinary = info.m_erp2;
  const float share = (ordinary * from + s.errorReduction * (depth - from)) / depth;
  const float capped = std::min(share, s.maxSpeed * info.m_timeStep / depth);
  return std::max(ordinary, capped);
}

// The sequential-impulse solver, which first gives each contact point between
// two dynamic bodies its share of overlap to remove in this step (see
// DynamicDepenetration), so bodies placed inside each other separate within a
// few steps. It runs where the solver sets up each batch's contacts, after
// this step's collision detection; a point's own share is set or cleared every
// step, so one that grows shallow again goes back to the solver's.
class DepenetratingSolver final : public btSequentialImpulseConstraintSolver {
 public:
  explicit DepenetratingSolver(const WorldImpl& world) : world_(world) {}

  void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override {
    const DynamicDepenetration& settings = world_.dynamicDepenetration;
    for (int i = 0; i < count; ++i) {
      btPersistentManifold& m = *manifolds[i];
      const bool dynamicPair = !m.getBody0()->isStaticOrKinematicObject() && !m.getBody1()->isStaticOrKinematicObject();
      for (int j = 0; j < m.getNumContacts(); ++j) {
        btManifoldPoint& cp = m.getContactPoint(j);
        const float share =
            dynamicPair ? DepenetrationShare(settings, info, -(cp.getDistance() + info.m_linearSlop)) : 0.0f;
        if (share > 0.0f) {
          cp.m_contactERP = share;
          cp.m_contactPointFlags |= BT_CONTACT_FLAG_HAS_CONTACT_ERP;
        } else {
          cp.m_contactPointFlags &= ~BT_CONTACT_FLAG_HAS_CONTACT_ERP;
        }
      }
    }
    btSequentialImpulseConstraintSolver::convertContacts(manifolds, count, info);
  }

  // The capacities of the solver's working lists.
  struct Storage {
    int sizes[9] = {};
  };
  Storage storage() const {
    return {{m_tmpSolverBodyPool.capacity(), m_tmpSolverContactConstraintPool.capacity(),
             m_tmpSolverNonContactConstraintPool.capacity(), m_tmpSolverContactFrictionConstraintPool.capacity(),
             m_tmpSolverContactRollingFrictionConstraintPool.capacity(), m_orderTmpConstraintPool.capacity(),
             m_orderNonContactConstraintPool.capacity(), m_orderFrictionConstraintPool.capacity(),
             m_tmpConstraintSizesPool.capacity()}};
  }
  // Makes room in each working list for at least what `s` holds.
  void Reserve(const Storage& s) {
    m_tmpSolverBodyPool.reserve(s.sizes[0]);
    m_tmpSolverContactConstraintPool.reserve(s.sizes[1]);
    m_tmpSolverNonContactConstraintPool.reserve(s.sizes[2]);
    m_tmpSolverContactFrictionConstraintPool.reserve(s.sizes[3]);
    m_tmpSolverContactRollingFrictionConstraintPool.reserve(s.sizes[4]);
    m_orderTmpConstraintPool.reserve(s.sizes[5]);
    m_orderNonContactConstraintPool.reserve(s.sizes[6]);
    m_orderFrictionConstraintPool.reserve(s.sizes[7]);
    m_tmpConstraintSizesPool.reserve(s.sizes[8]);
  }

 private:
  const WorldImpl& world_;
};

// The island a joint is solved with: its first body's, or its second's when
// the first belongs to none (static, kinematic).
int JointIsland(const btTypedConstraint* joint) {
  const int a = joint->getRigidBodyA().getIslandTag();
  return a >= 0 ? a : joint->getRigidBodyB().getIslandTag();
}

struct ByJointIsland {
  bool operator()(const btTypedConstraint* x, const btTypedConstraint* y) const {
    return JointIsland(x) < JointIsland(y);
  }
};

// Collects the islands the island manager hands over into solver batches,
// with their bodies, manifolds and joints in the order they came, and solves
// nothing itself.
class BatchRecorder final : public btSimulationIslandManager::IslandCallback {
 public:
  struct Batch {
    int bodies = 0, manifolds = 0, joints = 0;  // ends in the flat lists
  };

  void Begin(btTypedConstraint* const* sorted, int count, int minimumBatch) {
    sorted_ = sorted;
    sortedCount_ = count;
    minimumBatch_ = minimumBatch;
    cursor_ = 0;
    lastIsland_ = -1;
    bodies_.clear();
    manifolds_.clear();
    joints_.clear();
    batches_.clear();
    kinematic_.clear();
  }

  void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                     int island) override {
    // Islands come in rising id order and the joints are sorted by island,
    // so the island's joints are the run at the cursor; should an island
    // ever come out of order, the run is looked for from the start.
    if (island < lastIsland_) cursor_ = 0;
    lastIsland_ = island;
    while (cursor_ < sortedCount_ && JointIsland(sorted_[cursor_]) < island) ++cursor_;
    const int firstJoint = cursor_;
    while (cursor_ < sortedCount_ && JointIsland(sorted_[cursor_]) == island) ++cursor_;
    const int batch = static_cast<int>(batches_.size());
    bodies_.insert(bodies_.end(), bodies, bodies + numBodies);
    for (int i = 0; i < numManifolds; ++i) {
      manifolds_.push_back(manifolds[i]);
      NoteKinematic(manifolds[i]->getBody0(), batch);
      NoteKinematic(manifolds[i]->getBody1(), batch);
    }
    for (int i = firstJoint; i < cursor_; ++i) {
      joints_.push_back(sorted_[i]);
      NoteKinematic(&sorted_[i]->getRigidBodyA(), batch);
      NoteKinematic(&sorted_[i]->getRigidBodyB(), batch);
    }
    const Batch open = OpenBatch();
    if ((open.joints + open.manifolds) > minimumBatch_) Cut();
  }

  // Closes the last batch, which is solved even when it holds nothing.
  void Finish() { Cut(); }

  int batchCount() const { return static_cast<int>(batches_.size()); }

  // Batch i's lists.
  void Lists(int i, btCollisionObject**& bodies, int& bodyCount, btPersistentManifold**& manifolds, int& manifoldCount,
             btTypedConstraint**& joints, int& jointCount) {
    const Batch from = i > 0 ? batches_[static_cast<std::size_t>(i - 1)] : Batch{};
    const Batch& to = batches_[static_cast<std::size_t>(i)];
    bodyCount = to.bodies - from.bodies;
    manifoldCount = to.manifolds - from.manifolds;
    jointCount = to.joints - from.joints;
    bodies = bodyCount > 0 ? bodies_.data() + from.bodies : nullptr;
    manifolds = manifoldCount > 0 ? manifolds_.data() + from.manifolds : nullptr;
    joints = jointCount > 0 ? joints_.data() + from.joints : nullptr;
  }

  // True when a kinematic body is touched by contacts or joints of two
  // batches (the solver writes its index into the body while it solves).
  bool SharesKinematicBody() {
    if (kinematic_.size() < 2) return false;
    std::sort(kinematic_.begin(), kinematic_.end(), [](const auto& x, const auto& y) {
      return std::less<const btCollisionObject*>{}(x.first, y.first);
    });
    for (std::size_t i = 1; i < kinematic_.size(); ++i)
      if (kinematic_[i].first == kinematic_[i - 1].first && kinematic_[i].second != kinematic_[i - 1].second) return true;
    return false;
  }

 private:
  // What has come since the last batch was closed.
  Batch OpenBatch() const {
    const Batch closed = batches_.empty() ? Batch{} : batches_.back();
    return {static_cast<int>(bodies_.size()) - closed.bodies, static_cast<int>(manifolds_.size()) - closed.manifolds,
            static_cast<int>(joints_.size()) - closed.joints};
  }
  void Cut() {
    batches_.push_back(
        {static_cast<int>(bodies_.size()), static_cast<int>(manifolds_.size()), static_cast<int>(joints_.size())});
  }
  void NoteKinematic(const btCollisionObject* object, int batch) {
    if (object->isKinematicObject()) kinematic_.emplace_back(object, batch);
  }

  btTypedConstraint* const* sorted_ = nullptr;
  int sortedCount_ = 0;
  int minimumBatch_ = 0;
  int cursor_ = 0;
  int lastIsland_ = -1;
  std::vector<btCollisionObject*> bodies_;
  std::vector<btPersistentManifold*> manifolds_;
  std::vector<btTypedConstraint*> joints_;
  std::vector<Batch> batches_;
  std::vector<std::pair<const btCollisionObject*, int>> kinematic_;
};

class JobbedDynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  JobbedDynamicsWorld(const WorldImpl& owner, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                      btConstraintSolver* solver, btCollisionConfiguration* configuration)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), owner_(owner) {}

 protected:
  void internalSingleStepSimulation(btScalar dt) override {
    workers_ = Jobs::workerCount();
    sweeps_ = AnyBodySweeps();
    btDiscreteDynamicsWorld::internalSingleStepSimulation(dt);
  }

  void predictUnconstraintMotion(btScalar dt) override {
    ForEachBody([dt](btRigidBody& body) {
      if (body.isStaticOrKinematicObject()) return;
      body.applyDamping(dt);
      body.predictIntegratedTransform(dt, body.getInterpolationWorldTransform());
    });
  }

  // Bullet makes predictive contacts only for convex bodies it sweeps; with
  // none, all that is left of the phase is putting each body's hit fraction
  // back to 1.
  void createPredictiveContacts(btScalar dt) override {
    if (sweeps_) {
      btDiscreteDynamicsWorld::createPredictiveContacts(dt);
      return;
    }
    releasePredictiveContacts();
    ForEachBody([](btRigidBody& body) { body.setHitFraction(1.0f); });
  }

  void integrateTransforms(btScalar dt) override {
    const int n = m_nonStaticRigidBodies.size();
    if (sweeps_ || m_applySpeculativeContactRestitution || !Parallel(n)) {
      btDiscreteDynamicsWorld::integrateTransforms(dt);
      return;
    }
    btRigidBody** bodies = &m_nonStaticRigidBodies[0];
    Jobs::ParallelFor(n, kBodiesPerJob,
                      [this, bodies, dt](int begin, int end) { integrateTransformsInternal(bodies + begin, end - begin, dt); });
  }

  void solveConstraints(btContactSolverInfo& info) override {
    if (!m_islandManager->getSplitIslands() || info.m_minimumSolverBatchSize <= 1) {
      btDiscreteDynamicsWorld::solveConstraints(info);
      return;
    }
    const int joints = m_constraints.size();
    m_sortedConstraints.resize(joints);
    for (int i = 0; i < joints; ++i) m_sortedConstraints[i] = m_constraints[i];
    m_sortedConstraints.quickSort(ByJointIsland());
    recorder_.Begin(joints > 0 ? &m_sortedConstraints[0] : nullptr, joints, info.m_minimumSolverBatchSize);
    btDispatcher* dispatcher = getDispatcher();
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), dispatcher->getNumManifolds());
    m_islandManager->buildAndProcessIslands(dispatcher, this, &recorder_);
    recorder_.Finish();
    const int batches = recorder_.batchCount();
    if (workers_ > 1 && batches > 1 && !recorder_.SharesKinematicBody()) {
      PrepareBatchSolvers(batches);
      Jobs::ParallelFor(batches, 1, [this, &info](int begin, int end) {
        for (int i = begin; i < end; ++i) SolveBatch(*batchSolvers_[static_cast<std::size_t>(i)], i, info);
      });
    } else {
      for (int i = 0; i < batches; ++i) SolveBatch(*m_constraintSolver, i, info);
    }
    m_constraintSolver->allSolved(info, getDebugDrawer());
  }

 private:
  bool Parallel(int bodies) const { return workers_ > 1 && bodies > kBodiesPerJob; }

  template <class Body>
  void ForEachBody(Body&& body) {
    const int n = m_nonStaticRigidBodies.size();
    if (n == 0) return;
    btRigidBody** bodies = &m_nonStaticRigidBodies[0];
    if (!Parallel(n)) {
      for (int i = 0; i < n; ++i) body(*bodies[i]);
      return;
    }
    Jobs::ParallelFor(n, kBodiesPerJob, [bodies, &body](int begin, int end) {
      for (int i = begin; i < end; ++i) body(*bodies[i]);
    });
  }

  // True when Bullet would sweep a body in this step (a convex body with a
  // motion threshold; ours are compounds, so normally none), whose phases
  // then stay serial: the sweep is a world query and reads the bodies
  // integrated before it.
  bool AnyBodySweeps() const {
    if (!getDispatchInfo().m_useContinuous) return false;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      const btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->getCcdSquareMotionThreshold() != 0.0f && body->getCollisionShape()->isConvex()) return true;
    }
    return false;
  }

  // One solver per batch, each with room for as much as any of them has
  // needed: a batch that grows past what its own solver held but not past
  // the largest batch so far then needs no allocation, as with one solver
  // for all.
  void PrepareBatchSolvers(int batches) {
    while (static_cast<int>(batchSolvers_.size()) < batches)
      batchSolvers_.push_back(std::make_unique<DepenetratingSolver>(owner_));
    DepenetratingSolver::Storage most;
    for (const auto& solver : batchSolvers_) {
      const DepenetratingSolver::Storage s = solver->storage();
      for (std::size_t k = 0; k < std::size(most.sizes); ++k) most.sizes[k] = std::max(most.sizes[k], s.sizes[k]);
    }
    for (const auto& solver : batchSolvers_) solver->Reserve(most);
  }

  void SolveBatch(btConstraintSolver& solver, int i, const btContactSolverInfo& info) {
    btCollisionObject** bodies = nullptr;
    btPersistentManifold** manifolds = nullptr;
    btTypedConstraint** joints = nullptr;
    int bodyCount = 0, manifoldCount = 0, jointCount = 0;
    recorder_.Lists(i, bodies, bodyCount, manifolds, manifoldCount, joints, jointCount);
    solver.solveGroup(bodies, bodyCount, manifolds, manifoldCount, joints, jointCount, info, getDebugDrawer(),
                      getDispatcher());
  }

  const WorldImpl& owner_;
  int workers_ = 1;
  bool sweeps_ = false;
  BatchRecorder recorder_;
  // The solvers of the batches when they are solved side by side, one per
  // batch (the world's own solves them one after the other otherwise).
  std::vector<std::unique_ptr<DepenetratingSolver>> batchSolvers_;
};

}  // namespace

std::unique_ptr<btSequentialImpulseConstraintSolver> MakeContactSolver(const WorldImpl& world) {
  return std::make_unique<DepenetratingSolver>(world);
}

std::unique_ptr<btDiscreteDynamicsWorld> MakeDynamicsWorld(const WorldImpl& world, btDispatcher* dispatcher,
                                                           btBroadphaseInterface* broadphase,
                                                           btConstraintSolver* solver,
                                                           btCollisionConfiguration* configuration) {
  return std::make_unique<JobbedDynamicsWorld>(world, dispatcher, broadphase, solver, configuration);
}

}  // namespace platform::detail
