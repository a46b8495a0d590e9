#pragma once
// The contracts the vehicle root calls on the parts below it when it wakes:
// every module and every upgrade manager is initialised with its vehicle.

namespace QuorvaneGames {

class VEXA_CarController;

class IVEXA_Component {
 public:
  virtual ~IVEXA_Component() = default;
  virtual void Initialize(VEXA_CarController* connectedCarController) = 0;
};

// The upgrade managers' contract: the same single operation (for them the
// one every module inherits).
class IVEXA_UpgradeComponent : public virtual IVEXA_Component {};

}  // namespace QuorvaneGames
