// The package a run hands to the installer is the copy of the one beside the engine. When the
// engine runs from its cache, that file may be missing or have been hurt since it was written (a
// disk fault, a user's editor); the installed product can then be repaired or removed with
// nothing else than the copy the installer keeps of every package it installed.
#pragma once

#include <string>

namespace quillset::engine {

class Engine;

// Whether the engine runs from a product's engine cache.
bool RunsFromEngineCache(Engine& e);

// Checks the run's package (the support folder's copy) when the engine runs from the cache of
// an installed product, once bootstrap has read the instance's product code. A package that is
// missing or does not check out is replaced by the installer's kept copy when that one does;
// both facts go to the trace log. Answers the file the package now comes from: the kept copy,
// or original when nothing was replaced.
std::string UseSoundPackage(Engine& e, const std::string& original);

}  // namespace quillset::engine
