// The source of the targets that make the precompiled headers
// (cmake/CorvaleTargets.cmake): it only needs to exist.
