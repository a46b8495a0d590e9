#pragma once
// The demo car's mechanical damage: when the car has a damage module, hard
// crashes bend its wheels physically (they can come off), a displaced wheel
// makes the car pull to one side and leak, and a wrecked front end overheats
// and can catch fire (damage mechanics at their defaults).

namespace platform {
class GameObject;
}

namespace QuorvaneGames {

class VEXA_DemoCarDamage {
 public:
  // Switches the damage module below `root` (if any) to mechanical wheel
  // damage with damage mechanics.
  static void Dress(platform::GameObject& root);
};

}  // namespace QuorvaneGames
