// The modules that are linked into the program.
#pragma once

#include <span>

#include "registry/module.h"

namespace ruvi {

// In the order in which they register: `const RegistryScope registry(staticModules());`
std::span<const ModuleRow* const> staticModules();

// While one exists, the engines that start have one more module: how a test tries a module out.
class ExtraModule {
 public:
  explicit ExtraModule(const ModuleRow& module);
  ExtraModule(const ExtraModule&) = delete;
  ExtraModule& operator=(const ExtraModule&) = delete;
  ~ExtraModule();
};

}  // namespace ruvi
