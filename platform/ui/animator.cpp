/*
 * Keeps named parameters in a list searched linearly, with names unique because AddParameter
 * refuses repeats. Setters go through Find, which also matches the type, while getters use
 * FindParameter and check the type themselves. Successful writes draw on one counter shared by all
 * parameters, so their numbers can be compared across names.
 */
#include "vexa/platform/ui/animator.h"

namespace platform {

void Animator::AddParameter(std::string_view name, AnimatorParameterType type, float defaultFloat, bool defaultBool) {
  // An empty name is refused, and a repeated one is ignored even when its type differs.
  if (name.empty() || FindParameter(name) != nullptr) return;
  Parameter parameter;
  parameter.name = std::string(name);
  parameter.type = type;
  parameter.floatValue = defaultFloat;
  parameter.boolValue = defaultBool;
  parameters_.push_back(std::move(parameter));
}

// The pointer goes into the vector, so a later AddParameter may invalidate it.
const Animator::Parameter* Animator::FindParameter(std::string_view name) const {
  for (const Parameter& parameter : parameters_) {
    if (parameter.name == name) return &parameter;
  }
  return nullptr;
}

Animator::Parameter* Animator::Find(std::string_view name, AnimatorParameterType type) {
  for (Parameter& parameter : parameters_) {
    if (parameter.name == name && parameter.type == type) return &parameter;
  }
  return nullptr;
}

bool Animator::HasParameter(std::string_view name, AnimatorParameterType type) const {
  const Parameter* parameter = FindParameter(name);
  return parameter != nullptr && parameter->type == type;
}

void Animator::SetFloat(std::string_view name, float value) {
  Parameter* parameter = Find(name, AnimatorParameterType::Float);
  if (parameter == nullptr) return;
  parameter->floatValue = value;
  // Incrementing first makes the first write 1, leaving 0 for never written; setting an equal
  // value still counts as a write.
  parameter->lastWrite = ++writes_;
}

void Animator::SetBool(std::string_view name, bool value) {
  Parameter* parameter = Find(name, AnimatorParameterType::Bool);
  if (parameter == nullptr) return;
  parameter->boolValue = value;
  parameter->lastWrite = ++writes_;
}

float Animator::GetFloat(std::string_view name) const {
  const Parameter* parameter = FindParameter(name);
  return parameter != nullptr && parameter->type == AnimatorParameterType::Float ? parameter->floatValue : 0.0f;
}

bool Animator::GetBool(std::string_view name) const {
  const Parameter* parameter = FindParameter(name);
  return parameter != nullptr && parameter->type == AnimatorParameterType::Bool && parameter->boolValue;
}

std::uint64_t Animator::LastWrite(std::string_view name) const {
  const Parameter* parameter = FindParameter(name);
  return parameter != nullptr ? parameter->lastWrite : 0;
}

}  // namespace platform
